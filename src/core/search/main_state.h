#pragma once

#include "search/main_commands.h"

#include <array>

/** The two tabs above the grid. */
enum class MainTab
{
    Search, // "Suche": the search result
    Export  // "Export": the export list
};

/** What the main window's commands depend on. */
struct MainWindowState
{
    MainTab tab = MainTab::Search;
    int searchRows = 0;
    int exportRows = 0;
    bool imagesFromDb = false;
    /**
     * A long operation (search, copy, list check, pictures, replacing) walks
     * the tables: nothing may start that changes them or starts other work.
     */
    bool busy = false;
};

struct CommandState
{
    bool shown = true;
    bool enabled = true;

    friend bool operator==(const CommandState&, const CommandState&) = default;
};

using MainCommandStates = std::array<CommandState, kMainCommandCount>;

/**
 * Which commands are shown and enabled for a window state: the search
 * commands on "Suche", the export-list commands on "Export", a command that
 * works on a table only while that table has rows, "Bilder einfügen" hidden
 * while pictures come from the image database. While the window is busy
 * only help, About and the placeholder list stay enabled.
 */
MainCommandStates CommandStatesFor(const MainWindowState& state);

inline const CommandState& StateOf(const MainCommandStates& states, MainCommand command)
{
    return states[static_cast<std::size_t>(command)];
}
