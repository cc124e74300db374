/*
 * Tests the main search window TMainFrm over a fresh Installation per test: init creates its data
 * module, and cleanup drops it and waits until no top-level widget remains. Every dialog goes
 * through the ScriptedUserInteraction in m_inst->ui. A test queues answers, file choices or save
 * answers before it triggers a command, then reads back the questions, save questions and messages
 * that were shown and how many queued answers went unused. Settings are written through
 * m_inst->setting before the window is made, so the window reads them when it starts. The tests
 * cover tabs and which commands are visible or enabled, status hints and progress, the exit and
 * unsaved-list questions, the caption, layout kept across a restart, errors in RunCommand and the
 * help key.
 */
#include "app/app_error.h"
#include "app/app_mod.h"
#include "app/format.h"
#include "app/help_window.h"
#include "app/ini_file.h"
#include "app/settings_keys.h"
#include "db/data_mod.h"
#include "main_frm_installation.h"
#include "scripted_user_interaction.h"
#include "search/export_grid.h"
#include "search/main_frm.h"
#include "search/search_tables.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QSplitter>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>

#include <memory>
#include <stdexcept>

namespace {

// Appends one row with only LAGER_NR set and posts it; the tests observe commands becoming enabled
// and the caption gaining its asterisk straight after this call.
void appendPart(TMemTable& table, int stockNo)
{
    table.Append();
    table.FieldByName(QStringLiteral("LAGER_NR")).SetValue(stockNo);
    table.Post();
}

// Separators are checked before visibility, so each separator shows as "|" even when hidden; the
// expected lists therefore show where separators sit, not only which commands are visible.
QStringList visibleItems(const QList<QAction*>& actions)
{
    QStringList items;
    for (const QAction* a : actions) {
        if (a->isSeparator()) {
            items << QStringLiteral("|");
        } else if (a->isVisible()) {
            items << a->objectName();
        }
    }
    return items;
}

} // namespace

class TestMainFrm : public QObject
{
    Q_OBJECT

private slots:
    // If the fixture database cannot be made, the whole test case stops here instead of each test
    // failing on its own.
    void initTestCase() { QVERIFY(!FixtureDb::make(QStringLiteral("current")).isEmpty()); }

    void init()
    {
        m_inst = std::make_unique<Installation>();
        // The window is made later by m_inst->window(); the data module must already exist by
        // then.
        QVERIFY(m_inst->data->DataModuleCreate());
    }

