/*
 * Tests the main window's command table, the menu and toolbar placements, and the shown and
 * enabled states CommandStatesFor derives from a MainWindowState. itemsWhere walks MainCommands in
 * table order and collects the item names whose state passes a predicate, so each case compares
 * lists of names instead of checking commands one by one. The idle rules are checked per tab, row
 * counts and picture source, and the busy check makes sure a busy window leaves only commands that
 * cannot change the tables.
 */
#include "search/main_commands.h"
#include "search/main_state.h"

#include <QSet>
#include <QStringList>
#include <QTest>

namespace {

// The item names of the commands for which pick(state) holds, in table order.
template <typename Pick> QStringList itemsWhere(const MainCommandStates& states, Pick pick)
{
    QStringList items;
    for (const MainCommandDef& c : MainCommands()) {
        // StateOf looks a command's state up by id, which relies on ids matching table positions,
        // as checked in placementsHoldEveryCommandOnce.
        if (pick(StateOf(states, c.id))) {
            items << c.item;
        }
    }
    return items;
}

// busy keeps its default here; the busy test sets it afterwards.
MainWindowState windowState(MainTab tab, int searchRows, int exportRows, bool imagesFromDb)
{
    MainWindowState s;
    s.tab = tab;
    s.searchRows = searchRows;
    s.exportRows = exportRows;
    s.imagesFromDb = imagesFromDb;
    return s;
}

QStringList split(const char* items)
{
    // SkipEmptyParts turns an empty expectation string into an empty list instead of a list
    // holding one empty name.
    return QString::fromLatin1(items).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

// Needed so that MainWindowState can be used as a QTest data column.
Q_DECLARE_METATYPE(MainWindowState)

class TestMainState : public QObject
{
    Q_OBJECT

private slots:
    void placementsHoldEveryCommandOnce()
    {
        QStringList titles;
        QList<MainCommand> inMenus;
        for (const CommandMenu& menu : MainMenus()) {
            titles << menu.title;
            // The first entry of every menu has no separator before it; this reads the first entry
            // of each menu, so each menu is expected to have at least one.
            QVERIFY2(!menu.entries.first().separatorBefore, qPrintable(menu.title));
            for (const CommandPlacement& p : menu.entries) {
                inMenus << p.command;
            }
        }
        QCOMPARE(titles,
                 QStringList({QStringLiteral("&Datei"),
                              QStringLiteral("&Bearbeiten"),
                              QStringLiteral("&Optionen"),
                              QStringLiteral("&Hilfe")}));
        QCOMPARE(inMenus.size(), int(kMainCommandCount));
        // The equal list size and set size mean each command is placed exactly once across all
        // menus.
        QCOMPARE(QSet<MainCommand>(inMenus.cbegin(), inMenus.cend()).size(), int(kMainCommandCount));

        // The table is indexed by its own ids.
        for (std::size_t i = 0; i < kMainCommandCount; ++i) {
            // Ids equal their positions, so MainCommands()[id] finds the command with that id.
            QCOMPARE(static_cast<std::size_t>(MainCommands()[i].id), i);
        }
        QStringList bar;
        for (const CommandPlacement& p : MainToolBar().entries) {
            // A leading "|" marks an entry that has a separator before it.
            bar << (p.separatorBefore ? QStringLiteral("|") : QString()) + MainCommandInfo(p.command).item;
        }
        QCOMPARE(bar.join(QLatin1Char(' ')),
                 QStringLiteral("ItemSearch ItemCopy ItemExport |ItemCheckImages |ItemfileOpen ItemFileSave "
                                "|ItemDelete |ItemTableClear"));
    }

    // Hidden follows the tab, plus ItemCheckImages when pictures come from the database. On the
    // search tab Copy, Delete and CheckImages need result rows; on the export tab Copy needs
    // result rows and the others need list rows. A command can be hidden and disabled at the same
    // time.
    void idleRules_data()
    {
        QTest::addColumn<MainWindowState>("state");
        QTest::addColumn<QString>("hidden");
        QTest::addColumn<QString>("disabled");
        const MainTab S = MainTab::Search;
        const MainTab E = MainTab::Export;
        // clang-format off
        QTest::newRow("search, both empty")
            << windowState(S, 0, 0, false) << "ItemExport ItemfileOpen ItemFileSave ItemTableClear"
            << "ItemExport ItemFileSave ItemCheckImages ItemCopy ItemDelete ItemTableClear";
        QTest::newRow("search, result only")
            << windowState(S, 5, 0, false) << "ItemExport ItemfileOpen ItemFileSave ItemTableClear"
            << "ItemExport ItemFileSave ItemTableClear";
        QTest::newRow("search, list only")
            << windowState(S, 0, 3, false) << "ItemExport ItemfileOpen ItemFileSave ItemTableClear"
            << "ItemCopy ItemDelete ItemCheckImages";
        QTest::newRow("export, both empty")
            << windowState(E, 0, 0, false) << "ItemSearch ItemCopy"
            << "ItemExport ItemFileSave ItemCheckImages ItemCopy ItemDelete ItemTableClear";
        QTest::newRow("export, result only")
            << windowState(E, 5, 0, false) << "ItemSearch ItemCopy"
            << "ItemExport ItemFileSave ItemCheckImages ItemDelete ItemTableClear";
        QTest::newRow("export, list only")
            << windowState(E, 0, 3, false) << "ItemSearch ItemCopy"
            << "ItemCopy";
        // With pictures from the database and rows in both tables nothing is disabled on the
        // export tab.
        QTest::newRow("export, pictures from database")
            << windowState(E, 2, 3, true) << "ItemSearch ItemCheckImages ItemCopy"
            << "";
        QTest::newRow("search, pictures from database")
            << windowState(S, 2, 0, true) << "ItemExport ItemfileOpen ItemFileSave ItemCheckImages ItemTableClear"
            << "ItemExport ItemFileSave ItemTableClear";
        // clang-format on
    }

    void idleRules()
    {
        QFETCH(MainWindowState, state);
        QFETCH(QString, hidden);
        QFETCH(QString, disabled);
        const MainCommandStates states = CommandStatesFor(state);
        QStringList expectHidden = split(qPrintable(hidden));
        QStringList expectDisabled = split(qPrintable(disabled));
        QStringList gotHidden = itemsWhere(states, [](const CommandState& s) { return !s.shown; });
        QStringList gotDisabled = itemsWhere(states, [](const CommandState& s) { return !s.enabled; });
        // Sorting makes the comparison ignore order, since the expected strings are not written in
        // table order.
        expectHidden.sort();
        expectDisabled.sort();
        gotHidden.sort();
        gotDisabled.sort();
        QCOMPARE(gotHidden, expectHidden);
        QCOMPARE(gotDisabled, expectDisabled);
    }

    // While a long operation walks the tables nothing may start that changes them, on either tab.
    void busyWindowLeavesOnlyHarmlessCommands()
    {
        for (MainTab tab : {MainTab::Search, MainTab::Export}) {
            // Four rows in each table would enable almost every command when idle, so what is left
            // enabled comes from busy alone.
            MainWindowState state = windowState(tab, 4, 4, false);
            state.busy = true;
            const MainCommandStates states = CommandStatesFor(state);
            // The enabled names come out in table order, so this list keeps that order.
            QCOMPARE(itemsWhere(states, [](const CommandState& s) { return s.enabled; }),
                     QStringList({QStringLiteral("itemPartPropertyVarList"),
                                  QStringLiteral("ItemHelp"),
                                  QStringLiteral("ItemAbout")}));
            // Visibility follows the tab as always.
            QCOMPARE(StateOf(states, MainCommand::ItemSearch).shown, tab == MainTab::Search);
        }
    }
};

QTEST_GUILESS_MAIN(TestMainState)
#include "tst_main_state.moc"
