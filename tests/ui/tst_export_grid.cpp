/*
 * Tests TExportGrid, the table view over a stock table: which columns it shows for a database
 * version and image settings, how it presents and edits cells, and how its layout is saved and
 * restored. It also covers the footer, the header menu, the context-menu signal and row selection.
 * fill() defines the export table for the given database features and appends rows whose
 * vehicle-place value alternates. Each test gives the grid a table through SetTable, applies
 * column state or layout calls, and reads back VisibleColumns, the model, the header or the
 * footer. CreateColumnMenu builds a new menu on each call, so the helpers find and trigger its
 * actions by object name. The price tests switch the default locale and restore it through a scope
 * guard.
 */
#include "app/input_message.h"
#include "app/messages.h"
#include "search/export_grid.h"
#include "search/export_table_columns.h"
#include "search/grid_cell_editors.h"
#include "table/mem_table.h"
#include "table/mem_table_model.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A stock table as the main window has it, with a few rows.
void fill(TMemTable& t, int rows, const DbFeatures& features = DbFeatures())
{
    // The database features decide which fields exist; older versions lack some of them, such as
    // EBAY.
    DefineExportTable(t, features);
    t.Open();
    for (int i = 0; i < rows; ++i) {
        t.Append();
        // Stock numbers 1000, 1001, … in row order.
        t.FieldByName(QStringLiteral("LAGER_NR")).SetAsInteger(1000 + i);
        t.FieldByName(QStringLiteral("UGRPTEXT")).SetAsString(QStringLiteral("Außenspiegel"));
        // Even rows get -1 and odd rows 0, so row 0 shows the vehicle-place picture and row 1 does
        // not.
        t.FieldByName(QStringLiteral("LP_KFZ")).SetAsInteger(i % 2 == 0 ? -1 : 0);
        t.Post();
    }
}

QStringList offeredInMenu(TExportGrid& grid)
{
    QStringList names;
    // A new menu each time, deleted by the unique_ptr once its action names are read.
    const std::unique_ptr<QMenu> menu = grid.CreateColumnMenu();
    // Each action's object name is a column's field name.
    for (const QAction* a : menu->actions()) {
        names.append(a->objectName());
    }
    return names;
}

void toggleInMenu(TExportGrid& grid, const QString& name)
{
    const std::unique_ptr<QMenu> menu = grid.CreateColumnMenu();
    for (QAction* a : menu->actions()) {
        if (a->objectName() == name) {
            // Triggering toggles that column's visibility. Only the first action with the name is
            // used.
            a->trigger();
            return;
        }
    }
    // Reached only when no action has that name.
    QFAIL(qPrintable(name + QStringLiteral(" is not offered")));
}

// Columns that the grid never shows and the menu never offers. The menu test compares them
// case-insensitively.
const QStringList kNeverOffered = {"SONDERVERSAND",
                                   "EINBAU_SEITE",
                                   "PART_CODE",
                                   "RecId",
                                   "SCHWACKECODE",
                                   "RABATT_SATZ",
                                   "UST_SATZ",
                                   "FABCODE",
                                   "MODELLGRPCODE",
                                   "KAT",
                                   "MOTART",
                                   "PROD_BEGIN",
                                   "PROD_END"};

} // namespace

