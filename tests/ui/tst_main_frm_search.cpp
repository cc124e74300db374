// The daily work in the main window, driven through its real widgets on the
// fixture database: choose criteria, search, copy, delete, save and reopen the
// export list, fix pictures and designations.

#include "app/confirm_keys.h"
#include "app/format.h"
#include "main_frm_installation.h"
#include "modal_driver.h"
#include "search/export_grid.h"
#include "search/search_panel.h"
#include "search/stock_yard_range_frame.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTreeView>

namespace {

// findChild returns nullptr when no child combo box carries that object name.
QComboBox* combo(TMainFrm& frm, const char* name)
{
    return frm.findChild<QComboBox*>(QLatin1String(name));
}

QTabWidget* pages(TMainFrm& frm, const char* name)
{
    return frm.findChild<QTabWidget*>(QLatin1String(name));
}

// Chooses the list entry whose text is text, as a click in the drop-down does.
void choose(QComboBox* box, const QString& text)
{
    // findText gives -1 when the text is absent, which QVERIFY2 reports with the text.
    const int index = box->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    // setCurrentIndex emits the change signal as a user's pick does, so dependent lists refill.
    box->setCurrentIndex(index);
}

// A set ignores order and repeats, so lists are compared by which LAGER_NR values they hold.
QSet<int> stockNumbers(TMemTable& table)
{
    QSet<int> numbers;
    for (table.First(); !table.Eof(); table.Next()) {
        numbers.insert(table.FieldByName(QStringLiteral("LAGER_NR")).AsInteger());
    }
    return numbers;
}

// The first maker (by name) that has parts in stock.
QString makerWithParts(TDataMod& data, QString* code)
{
    // first 1 with order by h.fabbez picks the alphabetically first maker that has a row in
    // view_portelo; its fabcode goes back through code.
    std::unique_ptr<TFbQuery> query =
        data.NewQuery(QStringLiteral("select first 1 h.fabcode, h.fabbez from kfz_hersteller h where exists "
                                     "(select 1 from view_portelo v where v.fabcode = h.fabcode) order by h.fabbez"));
    query->Open();
    *code = query->Fields(0).AsString();
    return query->Fields(1).AsString();
}

} // namespace

