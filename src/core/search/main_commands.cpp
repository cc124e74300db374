/*
 * Declares the main window's commands as data: a fixed table of definitions, one per MainCommand,
 * and the placements that arrange them. The placements form the menus, the toolbar and the grid's
 * context menu. Each placement names a command and whether a separator line comes before it. The
 * containers refer to commands only by id, so texts, shortcuts and icons come from the single
 * table. MainCommandInfo indexes that table by the enum's numeric value.
 */
#include "search/main_commands.h"

namespace {

using C = MainCommand;

// The array is sized kMainCommandCount, and each entry's position must equal the numeric value of
// its id. MainCommandInfo looks entries up by position and never compares the stored id. After the
// name come the menu text with & access-key marks, then a longer description. Next is a Qt key
// sequence text, empty for exportCompleteItem and itemPartPropertyVarList, and last a freedesktop
// icon theme name.
const std::array<MainCommandDef, kMainCommandCount> kCommands = {{
    {C::ItemExport,
     QStringLiteral("ItemExport"),
     QStringLiteral("Datei erstellen..."),
     QStringLiteral("Transferdatei erstellen..."),
     QStringLiteral("Ctrl+E"),
     QStringLiteral("document-export")},
    {C::ItemTrans,
     QStringLiteral("ItemTrans"),
     QStringLiteral("FTP-&Transfer"),
     QStringLiteral("FTP-Transfer"),
     QStringLiteral("Ctrl+T"),
     QStringLiteral("network-transmit")},
    {C::exportCompleteItem,
     QStringLiteral("exportCompleteItem"),
     QStringLiteral("Gesamtes Lager exportieren"),
     QStringLiteral("Gesamtes Lager exportieren"),
     QString(),
     QStringLiteral("document-send")},
    {C::ItemfileOpen,
     QStringLiteral("ItemfileOpen"),
     QStringLiteral("Datei öffnen..."),
     QStringLiteral("gespeicherte Abfragedatei laden"),
     QStringLiteral("Ctrl+O"),
     QStringLiteral("document-open")},
    {C::ItemFileSave,
     QStringLiteral("ItemFileSave"),
     QStringLiteral("Datei speichern..."),
     QStringLiteral("Ergebnis in Datei speichern"),
     QStringLiteral("Ctrl+S"),
     QStringLiteral("document-save")},
    {C::itemClose,
     QStringLiteral("itemClose"),
     QStringLiteral("&Beenden"),
     QStringLiteral("Anwendung schließen"),
     QStringLiteral("Ctrl+X"),
     QStringLiteral("application-exit")},
    {C::ItemSearch,
     QStringLiteral("ItemSearch"),
     QStringLiteral("Abfrage starten"),
     QStringLiteral("Abfrage auf Lagerdaten"),
     QStringLiteral("F2"),
     QStringLiteral("system-search")},
    {C::ItemCheckImages,
     QStringLiteral("ItemCheckImages"),
     QStringLiteral("Bilder einfügen"),
     QStringLiteral("Bilder einfügen"),
     QStringLiteral("Ctrl+B"),
     QStringLiteral("insert-image")},
    {C::ItemCopy,
     QStringLiteral("ItemCopy"),
     QStringLiteral("Übernehmen"),
     QStringLiteral("Suchergebnis in den Export übernehmen"),
     QStringLiteral("F3"),
     QStringLiteral("go-next")},
    {C::ItemDelete,
     QStringLiteral("ItemDelete"),
     QStringLiteral("Löschen"),
     QStringLiteral("markierten Datensatz Löschen"),
     QStringLiteral("Ctrl+Del"),
     QStringLiteral("edit-delete")},
    {C::ItemTableClear,
     QStringLiteral("ItemTableClear"),
     QStringLiteral("Tabelle leeren"),
     QStringLiteral("Exporttabelle leeren"),
     QStringLiteral("F4"),
     QStringLiteral("edit-clear")},
    {C::ItemSetup,
     QStringLiteral("ItemSetup"),
     QStringLiteral("&Einstellungen"),
     QStringLiteral("Programmeinstellungen"),
     QStringLiteral("F5"),
     QStringLiteral("preferences-system")},
    {C::itemPartPropertyVarList,
     QStringLiteral("itemPartPropertyVarList"),
     QStringLiteral("Platzhalter für HTML-Vorlage"),
     QStringLiteral("Platzhalter für HTML-Vorlage"),
     QString(),
     QStringLiteral("text-html")},
    {C::ItemHelp,
     QStringLiteral("ItemHelp"),
     QStringLiteral("&Inhalt"),
     QStringLiteral("Hilfe aufrufen"),
     QStringLiteral("F1"),
     QStringLiteral("help-contents")},
    {C::ItemAbout,
     QStringLiteral("ItemAbout"),
     QStringLiteral("Inf&o"),
     QStringLiteral("Über hvPTL"),
     QStringLiteral("Ctrl+I"),
     QStringLiteral("help-about")},
}};

// A placement with no separator line before it.
constexpr CommandPlacement item(MainCommand c)
{
    return {c, false};
}
// A placement preceded by a separator line; the second member set to true requests the line.
constexpr CommandPlacement afterLine(MainCommand c)
{
    return {c, true};
}

} // namespace