    void cleanup()
    {
        m_inst.reset();
        QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void startsOnSearchTab()
    {
        auto frm = m_inst->window();
        auto* splitter = frm->findChild<QSplitter*>(QStringLiteral("cxSplitter"));
        auto* left = frm->findChild<QWidget*>(QStringLiteral("pnlLeft"));
        auto* tabs = frm->findChild<QTabBar*>(QStringLiteral("cxTabControl"));
        // The window's parts are found by object name, so renaming a widget breaks these lookups.
        QVERIFY(splitter && left && tabs);
        QVERIFY(frm->findChild<QWidget*>(QStringLiteral("SearchModeBook")));
        QVERIFY(frm->findChild<QWidget*>(QStringLiteral("SearchBook")));
        QCOMPARE(frm->windowTitle(), QStringLiteral("Holvine Portelo"));
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(tabs->tabText(0), QStringLiteral("Suche"));
        QVERIFY(left->isVisible());
        // Handle 1 lies between the left panel and the grid; on the Suche tab it can be dragged.
        QVERIFY(splitter->handle(1)->isEnabled());
        QCOMPARE(frm->ShownTable(), &frm->tblSearch());
        QVERIFY(!frm->Action(MainCommand::ItemfileOpen)->isVisible());
        QVERIFY(frm->Action(MainCommand::ItemSearch)->isVisible());
        QVERIFY(m_inst->ui.shown().isEmpty()); // fresh installation: folders made without a word
        QVERIFY(QFileInfo(frm->Settings().dataPath).isDir());

        QStringList menus;
        for (const QAction* a : frm->menuBar()->actions()) {
            menus << a->text();
        }
        QCOMPARE(menus,
                 QStringList({QStringLiteral("&Datei"),
                              QStringLiteral("&Bearbeiten"),
                              QStringLiteral("&Optionen"),
                              QStringLiteral("&Hilfe")}));
        auto* bar = frm->findChild<QToolBar*>(QStringLiteral("Symbolleiste"));
        QVERIFY(bar && !bar->isMovable() && !bar->isFloatable());
        QVERIFY(!bar->toggleViewAction()->isVisible());

        // Index 1 is the Export tab: the left panel hides and the splitter handle is locked, so
        // the hidden panel cannot be resized.
        tabs->setCurrentIndex(1);
        QVERIFY(!left->isVisible());
        QVERIFY(!splitter->handle(1)->isEnabled());
        // The export list stays usable: selecting and editing its rows is the point of the tab.
        QVERIFY(frm->Grid()->view()->isEnabled());
        QCOMPARE(frm->ShownTable(), &frm->tblExport());
        // On the Export tab the grid's menu shows only export, file and row commands; search
        // commands are hidden there.
        QCOMPARE(visibleItems(frm->GridMenu()->actions()),
                 QStringList({QStringLiteral("ItemExport"),
                              QStringLiteral("|"),
                              QStringLiteral("ItemfileOpen"),
                              QStringLiteral("ItemFileSave"),
                              QStringLiteral("|"),
                              QStringLiteral("ItemDelete"),
                              QStringLiteral("ItemTableClear")}));
        // Switching back must show the left panel again and put the search table back in the grid.
        tabs->setCurrentIndex(0);
        QVERIFY(left->isVisible());
        QCOMPARE(frm->ShownTable(), &frm->tblSearch());
    }

    // Hints appear in panel 0.
    void hintsInStatusPanel()
    {
        auto frm = m_inst->window();
        auto* panel = frm->findChild<QLabel*>(QStringLiteral("StatusPanel0"));
        QVERIFY(panel);
        // showStatusText sends the action's status tip to the window, and panel 0 is expected to
        // show that text.
        frm->Action(MainCommand::itemClose)->showStatusText(frm.get());
        QCOMPARE(panel->text(), QStringLiteral("Anwendung schließen"));
        frm->Action(MainCommand::ItemExport)->showStatusText(frm.get());
        QCOMPARE(panel->text(), QStringLiteral("Transferdatei erstellen..."));
        frm->Action(MainCommand::ItemSetup)->showStatusText(frm.get());
        QCOMPARE(panel->text(), QStringLiteral("Programmeinstellungen"));
    }

    void commandsFollowTablesAndSettings()
    {
        auto frm = m_inst->window();
        QAction* exportItem = frm->Action(MainCommand::ItemExport);
        QAction* openItem = frm->Action(MainCommand::ItemfileOpen);
        QAction* deleteItem = frm->Action(MainCommand::ItemDelete);
        QAction* copyItem = frm->Action(MainCommand::ItemCopy);
        QAction* images = frm->Action(MainCommand::ItemCheckImages);

        // With an empty search table there is no row to delete.
        QVERIFY(!deleteItem->isEnabled());
        appendPart(frm->tblSearch(), 1001);
        // One appended search row appears in the grid at once and enables delete and copy.
        QCOMPARE(frm->Grid()->view()->model()->rowCount(), 1);
        QVERIFY(deleteItem->isEnabled());
        QVERIFY(copyItem->isEnabled());

        frm->SetCurrentTab(MainTab::Export);
        QCOMPARE(frm->Grid()->view()->model()->rowCount(), 0); // the grid shows the export list now
        QVERIFY(exportItem->isVisible());
        // Export is offered on this tab but stays disabled while the export list has no rows.
        QVERIFY(!exportItem->isEnabled());
        QVERIFY(openItem->isEnabled());
        QVERIFY(!deleteItem->isEnabled());
        appendPart(frm->tblExport(), 1001);
        QVERIFY(exportItem->isEnabled());
        QVERIFY(deleteItem->isEnabled());
        // A single row does not leave the list unasked.
        m_inst->ui.queueAnswer(DialogResult::Yes);
        // The queued Yes answers the one question that deleting the last row asks; afterwards the
        // empty list disables both export and clear.
        frm->tblExport().Delete();
        QCOMPARE(m_inst->ui.questions().size(), 1);
        QVERIFY(!exportItem->isEnabled());
        QVERIFY(!frm->Action(MainCommand::ItemTableClear)->isEnabled());

        QVERIFY(images->isVisible());
        // With images taken from the database, the command that adds image files is hidden.
        frm->SetImagesFromDB(true);
        QVERIFY(!images->isVisible());
        // The setting comes back with the next read of the settings.
        m_inst->setting(kSettingsSection, SettingsKey::ImagesFromDB.Name(), QStringLiteral("0"));
        frm->ReadSettings();
        QVERIFY(images->isVisible());
    }

    void appExit_data()
    {
        QTest::addColumn<QString>("confirm"); // [Confirm] AppExit, "" for absent
        QTest::addColumn<int>("answer");      // 0: no question expected
        QTest::addColumn<bool>("closes");
        // clang-format off
        QTest::newRow("asked, yes")       << ""  << int(DialogResult::Yes) << true;
        QTest::newRow("asked, no")        << "1" << int(DialogResult::No)  << false;
        QTest::newRow("asked, cancel")    << "1" << int(DialogResult::Cancel) << false;
        // A value of "0" switches the question off: nothing is asked and the window closes.
        QTest::newRow("switched off")     << "0" << 0                      << true;
        // clang-format on
    }

    void appExit()
    {
        QFETCH(QString, confirm);
        QFETCH(int, answer);
        QFETCH(bool, closes);
        // An empty value means the key is not written at all, not written empty.
        if (!confirm.isEmpty()) {
            m_inst->setting(QStringLiteral("Confirm"), QStringLiteral("AppExit"), confirm);
        }
        if (answer != 0) {
            // An answer of 0 queues nothing, so unanswered() being 0 below also proves that no
            // answer was left unused.
            m_inst->ui.queueAnswer(static_cast<DialogResult>(answer));
        }
        auto frm = m_inst->window();
        frm->Action(MainCommand::itemClose)->trigger();
        QCOMPARE(frm->isVisible(), !closes);
        QCOMPARE(m_inst->ui.questions(),
                 answer != 0 ? QStringList{m_inst->app->GetMessageText(QStringLiteral("msgAppExit"))} : QStringList());
        QCOMPARE(m_inst->ui.unanswered(), 0);
    }

    // A changed export list is not thrown away by closing: one question, save / discard / stay,
    // in place of the exit question.
    void closingWithAnUnsavedListAsksToSave_data()
    {
        QTest::addColumn<bool>("ownFile");    // the list was saved to liste.dat before the last change
        QTest::addColumn<QString>("confirm"); // [Confirm] AppExit
        QTest::addColumn<int>("answer");      // SaveChangesAnswer
        QTest::addColumn<QString>("choice");  // the file choice when it is asked: a name, "" cancelled; "-" not asked
        QTest::addColumn<bool>("closes");
        QTest::addColumn<int>("rowsInFile"); // rows of liste.dat afterwards; -1 when there is none
        const int save = int(SaveChangesAnswer::Save);
        const int discard = int(SaveChangesAnswer::Discard);
        const int stay = int(SaveChangesAnswer::Cancel);
        // clang-format off
        QTest::newRow("new list, saved")            << false << "1" << save    << "liste.dat" << true  << 3;
        // A cancelled file choice stops the close, so the window stays and no file is written.
        QTest::newRow("new list, choice cancelled") << false << "1" << save    << ""          << false << -1;
        QTest::newRow("new list, discarded")        << false << "1" << discard << "-"         << true  << -1;
        QTest::newRow("new list, stays")            << false << "1" << stay    << "-"         << false << -1;
        QTest::newRow("own file, saved into it")    << true  << "1" << save    << "-"         << true  << 3;
        // Discarding keeps the file as it was saved before the third row, with 2 rows.
        QTest::newRow("own file, discarded")        << true  << "1" << discard << "-"         << true  << 2;
        // Switching off the exit question does not switch off the save question.
        QTest::newRow("switch off, still asked")    << false << "0" << stay    << "-"         << false << -1;
        // clang-format on
    }

    void closingWithAnUnsavedListAsksToSave()
    {
        QFETCH(bool, ownFile);
        QFETCH(QString, confirm);
        QFETCH(int, answer);
        QFETCH(QString, choice);
        QFETCH(bool, closes);
        QFETCH(int, rowsInFile);
        m_inst->setting(QStringLiteral("Confirm"), QStringLiteral("AppExit"), confirm);
        const QString file = m_inst->dir.filePath(QStringLiteral("liste.dat"));
        auto frm = m_inst->window();
        appendPart(frm->tblExport(), 1001);
        appendPart(frm->tblExport(), 1002);
        // Saving on the Export tab with a queued file gives the list its own file, and the caption
        // then names it.
        if (ownFile) {
            frm->SetCurrentTab(MainTab::Export);
            m_inst->ui.queueChoice(file);
            frm->Action(MainCommand::ItemFileSave)->trigger();
            QCOMPARE(frm->windowTitle(), QStringLiteral("liste.dat - Holvine Portelo"));
        }
        // A row added after the save marks the list as changed with an asterisk.
        appendPart(frm->tblExport(), 1003);
        QCOMPARE(frm->windowTitle(),
                 ownFile ? QStringLiteral("liste.dat* - Holvine Portelo")
                         : QStringLiteral("Neue Exportliste* - Holvine Portelo"));

        // Earlier records are cleared so that the comparisons below see only what closing asks.
        m_inst->ui.clear();
        m_inst->ui.queueSaveAnswer(static_cast<SaveChangesAnswer>(answer));
        if (choice != QLatin1String("-")) {
            // "-" queues no choice, because none is expected; an empty name queues a null string,
            // which stands for a cancelled choice.
            m_inst->ui.queueChoice(choice.isEmpty() ? QString() : m_inst->dir.filePath(choice));
        }
        frm->Action(MainCommand::itemClose)->trigger();
        QCOMPARE(frm->isVisible(), !closes);
        QCOMPARE(m_inst->ui.saveQuestions(),
                 QStringList{ownFile ? FormatText(m_inst->msg("msgExportListChanged"), QDir::toNativeSeparators(file))
                                     : m_inst->msg("msgExportListNotSaved")});
        QVERIFY(m_inst->ui.questions().isEmpty()); // no exit question on top
        QCOMPARE(m_inst->ui.unanswered(), 0);
        // -1 means no file may exist; otherwise the file is loaded into a table defined like the
        // export list and its rows are counted.
        if (rowsInFile < 0) {
            QVERIFY(!QFile::exists(file));
        } else {
            TMemTable saved;
            DefineExportList(saved, m_inst->data->Features());
            // Defining the table with the data module's features first is what lets the saved rows
            // load back.
            saved.LoadFromBinaryFile(file);
            QCOMPARE(saved.RecordCount(), rowsInFile);
        }
    }

    // A save that fails keeps the program open, the list still unsaved.
    void closingStaysWhenTheSaveFails()
    {
        // The list is first saved into a folder that is then removed, so the save made while
        // closing fails.
        QDir(m_inst->dir.path()).mkdir(QStringLiteral("weg"));
        const QString file = m_inst->dir.filePath(QStringLiteral("weg/liste.dat"));
        auto frm = m_inst->window();
        appendPart(frm->tblExport(), 1001);
        frm->SetCurrentTab(MainTab::Export);
        m_inst->ui.queueChoice(file);
        frm->Action(MainCommand::ItemFileSave)->trigger();
        QVERIFY(QFile::exists(file));
        appendPart(frm->tblExport(), 1002);
        QVERIFY(QDir(m_inst->dir.filePath(QStringLiteral("weg"))).removeRecursively());

        m_inst->ui.clear();
        m_inst->ui.queueSaveAnswer(SaveChangesAnswer::Save);
        frm->Action(MainCommand::itemClose)->trigger();
        QVERIFY(frm->isVisible());
        QCOMPARE(m_inst->ui.messages().size(), 1); // the error says why
        // Of the things shown, the last one must be the error about the failed save.
        QCOMPARE(m_inst->ui.shown().last().kind, ScriptedUserInteraction::Shown::Error);
        QVERIFY(frm->ExportListUnsaved());
        // Without this queued Discard the final close would meet the save question with no answer,
        // because the list is still unsaved.
        m_inst->ui.queueSaveAnswer(SaveChangesAnswer::Discard);
        frm->close();
    }

    // The caption names the open list and marks unsaved changes; what changes nothing marks nothing.
    void titleFollowsTheListFile()
    {
        const QString file = m_inst->dir.filePath(QStringLiteral("kunde.dat"));
        auto frm = m_inst->window();
        QCOMPARE(frm->windowTitle(), QStringLiteral("Holvine Portelo"));
        appendPart(frm->tblExport(), 1001);
        appendPart(frm->tblExport(), 1002);
        frm->SetCurrentTab(MainTab::Export);
        m_inst->ui.queueChoice(file);
        frm->Action(MainCommand::ItemFileSave)->trigger();
        QCOMPARE(frm->windowTitle(), QStringLiteral("kunde.dat - Holvine Portelo"));
        QCOMPARE(frm->ExportListFile(), file);

        // An edit through the grid that keeps the value is no change; one that changes it is.
        QAbstractItemModel* model = frm->Grid()->view()->model();
        const int column = frm->tblExport().FieldByName(QStringLiteral("ETEIL_BEZ")).Index();
        // Writing back the value the cell already holds succeeds but must leave the caption
        // without an asterisk.
        QVERIFY(model->setData(model->index(0, column), model->index(0, column).data(Qt::EditRole), Qt::EditRole));
        QCOMPARE(frm->windowTitle(), QStringLiteral("kunde.dat - Holvine Portelo"));
        // A different value is a real change and marks the list.
        QVERIFY(model->setData(model->index(0, column), QStringLiteral("Tür vorne"), Qt::EditRole));
        QCOMPARE(frm->windowTitle(), QStringLiteral("kunde.dat* - Holvine Portelo"));

        // "Tabelle leeren" starts a new list that belongs to no file.
        m_inst->ui.queueAnswer(DialogResult::Yes);
        // Clearing asks a question, which the queued Yes accepts; the cleared list has no file, so
        // the caption loses the file name.
        frm->Action(MainCommand::ItemTableClear)->trigger();
        QCOMPARE(frm->windowTitle(), QStringLiteral("Holvine Portelo"));
        QVERIFY(frm->ExportListFile().isEmpty());

        // Nothing unsaved: only the exit question.
        m_inst->ui.clear();
        m_inst->ui.queueAnswer(DialogResult::Yes);
        // With nothing unsaved, closing asks only the exit question and no save question.
        frm->Action(MainCommand::itemClose)->trigger();
        QVERIFY(!frm->isVisible());
        QCOMPARE(m_inst->ui.questions(), QStringList{m_inst->msg("msgAppExit")});
        QVERIFY(m_inst->ui.saveQuestions().isEmpty());
    }

    void placementAndColumnsSurviveRestart_data()
    {
        QTest::addColumn<bool>("closeOnExport");
        QTest::newRow("closed on Suche") << false;
        QTest::newRow("closed on Export") << true; // the hidden panel keeps its width
    }

    void placementAndColumnsSurviveRestart()
    {
        QFETCH(bool, closeOnExport);
        m_inst->setting(QStringLiteral("Confirm"), QStringLiteral("AppExit"), QStringLiteral("0"));
        const QRect where(60, 70, 700, 480); // on the offscreen screen of 800 x 600 pixels
        {
            auto frm = m_inst->window();
            // On a fresh start the left pane has the default width.
            QCOMPARE(frm->findChild<QSplitter*>()->sizes().first(), TMainFrm::kDefaultLeftWidth);
            frm->setGeometry(where);
            auto* splitter = frm->findChild<QSplitter*>(QStringLiteral("cxSplitter"));
            const QList<int> sizes = splitter->sizes();
            // The left pane is set to 333 and the grid gets the rest, so the total of both panes
            // stays the same.
            splitter->setSizes({333, sizes.at(0) + sizes.at(1) - 333});
            QCOMPARE(splitter->sizes().first(), 333);
            // The user hides a column through the header's menu.
            std::unique_ptr<QMenu> columns = frm->Grid()->CreateColumnMenu();
            QAction* colour = nullptr;
            for (QAction* a : columns->actions()) {
                colour = a->text() == QLatin1String("Farbe") ? a : colour;
            }
            QVERIFY(colour && frm->Grid()->VisibleColumns().contains(QLatin1String("FARBE")));
            colour->trigger();
            QVERIFY(!frm->Grid()->VisibleColumns().contains(QLatin1String("FARBE")));
            if (closeOnExport) {
                frm->SetCurrentTab(MainTab::Export);
            }
            // The exit question is switched off above, so close must succeed and write the layout.
            QVERIFY(frm->close());
        }
        // A second window over the same installation has to read back the geometry, the splitter
        // width and the hidden column.
        auto frm = m_inst->window();
        QCOMPARE(frm->geometry(), where);
        QCOMPARE(frm->findChild<QSplitter*>(QStringLiteral("cxSplitter"))->sizes().first(), 333);
        // Hiding FARBE must not hide other columns such as LAGER_NR.
        QVERIFY(frm->Grid()->VisibleColumns().contains(QLatin1String("LAGER_NR")));
        QVERIFY(!frm->Grid()->VisibleColumns().contains(QLatin1String("FARBE")));
    }

    // A damaged layout file leaves the defaults.
    void damagedPlacementIgnored()
    {
        QFile f(m_inst->app->DialogLayoutFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Each entry is broken in its own way: a non-number, a byte that is not valid text, a
        // negative width, an empty height, a tiny panel width and a line of control bytes.
        f.write("[TMainFrm]\r\nLeft=x\r\nTop=\xff\r\nWidth=-5\r\nHeight=\r\npnlLeft=10\r\n\x01\x02\r\n");
        f.close();
        auto frm = m_inst->window();
        // The width from the file is not used, so the window stays at least as wide as its
        // minimum.
        QVERIFY(frm->width() >= frm->minimumWidth());
        // The stored pnlLeft of 10 is not taken as is; the left pane ends up 250 wide.
        QCOMPARE(frm->findChild<QSplitter*>(QStringLiteral("cxSplitter"))->sizes().first(),
                 250); // at least the minimum
    }

    void progressDisplay()
    {
        auto frm = m_inst->window();
        auto* bar = frm->findChild<QProgressBar*>(QStringLiteral("ProgressBar"));
        auto* panel = frm->findChild<QLabel*>(QStringLiteral("StatusPanel0"));
        QVERIFY(bar && panel);
        QVERIFY(!bar->isVisible());
        // SetProgress takes the text, whether the bar is shown, and the number of steps; the text
        // goes to panel 0.
        frm->SetProgress(QStringLiteral("Lade Daten"), true, 3);
        QVERIFY(bar->isVisible());
        QCOMPARE(panel->text(), QStringLiteral("Lade Daten"));
        frm->StepProgress();
        frm->StepProgress();
        // Two of three steps show as 67, so the bar counts in percent, with 66.7 rounded up.
        QCOMPARE(bar->value(), 67);
        // A total of 0 sets the bar back to 0, and a following step leaves it there.
        frm->SetProgress(QStringLiteral("Leer"), true, 0);
        QCOMPARE(bar->value(), 0);
        frm->StepProgress(); // a total of 0 is harmless
        QCOMPARE(bar->value(), 0);
        // Hiding the progress also empties panel 0.
        frm->SetProgress(QString(), false, 0);
        QVERIFY(!bar->isVisible());
        QVERIFY(panel->text().isEmpty());
    }

    void commandErrorsAreShownAndWindowStays()
    {
        m_inst->setting(QStringLiteral("Confirm"), QStringLiteral("AppExit"), QStringLiteral("0"));
        auto frm = m_inst->window();
        // RunCommand catches what the command throws: AppError and std::runtime_error show their
        // message as an error, and EAbort shows nothing.
        frm->RunCommand([] { throw AppError(QStringLiteral("Die Datei ist beschädigt.")); });
        frm->RunCommand([] { throw std::runtime_error("out of range"); });
        frm->RunCommand([] { throw EAbort(); });
        QCOMPARE(m_inst->ui.messages(),
                 QStringList({QStringLiteral("Die Datei ist beschädigt."), QStringLiteral("out of range")}));
        // The messages are shown as errors, not as hints.
        QCOMPARE(m_inst->ui.shown().first().kind, ScriptedUserInteraction::Shown::Error);
        QVERIFY(frm->isVisible());
        frm->Action(MainCommand::itemClose)->trigger(); // still answers its commands
        QVERIFY(!frm->isVisible());
    }

    void helpShowsTheMainWindowsPage()
    {
        const QString installed = QCoreApplication::applicationDirPath() + QStringLiteral("/help");
        FixtureDb::copyTo(installed, m_inst->prog + QStringLiteral("help"));
        m_inst->setting(QStringLiteral("Confirm"), QStringLiteral("AppExit"), QStringLiteral("0"));
        auto frm = m_inst->window();
        QAction* help = frm->Action(MainCommand::ItemHelp);
        QVERIFY(help->isEnabled());
        // The help command is bound to F1.
        QCOMPARE(help->shortcut(), QKeySequence(Qt::Key_F1));
        help->trigger();
        THelpWindow* window = nullptr;
        // The first help window among the top-level widgets is kept; further windows are ignored.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            window = window != nullptr ? window : qobject_cast<THelpWindow*>(w);
        }
        QVERIFY(window != nullptr);
        // The main window asks for page 100.html, which is context 100 in the help window tests.
        QVERIFY2(window->browser()->source().fileName() == QLatin1String("100.html"),
                 qPrintable(window->browser()->source().toString()));
        // The help window is deleted here so that cleanup's check finds no top-level widget left.
        delete window;
        frm->close();
    }

private:
    std::unique_ptr<Installation> m_inst;
};

QTEST_MAIN(TestMainFrm)
#include "tst_main_frm.moc"