class TestMainFrmSearch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(!FixtureDb::make(QStringLiteral("current")).isEmpty()); }

    void init()
    {
        m_inst = std::make_unique<Installation>();
        // Exit confirmation is switched off, so windows closed during cleanup ask nothing.
        m_inst->setting(QStringLiteral("Confirm"), QStringLiteral("AppExit"), QStringLiteral("0"));
        QVERIFY(m_inst->data->DataModuleCreate());
    }

    void cleanup()
    {
        m_inst.reset();
        QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void searchByMakerThenCopyTwiceKeepsEachPartOnce()
    {
        auto frm = m_inst->window();
        QString code;
        const QString maker = makerWithParts(*m_inst->data, &code);
        choose(combo(*frm, "cbCarMaker"), maker);
        QVERIFY(combo(*frm, "cbCarModel")->count() > 1); // the maker's model ranges, after the empty entry
        frm->Action(MainCommand::ItemSearch)->trigger();

        // CountStock with the same fabcode filter gives the expected row count independently of
        // the grid.
        const int expected = m_inst->data->CountStock(QStringLiteral("(Fabcode = '%1')").arg(code));
        QVERIFY(expected > 0);
        QCOMPARE(frm->tblSearch().RecordCount(), expected);
        QVERIFY(frm->Action(MainCommand::ItemCopy)->isEnabled());

        frm->Action(MainCommand::ItemCopy)->trigger();
        // Copying moves the rows: the search table is left empty.
        QCOMPARE(frm->tblSearch().RecordCount(), 0);
        QCOMPARE(frm->tblExport().RecordCount(), expected);

        // An edit in the export list survives the second copy of the same parts.
        TMemTable& list = frm->tblExport();
        // The first row's ETEIL_BEZ is changed so the second copy of the same parts can show
        // whether it overwrites existing rows.
        list.First();
        const int edited = list.FieldByName(QStringLiteral("LAGER_NR")).AsInteger();
        list.Edit();
        list.FieldByName(QStringLiteral("ETEIL_BEZ")).SetAsString(QStringLiteral("GEÄNDERT"));
        list.Post();

        frm->Action(MainCommand::ItemSearch)->trigger();
        frm->Action(MainCommand::ItemCopy)->trigger();
        // The second copy brings the same LAGER_NR values, so the count stays the same and the
        // edited text stays in place.
        QCOMPARE(list.RecordCount(), expected);
        QVERIFY(list.Locate(QStringLiteral("LAGER_NR"), edited));
        QCOMPARE(list.FieldByName(QStringLiteral("ETEIL_BEZ")).AsString(), QStringLiteral("GEÄNDERT"));
        QCOMPARE(m_inst->ui.unanswered(), 0);
    }

    // "Übernehmen" says in the status bar what went into the list and what was there already,
    // and a hint passing over it does not take the note away.
    void copySaysWhatWentIntoTheList()
    {
        auto frm = m_inst->window();
        auto* panel = frm->findChild<QLabel*>(QStringLiteral("StatusPanel0"));
        m_inst->data->LoadQueryIntoTable(QStringLiteral("select first 5 * from portelo('')"), frm->tblSearch());
        frm->Action(MainCommand::ItemCopy)->trigger();
        // All 5 rows are new, so only the copied count is shown.
        QCOMPARE(panel->text(), FormatText(m_inst->msg("msgPartsCopied"), QStringLiteral("5")));

        // The first 8 rows include the 5 already listed: 3 are new. The note joins both messages
        // with ", ".
        m_inst->data->LoadQueryIntoTable(QStringLiteral("select first 8 * from portelo('')"), frm->tblSearch());
        frm->Action(MainCommand::ItemCopy)->trigger();
        QCOMPARE(frm->tblExport().RecordCount(), 8);
        const QString note = FormatText(m_inst->msg("msgPartsCopied"), QStringLiteral("3")) + QStringLiteral(", ")
                             + FormatText(m_inst->msg("msgPartsAlreadyListed"), QStringLiteral("5"));
        QCOMPARE(panel->text(), note);
        // Puts the search action's status tip into the panel, as hovering the command does.
        frm->Action(MainCommand::ItemSearch)->showStatusText(frm.get());
        QCOMPARE(panel->text(), QStringLiteral("Abfrage auf Lagerdaten"));
        // An empty QStatusTipEvent is what Qt sends when the pointer leaves; the panel must fall
        // back to the note instead of going blank.
        QStatusTipEvent left{QString()}; // the mouse leaves the command
        QApplication::sendEvent(frm.get(), &left);
        QCOMPARE(panel->text(), note);
    }

    // Ctrl+E on "Suche", where "Datei erstellen..." is hidden: the export dialog on the tab
    // "Export" when the list has rows, else a note saying how to fill the list.
    void exportKeyOnTheSearchTab()
    {
        auto frm = m_inst->window();
        // Key shortcuts only reach an active window, so activation is awaited before each key
        // press.
        frm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frm.get()));
        QTableView* view = frm->Grid()->view();
        view->setFocus();
        // With an empty export list, Ctrl+E stays on Search and only shows msgExportListEmpty.
        QTest::keyClick(view, Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(frm->CurrentTab(), MainTab::Search);
        QCOMPARE(frm->findChild<QLabel*>(QStringLiteral("StatusPanel0"))->text(), m_inst->msg("msgExportListEmpty"));

        m_inst->data->LoadQueryIntoTable(QStringLiteral("select first 3 * from portelo('')"), frm->tblExport());
        // then closes the next modal dialog that opens, and captions records each dialog's title.
        ModalDriver driver;
        driver.then([](QWidget* dialog) { dialog->close(); });
        QTest::keyClick(view, Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(frm->CurrentTab(), MainTab::Export);
        QCOMPARE(driver.captions(), QStringList{QStringLiteral("Exportdatei erstellen...")});

        // On "Export" the key belongs to the command itself, once.
        frm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frm.get()));
        view->setFocus();
        driver.then([](QWidget* dialog) { dialog->close(); });
        QTest::keyClick(view, Qt::Key_E, Qt::ControlModifier);
        // Two captions in total means the second press opened exactly one dialog; unexpected
        // counts dialogs that had no handler.
        QCOMPARE(driver.captions().size(), 2);
        QCOMPARE(driver.unexpected(), 0);
    }

    // After "Löschen" the cursor stands at the row that followed, or at the new last row.
    void deleteKeepsTheCursorAtTheNeighbour()
    {
        // Switching off DsDeleteSearch confirmation makes Delete act without a question.
        m_inst->setting(QStringLiteral("Confirm"), QStringLiteral("DsDeleteSearch"), QStringLiteral("0"));
        auto frm = m_inst->window();
        TMemTable& table = frm->tblSearch();
        m_inst->data->LoadQueryIntoTable(QStringLiteral("select first 10 * from portelo('')"), table);
        QTableView* view = frm->Grid()->view();
        const int number = table.FieldByName(QStringLiteral("LAGER_NR")).Index();
        const int column = table.FieldByName(QStringLiteral("ETEIL_BEZ")).Index();
        // CellValue counts rows from 0: this is the LAGER_NR of the row after row 4, which is
        // about to be deleted.
        const QVariant following = table.CellValue(5, number);
        const auto select = [view](int row, int col) {
            view->selectionModel()->setCurrentIndex(view->model()->index(row, col),
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        };
        // After row 4 is deleted, row 4 holds what was row 5, and the current column stays
        // ETEIL_BEZ.
        select(4, column);
        frm->Action(MainCommand::ItemDelete)->trigger();
        QCOMPARE(table.RecordCount(), 9);
        QCOMPARE(view->currentIndex().row(), 4);
        QCOMPARE(view->currentIndex().column(), column);
        QCOMPARE(table.CellValue(view->currentIndex().row(), number), following);

        // Row 8 is the last of the 9 rows left; deleting it must move the cursor to the new last
        // row, 7.
        select(8, column);
        frm->Action(MainCommand::ItemDelete)->trigger();
        QCOMPARE(table.RecordCount(), 8);
        QCOMPARE(view->currentIndex().row(), 7);
    }

    // Ctrl+Del in a "Bild(er)" cell empties that cell; elsewhere it stays "Löschen" of the row.
    void ctrlDelClearsThePictureCell()
    {
        auto frm = m_inst->window();
        frm->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frm.get()));
        TMemTable& table = frm->tblSearch();
        m_inst->data->LoadQueryIntoTable(QStringLiteral("select first 3 * from portelo('')"), table);
        const int pictures = table.FieldByName(QStringLiteral("ImageFileName")).Index();
        // SetRecNo counts from 1 while CellText counts from 0, so rows 0 to 2 get 0_001.jpg,
        // 1_001.jpg and 2_001.jpg.
        for (int row = 0; row < 3; ++row) {
            table.SetRecNo(row + 1);
            table.Edit();
            table.Fields(pictures).SetAsString(QStringLiteral("%1_001.jpg").arg(row));
            table.Post();
        }
        QTableView* view = frm->Grid()->view();
        const auto select = [view](int row, int col) {
            view->selectionModel()->setCurrentIndex(view->model()->index(row, col),
                                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        };
        view->setFocus();
        select(1, pictures);
        // Only row 1's picture cell is emptied; no row is removed and row 0 keeps its name.
        QTest::keyClick(view, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(table.RecordCount(), 3);
        QCOMPARE(table.CellText(1, pictures), QString());
        QCOMPARE(table.CellText(0, pictures), QStringLiteral("0_001.jpg"));

        // While the cell is being edited, too.
        select(2, pictures);
        view->edit(view->currentIndex());
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(editor != nullptr);
        QCOMPARE(editor->text(), QStringLiteral("2_001.jpg"));
        // With the cursor at 0, the line edit's own word deletion would leave ".jpg". An empty
        // cell therefore shows that the whole cell was cleared.
        editor->setCursorPosition(0);
        QTest::keyClick(editor, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(table.RecordCount(), 3);
        QCOMPARE(table.CellText(2, pictures), QString());
        // Clearing a picture cell asks no question.
        QVERIFY(m_inst->ui.questions().isEmpty());

        // The designation's editor is no picture cell: there the key is the window's "Löschen",
        // which asks first; the cell stays as it was.
        const int designation = table.FieldByName(QStringLiteral("ETEIL_BEZ")).Index();
        const QString name = table.CellText(0, designation);
        QVERIFY(!name.isEmpty());
        select(0, designation);
        view->edit(view->currentIndex());
        auto* designationEditor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        QVERIFY(designationEditor != nullptr);
        // With the cursor at the end, the editor's own Ctrl+Del has nothing to delete, so any
        // change must come from the window's command.
        designationEditor->end(false);
        // No refuses the deletion, so the row and its text must remain.
        m_inst->ui.queueAnswer(DialogResult::No);
        QTest::keyClick(designationEditor, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(m_inst->ui.questions().size(), 1);
        // If the editor is still open after the question, Escape drops the edit so the cell is
        // compared unchanged.
        if (QApplication::focusWidget() == designationEditor) {
            QTest::keyClick(designationEditor, Qt::Key_Escape);
        }
        QCOMPARE(table.RecordCount(), 3);
        QCOMPARE(table.CellText(0, designation), name);

        // In another column the key deletes the row, after the question.
        view->setFocus();
        select(0, table.FieldByName(QStringLiteral("LAGER_NR")).Index());
        m_inst->ui.queueAnswer(DialogResult::Yes);
        QTest::keyClick(view, Qt::Key_Delete, Qt::ControlModifier);
        // Yes lets the row go, and the second question brings the count to 2.
        QCOMPARE(table.RecordCount(), 2);
        QCOMPARE(m_inst->ui.questions().size(), 2);
    }

    void cascadeClearsDependentListsThroughTheWidgets()
    {
        auto frm = m_inst->window();
        QComboBox* mainGroups = combo(*frm, "cbMainGrp");
        QComboBox* subGroups = combo(*frm, "cbSubGrp");
        QComboBox* parts = combo(*frm, "cbParts");
        QVERIFY(mainGroups->count() > 1);
        QCOMPARE(mainGroups->itemText(0), QString()); // the empty first entry
        mainGroups->setCurrentIndex(1);
        QVERIFY(subGroups->count() > 1);
        subGroups->setCurrentIndex(1);
        QVERIFY(parts->count() > 1);

        // The empty main group clears sub group and part, texts and lists.
        mainGroups->setCurrentIndex(0);
        QCOMPARE(subGroups->count(), 0);
        QCOMPARE(parts->count(), 0);
        QCOMPARE(frm->SearchPanel()->Selection().SubGroup(), QString());

        // Nothing chosen at all: no search runs.
        frm->Action(MainCommand::ItemSearch)->trigger();
        QCOMPARE(frm->tblSearch().RecordCount(), 0);
        // No search also means no message is shown.
        QVERIFY(m_inst->ui.shown().isEmpty());
    }

    void vehiclePageWithoutNumberSaysSoAndDoesNotSearch()
    {
        auto frm = m_inst->window();
        pages(*frm, "SearchModeBook")->setCurrentIndex(TSearchPanel::tsCar);
        QVERIFY(combo(*frm, "cbCarNo")->count() > 0); // vehicles with parts in stock
        combo(*frm, "cbCarNo")->setEditText(QString());
        frm->Action(MainCommand::ItemSearch)->trigger();
        // An empty vehicle number gives exactly one msgCarNoFailed message, and the search table
        // stays empty.
        QCOMPARE(m_inst->ui.messages(), QStringList{m_inst->app->GetMessageText(QStringLiteral("msgCarNoFailed"))});
        QCOMPARE(frm->tblSearch().RecordCount(), 0);

        // A typed number with a quote finds what it says (nothing), without a database error.
        m_inst->ui.clear();
        combo(*frm, "cbCarNo")->setEditText(QStringLiteral("12'3"));
        frm->Action(MainCommand::ItemSearch)->trigger();
        QVERIFY(m_inst->ui.messages().isEmpty());
        QCOMPARE(frm->tblSearch().RecordCount(), 0);

        // A number from the list must find as many rows as CountStock counts for that Fahrzeug_Nr.
        const QString vehicle = combo(*frm, "cbCarNo")->itemText(0);
        combo(*frm, "cbCarNo")->setEditText(vehicle);
        frm->Action(MainCommand::ItemSearch)->trigger();
        QCOMPARE(frm->tblSearch().RecordCount(),
                 m_inst->data->CountStock(QStringLiteral("(Fahrzeug_Nr = '%1')").arg(vehicle)));
    }

    void storageplacePageHidesThePartSide()
    {
        auto frm = m_inst->window();
        QTabWidget* vehicle = pages(*frm, "SearchModeBook");
        QTabWidget* part = pages(*frm, "SearchBook");
        QVERIFY(vehicle->isTabVisible(TSearchPanel::tsStockyard)); // the fixture is a current database
        // The storage-place page hides the part pages; switching back to the type page shows them
        // again.
        vehicle->setCurrentIndex(TSearchPanel::tsStockyard);
        QVERIFY(!part->isVisible());
        vehicle->setCurrentIndex(TSearchPanel::tsTyp);
        QVERIFY(part->isVisible());
    }

    void freeTextPartSearchFeedsTheFilter()
    {
        auto frm = m_inst->window();
        pages(*frm, "SearchBook")->setCurrentIndex(TSearchPanel::tsParts);
        auto* edit = frm->findChild<QLineEdit*>(QStringLiteral("edtSearchVal"));
        QTest::keyClicks(edit, QStringLiteral("s")); // shown and searched in capitals
        QCOMPARE(edit->text(), QStringLiteral("S"));
        QTest::keyClick(edit, Qt::Key_Return);
        auto* tree = frm->findChild<QTreeView*>(QStringLiteral("grdParts"));
        QVERIFY(tree->model()->rowCount() > 0); // sub groups
        // Row 0 under the first top-level row: the first part of the first sub group.
        const QModelIndex firstPart = tree->model()->index(0, 0, tree->model()->index(0, 0));
        QVERIFY(firstPart.isValid());
        QVERIFY(firstPart.data().toString().startsWith(QLatin1Char('S')));

        // A double click on a part searches for it at once.
        tree->setCurrentIndex(firstPart);
        // Emitting doubleClicked directly runs the connected slot, as a real double click would,
        // without placing the pointer.
        emit tree->doubleClicked(firstPart);
        // The criteria carry the part code taken from the double-clicked entry; the row count must
        // match CountStock for it.
        const QString partCode = frm->SearchPanel()->Criteria(frm->Settings()).searchPartCode;
        QVERIFY(!partCode.isEmpty());
        QCOMPARE(frm->tblSearch().RecordCount(),
                 m_inst->data->CountStock(QStringLiteral("(part_code = '%1')").arg(partCode)));
    }

    void deleteAsksOnceForAllSelectedRows()
    {
        auto frm = m_inst->window();
        m_inst->data->LoadQueryIntoTable(QStringLiteral("select first 20 * from portelo('')"), frm->tblSearch());
        QTableView* view = frm->Grid()->view();
        // Rows 2 to 6 inclusive are five rows. No keeps all 20, Yes leaves 15, and each trigger
        // asks only once.
        view->selectionModel()->select(QItemSelection(view->model()->index(2, 0), view->model()->index(6, 0)),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);

        m_inst->ui.queueAnswer(DialogResult::No);
        frm->Action(MainCommand::ItemDelete)->trigger();
        QCOMPARE(frm->tblSearch().RecordCount(), 20);
        QCOMPARE(m_inst->ui.questions().size(), 1);

        // The same five rows are selected again before the second attempt.
        view->selectionModel()->select(QItemSelection(view->model()->index(2, 0), view->model()->index(6, 0)),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_inst->ui.queueAnswer(DialogResult::Yes);
        frm->Action(MainCommand::ItemDelete)->trigger();
        QCOMPARE(frm->tblSearch().RecordCount(), 15);
        QCOMPARE(m_inst->ui.questions().size(), 2);
        QCOMPARE(m_inst->ui.unanswered(), 0);
    }

    void listSavedAndReopenedThroughTheFileChoices()
    {
        auto frm = m_inst->window();
        m_inst->data->LoadQueryIntoTable(QStringLiteral("select first 12 * from portelo('')"), frm->tblExport());
        const QSet<int> saved = stockNumbers(frm->tblExport());
        const QString file = m_inst->dir.filePath(QStringLiteral("liste.dat"));
        frm->SetCurrentTab(MainTab::Export);

        m_inst->ui.queueChoice(file);
        // The queued choice answers the file dialog, and the file must exist afterwards.
        frm->Action(MainCommand::ItemFileSave)->trigger();
        QVERIFY(QFile::exists(file));

        m_inst->ui.queueAnswer(DialogResult::Yes); // "Tabelle leeren"
        frm->Action(MainCommand::ItemTableClear)->trigger();
        QCOMPARE(frm->tblExport().RecordCount(), 0);

        // One part of the list was sold meanwhile (the next day, in a new session): the
        // reopened list lacks it and the status bar says so.
        const int sold = *saved.begin();
        // The window is destroyed before the database change and a new one is made, as in a later
        // session.
        frm.reset();
        QVERIFY(m_inst->changeDatabase(QStringLiteral("update lager set anzahl = 0 where lager_nr = %1").arg(sold)));
        frm = m_inst->window();
        m_inst->ui.queueChoice(file);
        frm->Action(MainCommand::ItemfileOpen)->trigger();
        QCOMPARE(frm->CurrentTab(), MainTab::Export);
        QSet<int> expected = saved;
        expected.remove(sold);
        QCOMPARE(stockNumbers(frm->tblExport()), expected);
        // The status text begins with the count of removed parts: one.
        QVERIFY(frm->findChild<QLabel*>(QStringLiteral("StatusPanel0"))->text().startsWith(QStringLiteral("1 ")));

        // A damaged file keeps the list as it is and names the file.
        const QString damaged = m_inst->dir.filePath(QStringLiteral("kaputt.dat"));
        QFile broken(damaged);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // Writes a few bytes that do not form a list file.
        broken.write("Ver\x01\x02");
        broken.close();
        m_inst->ui.clear();
        m_inst->ui.queueChoice(damaged);
        frm->Action(MainCommand::ItemfileOpen)->trigger();
        // A failed open leaves the list as it was and shows one message naming the file.
        QCOMPARE(stockNumbers(frm->tblExport()), expected);
        QCOMPARE(m_inst->ui.messages().size(), 1);
        QVERIFY2(m_inst->ui.messages().first().contains(QStringLiteral("kaputt.dat")),
                 qPrintable(m_inst->ui.messages().first()));
    }

    // Opening a list replaces the one on the screen: unsaved work is saved, dropped or kept by the user's answer.
    void openingAListAsksForTheUnsavedOne_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("opened");
        QTest::newRow("Abbrechen keeps the list") << int(SaveChangesAnswer::Cancel) << false;
        QTest::newRow("Verwerfen opens") << int(SaveChangesAnswer::Discard) << true;
        QTest::newRow("Speichern saves, then opens") << int(SaveChangesAnswer::Save) << true;
    }

    void openingAListAsksForTheUnsavedOne()
    {
        QFETCH(int, answer);
        QFETCH(bool, opened);
        const QString other = m_inst->dir.filePath(QStringLiteral("andere.dat"));
        {
            TMemTable list;
            DefineExportList(list, m_inst->data->Features());
            m_inst->data->LoadQueryIntoTable(QStringLiteral("select first 3 * from portelo('')"), list);
            list.SaveToBinaryFile(other);
        }
        auto frm = m_inst->window();
        frm->SetCurrentTab(MainTab::Export);
        m_inst->data->LoadQueryIntoTable(QStringLiteral("select first 5 * from portelo('')"), frm->tblExport());
        const QSet<int> mine = stockNumbers(frm->tblExport());
        // Rows loaded straight into the table count as unsaved work.
        QVERIFY(frm->ExportListUnsaved());

        m_inst->ui.clear();
        m_inst->ui.queueSaveAnswer(static_cast<SaveChangesAnswer>(answer));
        const QString mineFile = m_inst->dir.filePath(QStringLiteral("meine.dat"));
        // Save asks for its file before the open asks for its own, so mineFile must be queued
        // before other.
        if (answer == int(SaveChangesAnswer::Save)) {
            m_inst->ui.queueChoice(mineFile); // never saved: the save asks where
        }
        // Cancel stops before the file choice, so nothing is queued; unanswered of 0 then shows
        // every queued reply was used.
        if (opened) {
            m_inst->ui.queueChoice(other);
        }
        frm->Action(MainCommand::ItemfileOpen)->trigger();
        // Exactly one save question, with the text for opening.
        QCOMPARE(m_inst->ui.saveQuestions(), QStringList{m_inst->msg("msgExportListNotSavedOpen")});
        QCOMPARE(m_inst->ui.unanswered(), 0);
        // Opening gives the 3 rows of andere.dat; Cancel keeps the 5 rows already loaded.
        QCOMPARE(stockNumbers(frm->tblExport()).size(), opened ? 3 : 5);
        // A list just opened from a file counts as saved; one kept after Cancel stays unsaved.
        QCOMPARE(frm->ExportListUnsaved(), !opened);
        if (answer == int(SaveChangesAnswer::Save)) {
            TMemTable saved;
            DefineExportList(saved, m_inst->data->Features());
            saved.LoadFromBinaryFile(mineFile);
            QCOMPARE(stockNumbers(saved), mine);
        }
    }

    void designationButtonReplacesLikeDesignations()
    {
        auto frm = m_inst->window();
        TMemTable& table = frm->tblSearch();
        m_inst->data->LoadQueryIntoTable(QStringLiteral("select first 6 * from portelo('')"), table);
        const int column = table.FieldByName(QStringLiteral("ETEIL_BEZ")).Index();
        // Even rows get "Ölwanne" and odd rows "Tür"; SetRecNo(3) then turns row 2 into "ÖLWANNE".
        for (int row = 0; row < 6; ++row) {
            table.SetRecNo(row + 1);
            table.Edit();
            table.Fields(column).SetAsString(row % 2 == 0 ? QStringLiteral("Ölwanne") : QStringLiteral("Tür"));
            table.Post();
        }
        table.SetRecNo(3);
        table.Edit();
        table.Fields(column).SetAsString(QStringLiteral("ÖLWANNE"));
        table.Post();

        ModalDriver driver;
        driver.then([](QWidget* dialog) {
            dialog->findChild<QLineEdit*>(QStringLiteral("edtNewText"))->setText(QStringLiteral("Ölwanne gebraucht"));
            ModalDriver::click(dialog, "btnOk");
        });
        // The dialog handler enters the new text and presses OK. Rows 0, 2 and 4 change, including
        // the capitalised one, so like designations are matched regardless of case.
        frm->ReplaceDesignation(0);
        QCOMPARE(driver.captions(), QStringList{QStringLiteral("Ersatzteilbezeichnung ersetzen")});
        QStringList designations;
        for (int row = 0; row < 6; ++row) {
            designations << table.CellText(row, column);
        }
        QCOMPARE(designations,
                 QStringList({"Ölwanne gebraucht", "Tür", "Ölwanne gebraucht", "Tür", "Ölwanne gebraucht", "Tür"}));
        QVERIFY(frm->tblExport().RecordCount() == 0); // the other table is not touched
    }

    void pictureButtonStoresChosenNamesInTheRow()
    {
        // The image folder setting points into the fixture's Bilder folder before the window reads
        // its settings.
        const QString images = m_inst->db + QStringLiteral("Bilder/");
        m_inst->setting(QStringLiteral("Settings"), QStringLiteral("ImagePath"), images);
        auto frm = m_inst->window();
        TMemTable& table = frm->tblSearch();
        m_inst->data->LoadQueryIntoTable(QStringLiteral("select first 3 * from portelo('')"), table);
        // The first three .jpg files by name; the test needs exactly three.
        const QStringList files = QDir(images).entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name).mid(0, 3);
        QCOMPARE(files.size(), 3);
        QStringList picked;
        for (const QString& f : files) {
            picked << images + f;
        }
        m_inst->ui.queueFiles(picked);
        // Row 1 must receive the chosen names without their folder, joined with ';'.
        frm->ChooseImageFiles(1);
        const int column = table.FieldByName(QStringLiteral("ImageFileName")).Index();
        QCOMPARE(table.CellText(1, column), files.join(QLatin1Char(';')));
        QVERIFY(m_inst->ui.messages().isEmpty());
    }

private:
    std::unique_ptr<Installation> m_inst;
};

QTEST_MAIN(TestMainFrmSearch)
#include "tst_main_frm_search.moc"