// Returns the whole table by reference, in the enum's order.
const std::array<MainCommandDef, kMainCommandCount>& MainCommands()
{
    return kCommands;
}

const MainCommandDef& MainCommandInfo(MainCommand id)
{
    // The id must be one of the enum's values below kMainCommandCount, since the index is not
    // checked.
    return kCommands[static_cast<std::size_t>(id)];
}

const QList<CommandMenu>& MainMenus()
{
    // The menus are built once, on first use. A command may appear in several containers:
    // ItemSearch sits in the Bearbeiten menu, the toolbar and the context menu. No menu starts
    // with a separator.
    static const QList<CommandMenu> menus = {
        {QStringLiteral("&Datei"),
         {item(C::ItemExport),
          afterLine(C::ItemTrans),
          afterLine(C::exportCompleteItem),
          afterLine(C::ItemfileOpen),
          item(C::ItemFileSave),
          afterLine(C::itemClose)}},
        {QStringLiteral("&Bearbeiten"),
         {item(C::ItemSearch),
          afterLine(C::ItemCheckImages),
          afterLine(C::ItemCopy),
          item(C::ItemDelete),
          afterLine(C::ItemTableClear)}},
        {QStringLiteral("&Optionen"), {item(C::ItemSetup), afterLine(C::itemPartPropertyVarList)}},
        {QStringLiteral("&Hilfe"), {item(C::ItemHelp), afterLine(C::ItemAbout)}},
    };
    return menus;
}

const CommandMenu& MainToolBar()
{
    // Search, copy and export form the first group. ItemCheckImages, the open and save pair, and
    // the delete and clear commands each start a new group.
    static const CommandMenu bar = {QStringLiteral("Symbolleiste"),
                                    {item(C::ItemSearch),
                                     item(C::ItemCopy),
                                     item(C::ItemExport),
                                     afterLine(C::ItemCheckImages),
                                     afterLine(C::ItemfileOpen),
                                     item(C::ItemFileSave),
                                     afterLine(C::ItemDelete),
                                     afterLine(C::ItemTableClear)}};
    return bar;
}

const QList<CommandPlacement>& GridContextMenu()
{
    // Uses the toolbar's grouping without ItemCheckImages, and ItemTableClear stays in one group
    // with ItemDelete.
    static const QList<CommandPlacement> menu = {item(C::ItemSearch),
                                                 item(C::ItemCopy),
                                                 item(C::ItemExport),
                                                 afterLine(C::ItemfileOpen),
                                                 item(C::ItemFileSave),
                                                 afterLine(C::ItemDelete),
                                                 item(C::ItemTableClear)};
    return menu;
}
