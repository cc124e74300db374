/*
 * Derives, from one window state, whether each main-window command is shown and enabled. Every
 * entry starts shown and enabled, then row counts, the current tab and the image source switch
 * entries off. A final pass disables all but three commands while busy.
 */
#include "search/main_state.h"

MainCommandStates CommandStatesFor(const MainWindowState& state)
{
    MainCommandStates states{};
    // The enum value is the array index, so MainCommand must keep the order of the array.
    auto at = [&states](MainCommand c) -> CommandState& { return states[static_cast<std::size_t>(c)]; };

    const bool exportHasRows = state.exportRows > 0;
    const bool searchHasRows = state.searchRows > 0;
    const bool onSearch = state.tab == MainTab::Search;

    at(MainCommand::ItemExport).enabled = exportHasRows;
    at(MainCommand::ItemCopy).enabled = searchHasRows;
    at(MainCommand::ItemFileSave).enabled = exportHasRows;
    at(MainCommand::ItemTableClear).enabled = exportHasRows;

    at(MainCommand::ItemSearch).shown = onSearch;
    at(MainCommand::ItemFileSave).shown = !onSearch;
    at(MainCommand::ItemExport).shown = !onSearch;
    // Delete and picture check follow the table of the current tab: on "Export" an empty export
    // list disables them even when the search result has rows.
    const bool currentHasRows = onSearch ? searchHasRows : exportHasRows;
    at(MainCommand::ItemDelete).enabled = currentHasRows;
    at(MainCommand::ItemCheckImages).enabled = currentHasRows;

    // These copy the shown values set just above, so they must stay after those assignments.
    at(MainCommand::ItemCopy).shown = at(MainCommand::ItemSearch).shown;
    at(MainCommand::ItemfileOpen).shown = at(MainCommand::ItemFileSave).shown;
    at(MainCommand::ItemTableClear).shown = at(MainCommand::ItemFileSave).shown;

    at(MainCommand::ItemCheckImages).shown = !state.imagesFromDb;

    for (std::size_t i = 0; i < kMainCommandCount; ++i) {
        const auto id = static_cast<MainCommand>(i);
        const bool harmless =
            id == MainCommand::ItemHelp || id == MainCommand::ItemAbout || id == MainCommand::itemPartPropertyVarList;
        // Runs last so busy overrides every enabled value set above; shown values stay as they
        // were.
        if (state.busy && !harmless) {
            states[i].enabled = false;
        }
    }
    return states;
}
