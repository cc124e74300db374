#pragma once

#include <QList>
#include <QString>

#include <array>
#include <cstddef>

/** The commands of the main window, in the order of the command table. */
enum class MainCommand
{
    ItemExport,
    ItemTrans,
    exportCompleteItem,
    ItemfileOpen,
    ItemFileSave,
    itemClose,
    ItemSearch,
    ItemCheckImages,
    ItemCopy,
    ItemDelete,
    ItemTableClear,
    ItemSetup,
    itemPartPropertyVarList,
    ItemHelp,
    ItemAbout
};

inline constexpr std::size_t kMainCommandCount = 15;

/** One command of the main window's menus, toolbar and grid context menu. */
struct MainCommandDef
{
    MainCommand id;
    QString item;    // object name of the action
    QString caption; // "&" marks the mnemonic
    QString hint;    // shown in the status bar
    QString key;     // portable key sequence text, empty when none
    QString icon;    // freedesktop theme icon name
};

/** The command table, indexed by MainCommand. */
const std::array<MainCommandDef, kMainCommandCount>& MainCommands();
const MainCommandDef& MainCommandInfo(MainCommand id);

/** A place in a menu or bar: the command, and whether a separator line stands before it. */
struct CommandPlacement
{
    MainCommand command;
    bool separatorBefore;
};

struct CommandMenu
{
    QString title;
    QList<CommandPlacement> entries;
};

/** The menus of the menu bar, in their order. */
const QList<CommandMenu>& MainMenus();
/** The toolbar "Symbolleiste". */
const CommandMenu& MainToolBar();
/** The context menu of the grid (no title). */
const QList<CommandPlacement>& GridContextMenu();