class TestExportGrid : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty()); }

    void columnsFollowTheWindowState_data()
    {
        QTest::addColumn<int>("dbVersion");
        QTest::addColumn<bool>("imagesFromDb");
        QTest::addColumn<bool>("showImageInfo");
        QTest::addColumn<QStringList>("head");
        QTest::addColumn<bool>("imageFileName");

        // clang-format off
        QTest::newRow("image files")            << 284 << false << true
                                                << QStringList{"LP_KFZ", "EBAY", "LAGER_NR", "UGRPTEXT"} << true;
        QTest::newRow("image db without info")  << 284 << true  << false
                                                << QStringList{"LP_KFZ", "EBAY", "LAGER_NR", "UGRPTEXT"} << false;
        // Images from the database with the info switched on: HasImages comes right after LP_KFZ.
        QTest::newRow("image db with info")     << 284 << true  << true
                                                << QStringList{"LP_KFZ", "HasImages", "EBAY", "LAGER_NR"} << false;
        // Version 212 has no EBAY field, so LAGER_NR follows HasImages directly.
        QTest::newRow("database before eBay")   << 212 << true  << true
                                                << QStringList{"LP_KFZ", "HasImages", "LAGER_NR", "UGRPTEXT"} << false;
        // clang-format on
    }

    void columnsFollowTheWindowState()
    {
        QFETCH(int, dbVersion);
        QFETCH(bool, imagesFromDb);
        QFETCH(bool, showImageInfo);
        QFETCH(QStringList, head);
        QFETCH(bool, imageFileName);

        TMemTable table;
        fill(table, 3, DbFeatures(dbVersion)); // old databases have neither EBAY nor SONDERVERSAND
        TExportGrid grid;
        grid.SetTable(&table);
        // The arguments are the database features, whether images come from the database, and
        // whether image info is shown.
        grid.ApplyColumnState(DbFeatures(dbVersion), imagesFromDb, showImageInfo);
        const QStringList visible = grid.VisibleColumns();
        // Only the leading columns are compared with the row's head.
        QCOMPARE(visible.mid(0, head.size()), head);
        QCOMPARE(visible.contains(QStringLiteral("ImageFileName")), imageFileName);
        // Besides the never-offered list, these three must not be visible in any of these states.
        for (const QString& never : kNeverOffered + QStringList{"PART_PROPERTIES", "INS_DATE", "BJ"}) {
            QVERIFY2(!visible.contains(never), qPrintable(never));
        }
        // Shipping costs stand directly after VKPREIS_GEW.
        QCOMPARE(visible.indexOf(QStringLiteral("VERSANDKOSTEN")), visible.indexOf(QStringLiteral("VKPREIS_GEW")) + 1);

        // Presentation: captions, hidden caption and picture of the vehicle place, fixed width.
        const TMemTableModel* model = grid.model();
        const int kfz = table.FieldByName(QStringLiteral("LP_KFZ")).Index();
        // The vehicle-place column has no caption. KW's caption ends in a space.
        QCOMPARE(model->headerData(kfz, Qt::Horizontal).toString(), QString());
        QCOMPARE(model->headerData(table.FieldByName(QStringLiteral("KW")).Index(), Qt::Horizontal).toString(),
                 QStringLiteral("KW "));
        // A picture shows only for the value -1 (row 0), not for 0 (row 1).
        QVERIFY(model->data(model->index(0, kfz), Qt::DecorationRole).isValid());  // -1
        QVERIFY(!model->data(model->index(1, kfz), Qt::DecorationRole).isValid()); // 0
        // The column is 20 px wide and cannot be resized.
        QCOMPARE(grid.view()->horizontalHeader()->sectionSize(kfz), 20);
        QCOMPARE(grid.view()->horizontalHeader()->sectionResizeMode(kfz), QHeaderView::Fixed);
        // Only the designation, the two prices, the shipping costs and the picture names can be edited.
        QStringList editable;
        // Checks the first row's flags in every column, in field order.
        for (int c = 0; c < model->columnCount(); ++c) {
            if (model->flags(model->index(0, c)) & Qt::ItemIsEditable) {
                editable << table.Fields(c).FieldName();
            }
        }
        QCOMPARE(editable, QStringList({"ETEIL_BEZ", "VKPREIS", "VKPREIS_GEW", "VERSANDKOSTEN", "ImageFileName"}));
    }

    void layoutSurvivesSaveAndRestoreIntoAFreshGrid()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("grid.ini"));
        TMemTable table;
        fill(table, 2);
        QStringList saved;
        int savedWidth = 0;
        {
            TExportGrid grid;
            grid.SetTable(&table);
            QHeaderView* header = grid.view()->horizontalHeader();
            const int farbe = table.FieldByName(QStringLiteral("FARBE")).Index();
            const int bez = table.FieldByName(QStringLiteral("ETEIL_BEZ")).Index();
            const int kfz = table.FieldByName(QStringLiteral("LP_KFZ")).Index();
            // Moves FARBE to the designation's visual place, so it ends up before ETEIL_BEZ.
            header->moveSection(header->visualIndex(farbe), header->visualIndex(bez)); // before the designation
            // LP_KFZ is moved far back, but the saved list still starts with it.
            header->moveSection(header->visualIndex(kfz), 20); // pinned: comes back to the front
            header->resizeSection(bez, 250);
            // Hides KBANR through the menu, so the saved layout must keep it hidden.
            toggleInMenu(grid, QStringLiteral("KBANR"));
            saved = grid.VisibleColumns();
            QCOMPARE(saved.first(), QStringLiteral("LP_KFZ"));
            QVERIFY(saved.indexOf(QStringLiteral("FARBE")) < saved.indexOf(QStringLiteral("ETEIL_BEZ")));
            QVERIFY(!saved.contains(QStringLiteral("KBANR")));
            savedWidth = header->sectionSize(bez);
            grid.SaveLayout(file);
        }
        TMemTable other;
        fill(other, 1);
        TExportGrid fresh;
        // Restoring before a table exists: the layout is applied once SetTable brings one.
        fresh.RestoreLayout(file); // before the table comes: the layout waits for it
        fresh.SetTable(&other);
        QCOMPARE(fresh.VisibleColumns(), saved);
        QCOMPARE(fresh.view()->horizontalHeader()->sectionSize(other.FieldByName(QStringLiteral("ETEIL_BEZ")).Index()),
                 savedWidth);
        // Emptying the table must not reset the order, visibility or widths.
        other.EmptyTable(); // a reset of the table keeps the grid's layout
        QCOMPARE(fresh.VisibleColumns(), saved);
        QCOMPARE(fresh.view()->horizontalHeader()->sectionSize(other.FieldByName(QStringLiteral("ETEIL_BEZ")).Index()),
                 savedWidth);

        // A damaged file changes nothing and a fixed column keeps its width.
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A non-number for LAGER_NR, a 300 px width for the fixed LP_KFZ column, and binary trash.
        f.write("[grdExport]\r\nLAGER_NR=zz\r\nLP_KFZ=9,300,1\r\n\x01\x02garbage");
        f.close();
        fresh.RestoreLayout(file);
        QCOMPARE(fresh.VisibleColumns(), saved);
        // LP_KFZ stays at 20 px despite the 300 in the file.
        QCOMPARE(fresh.view()->horizontalHeader()->sectionSize(other.FieldByName(QStringLiteral("LP_KFZ")).Index()),
                 20);
    }

    void headerMenuShowsAndHidesOnlyOfferedColumns()
    {
        TMemTable table;
        fill(table, 1);
        TExportGrid grid;
        grid.SetTable(&table);
        // Version 284, images from files, no image info: the menu offers ImageFileName but not
        // HasImages.
        grid.ApplyColumnState(DbFeatures(284), false, false);
        QStringList offered = offeredInMenu(grid);
        QVERIFY(offered.contains(QStringLiteral("LP_KFZ")));
        QVERIFY(offered.contains(QStringLiteral("ImageFileName")));
        QVERIFY(!offered.contains(QStringLiteral("HasImages")));
        for (const QString& never : kNeverOffered) {
            QVERIFY2(!offered.contains(never, Qt::CaseInsensitive), qPrintable(never));
        }

        // Toggling twice hides and then shows FARBE again.
        toggleInMenu(grid, QStringLiteral("FARBE"));
        QVERIFY(!grid.VisibleColumns().contains(QStringLiteral("FARBE")));
        toggleInMenu(grid, QStringLiteral("FARBE"));
        QVERIFY(grid.VisibleColumns().contains(QStringLiteral("FARBE")));

        // A column hidden by the user stays hidden when its rule allows it again.
        toggleInMenu(grid, QStringLiteral("ImageFileName"));
        // Images from the database: the rule hides ImageFileName.
        grid.ApplyColumnState(DbFeatures(284), true, false);
        QVERIFY(!offeredInMenu(grid).contains(QStringLiteral("ImageFileName"))); // the rule hides it
        grid.ApplyColumnState(DbFeatures(284), false, false);
        QVERIFY(!grid.VisibleColumns().contains(QStringLiteral("ImageFileName")));
    }

    void footerShowsRecordsTextAndRowCount()
    {
        TMemTable search;
        fill(search, 3);
        TMemTable exportList;
        fill(exportList, 5);
        TExportGrid grid;
        // The records text is set before the table. The LAGER_NR footer shows that text; UGRPTEXT
        // shows the row count.
        grid.SetRecordsText(QStringLiteral("3 Datensätze"));
        grid.SetTable(&search);
        QCOMPARE(grid.FooterText(QStringLiteral("LAGER_NR")), QStringLiteral("3 Datensätze"));
        QCOMPARE(grid.FooterText(QStringLiteral("UGRPTEXT")), QStringLiteral("3"));
        search.First();
        // Deleting a row updates the count without further calls.
        search.Delete();
        QCOMPARE(grid.FooterText(QStringLiteral("UGRPTEXT")), QStringLiteral("2"));
        grid.SetTable(&exportList);
        // Switching tables counts the new table's rows.
        QCOMPARE(grid.FooterText(QStringLiteral("UGRPTEXT")), QStringLiteral("5"));
        exportList.EmptyTable();
        QCOMPARE(grid.FooterText(QStringLiteral("UGRPTEXT")), QStringLiteral("0"));
        // FARBE has no footer. With no table, the counting footer is empty too.
        QCOMPARE(grid.FooterText(QStringLiteral("FARBE")), QString());
        grid.SetTable(nullptr);
        QCOMPARE(grid.FooterText(QStringLiteral("UGRPTEXT")), QString());
    }

    void footerFollowsTheColumns()
    {
        TMemTable table;
        fill(table, 3);
        TExportGrid grid;
        grid.SetTable(&table);
        // Shown at a fixed size, so the columns and the footer get real geometry.
        grid.resize(500, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QTableView* view = grid.view();
        const int subgroup = table.FieldByName(QStringLiteral("UGRPTEXT")).Index();
        // Compares the footer's left edge and width, in global coordinates, with the column's
        // viewport position and width.
        const auto underTheColumn = [&] {
            const QRect footer = grid.FooterRect(QStringLiteral("UGRPTEXT"));
            const QPoint column = view->viewport()->mapToGlobal(QPoint(view->columnViewportPosition(subgroup), 0));
            return footer.left() == column.x() && footer.width() == view->columnWidth(subgroup);
        };
        QVERIFY(underTheColumn());
        view->horizontalHeader()->resizeSection(table.FieldByName(QStringLiteral("LAGER_NR")).Index(), 200);
        QVERIFY(underTheColumn());
        // Scrolls 150 px, so the footer has to follow the horizontal scroll as well.
        view->horizontalScrollBar()->setValue(150);
        QVERIFY(view->columnViewportPosition(subgroup) < 200); // really scrolled
        QVERIFY(underTheColumn());
        toggleInMenu(grid, QStringLiteral("UGRPTEXT"));
        // A hidden column's footer rect is empty.
        QVERIFY(grid.FooterRect(QStringLiteral("UGRPTEXT")).isEmpty());
    }

    void typedPriceIsReadTheSameUnderEveryLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("byClickElsewhere"); // else by Enter
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("refusal"); // the message key, empty when taken

        // clang-format off
        QTest::newRow("comma, german")              << "de_DE" << "29,90"    << false << 29.90 << "";
        QTest::newRow("point, german")              << "de_DE" << "29.90"    << false << 29.90 << "";
        QTest::newRow("comma, english")             << "C"     << "29,90"    << false << 29.90 << "";
        QTest::newRow("point, english")             << "C"     << "29.90"    << false << 29.90 << "";
        QTest::newRow("left by a click, english")   << "C"     << "29,90"    << true  << 29.90 << "";
        // Refused rows keep the price at its earlier 10.0 and name the message key that explains
        // the refusal.
        QTest::newRow("grouped, german")            << "de_DE" << "1.234,56" << false << 10.0  << "msgAmountSeparators";
        QTest::newRow("grouped, english")           << "C"     << "1,234.56" << false << 10.0  << "msgAmountSeparators";
        QTest::newRow("thousands point, german")    << "de_DE" << "1.234"    << false << 10.0  << "msgAmountDecimals";
        QTest::newRow("letters")                    << "C"     << "abc"      << false << 10.0  << "msgAmountNotNumber";
        QTest::newRow("negative")                   << "de_DE" << "-5"       << false << 10.0  << "msgAmountNegative";
        QTest::newRow("too large")                  << "C"     << "123456789" << false << 10.0 << "msgAmountTooLarge";
        QTest::newRow("refused, left by a click")   << "de_DE" << "1.234,56" << true  << 10.0  << "msgAmountSeparators";
        // clang-format on
    }

    void typedPriceIsReadTheSameUnderEveryLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(bool, byClickElsewhere);
        QFETCH(double, stored);
        QFETCH(QString, refusal);
        // Keeps the old default locale. The guard restores it even when a check returns early.
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });

        // The message file next to the test binary, read by the cell editors and by GetMessageText
        // below.
        const QString messageFile = QCoreApplication::applicationDirPath() + QStringLiteral("/hvPTLStr.ini");
        TMemTable table;
        fill(table, 2);
        // Record numbers start at 1, so rows 1 and 2 are the two records; both prices start at 10.
        for (int row = 1; row <= 2; ++row) {
            table.SetRecNo(row);
            table.Edit();
            table.FieldByName(QStringLiteral("VKPREIS")).SetAsFloat(10);
            table.Post();
        }
        TExportGrid grid;
        grid.CellEditors()->SetMessageFile(messageFile);
        grid.SetTable(&table);
        grid.resize(800, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowActive(&grid));
        QTableView* view = grid.view();
        const QModelIndex price = grid.model()->index(0, table.FieldByName(QStringLiteral("VKPREIS")).Index());
        view->scrollTo(price);
        view->setCurrentIndex(price);
        view->setFocus();

        // The clerk types over the cell, as a key on a chosen cell starts the editor.
        QTest::keyClick(view, typed.at(0).toLatin1());
        // The focus widget is the editor, and it must sit inside the view.
        QWidget* editor = QApplication::focusWidget();
        QVERIFY(editor != nullptr && view->isAncestorOf(editor));
        QTest::keyClicks(editor, typed.mid(1));
        if (byClickElsewhere) {
            const QModelIndex other = grid.model()->index(1, table.FieldByName(QStringLiteral("LAGER_NR")).Index());
            // Clicking another row's cell leaves the editor, just as Enter would.
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(other).center());
        } else {
            QTest::keyClick(editor, Qt::Key_Return);
        }

        // Re-reads record 1, which is model row 0, after the edit.
        const auto priceNow = [&] {
            table.SetRecNo(1);
            return table.FieldByName(QStringLiteral("VKPREIS")).AsFloat();
        };
        if (refusal.isEmpty()) {
            // An accepted value closes the editor, stores the number and leaves no message at the
            // cell.
            QTRY_VERIFY(view->indexWidget(price) == nullptr);
            QCOMPARE(priceNow(), stored);
            QVERIFY(ShownInputMessage(&grid) == nullptr);
            return;
        }
        QLabel* note = ShownInputMessage(&grid);
        QVERIFY2(note != nullptr, "the reason is shown at the cell");
        // The fixed words of that refusal's message (around its "%s", when it has one).
        const QStringList words = GetMessageText(messageFile, refusal).split(QStringLiteral("%s"));
        for (const QString& part : words) {
            QVERIFY2(note->text().contains(part), qPrintable(note->text()));
        }
        if (!byClickElsewhere) {
            // After Enter, a refused value keeps the editor open; Escape then discards the input.
            QCOMPARE(view->indexWidget(price), editor); // still open for a correction
            QTest::keyClick(editor, Qt::Key_Escape);
        }
        QTRY_VERIFY(view->indexWidget(price) == nullptr);
        // The price is unchanged at 10 after any refusal.
        QCOMPARE(priceNow(), stored);
    }

    void untouchedPriceKeepsItsDecimals()
    {
        TMemTable table;
        fill(table, 1);
        table.First();
        table.Edit();
        table.FieldByName(QStringLiteral("VKPREIS")).SetAsFloat(35.6881); // a gross price as the search computes it
        table.Post();
        TExportGrid grid;
        grid.SetTable(&table);
        grid.show();
        QVERIFY(QTest::qWaitForWindowActive(&grid));
        const QModelIndex price = grid.model()->index(0, table.FieldByName(QStringLiteral("VKPREIS")).Index());
        grid.view()->setCurrentIndex(price);
        grid.view()->edit(price);
        QWidget* editor = grid.view()->indexWidget(price);
        QVERIFY(editor != nullptr);
        // The editor shows two decimals with the system's decimal point: 35.6881 appears as
        // "35.69" or "35,69".
        QCOMPARE(editor->property("text").toString(),
                 QStringLiteral("35") + QLocale::system().decimalPoint() + QStringLiteral("69"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(grid.view()->indexWidget(price) == nullptr);
        // Enter without typing stores nothing, so 35.6881 keeps all four decimals.
        QCOMPARE(table.FieldByName(QStringLiteral("VKPREIS")).AsFloat(), 35.6881);
    }

    void contextMenuRequestIsHandedOnInGlobalCoordinates()
    {
        TExportGrid grid;
        QSignalSpy requested(&grid, &TExportGrid::contextMenuRequested);
        // Emits the view's own signal directly, at viewport point (5,7).
        emit grid.view()->customContextMenuRequested(QPoint(5, 7));
        QCOMPARE(requested.count(), 1);
        // The grid passes the point on in global coordinates, mapped through the viewport.
        QCOMPARE(requested.first().at(0).toPoint(), grid.view()->viewport()->mapToGlobal(QPoint(5, 7)));
    }

    void severalRowsAreSelectedAndRowsAreHighEnough()
    {
        TMemTable table;
        fill(table, 4);
        TExportGrid grid;
        grid.SetTable(&table);
        grid.resize(800, 400);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QTableView* view = grid.view();
        const int col = table.FieldByName(QStringLiteral("LAGER_NR")).Index();
        // A click on row 0 and a Ctrl-click on row 2 select both of them and leave row 1 out.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(grid.model()->index(0, col)).center());
        QTest::mouseClick(view->viewport(),
                          Qt::LeftButton,
                          Qt::ControlModifier,
                          view->visualRect(grid.model()->index(2, col)).center());
        QList<int> rows;
        for (const QModelIndex& i : grid.SelectedRows()) {
            rows.append(i.row());
        }
        QCOMPARE(rows, (QList<int>{0, 2}));
        // Rows are at least 21 px high.
        QVERIFY(view->rowHeight(0) >= 21);
        QVERIFY(view->verticalHeader()->isVisible()); // the row indicator
    }
};

QTEST_MAIN(TestExportGrid)
#include "tst_export_grid.moc"
