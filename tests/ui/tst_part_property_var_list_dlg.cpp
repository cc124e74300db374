/*
 * Tests the placeholder-list dialog against one installation and database, built once in
 * initTestCase and shared by every test. Each test opens TPartPropertyVarListDlg directly or
 * through ShowPlaceholderList. It finds the grid by object name, columns by header caption and
 * rows by the "Kriterium" cell, using the helpers below. Modal openings are answered by
 * ModalDriver handlers, queued with then() and applied in order. cleanup insists that no window is
 * left, so each test must end with reject() or with a handler that closes the dialog.
 */
#include "test_installation.h"
#include "app/app_mod.h"
#include "db/data_mod.h"
#include "db/db_error.h"
#include "export/part_property_var_list_dlg.h"
#include "fixture_db.h"
#include "modal_driver.h"
#include "scripted_user_interaction.h"

#include <QClipboard>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

using Installation = TestInstallation;

QTableView* grid(QWidget* dlg)
{
    // findChild gives nullptr when the dialog has no table with this object name.
    return dlg->findChild<QTableView*>(QStringLiteral("grdProperties"));
}

// The row of the grid whose "Kriterium" cell holds name; -1 when there is none.
int rowOf(QTableView* view, const QString& name)
{
    const QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            // Columns are matched by caption rather than by position, so a reordered model still
            // finds the name cell.
            if (model->headerData(column, Qt::Horizontal).toString() == QLatin1String("Kriterium")
                && model->index(row, column).data().toString() == name) {
                return row;
            }
        }
    }
    return -1;
}

// Gives the first visible column whose caption equals caption, or -1. Hidden columns are skipped,
// so a hidden column with the same caption, or an empty caption, is never picked.
int columnOf(QTableView* view, const QString& caption)
{
    for (int column = 0; column < view->model()->columnCount(); ++column) {
        if (view->model()->headerData(column, Qt::Horizontal).toString() == caption && !view->isColumnHidden(column)) {
            return column;
        }
    }
    return -1;
}

} // namespace

class TestPartPropertyVarListDlg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Retries until every top-level widget is gone, so a dialog left open by one test fails here
    // instead of disturbing the next.
    void cleanup() { QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty()); }

    void listsEveryCriterionWithItsPlaceholder();
    void changedNamesAreMarked_data();
    void changedNamesAreMarked();
    void doubleClickCopiesThePlaceholder();
    void okAndEscapeCloseAndThePlacementIsKept();
    void databaseErrorBeforeTheDialogOpens();

private:
    // Created once in initTestCase; the dialogs take its app and data modules by reference, so it
    // must outlive every test.
    std::unique_ptr<Installation> m_inst;
};

void TestPartPropertyVarListDlg::initTestCase()
{
    SKIP_WITHOUT_FIXTURE_GENERATOR();
    m_inst = std::make_unique<Installation>();
    // Every test needs the data module; a failure here ends the test case before any dialog is
    // built.
    QVERIFY(m_inst->data->DataModuleCreate());
}

void TestPartPropertyVarListDlg::listsEveryCriterionWithItsPlaceholder()
{
    TPartPropertyVarListDlg dlg(*m_inst->app, *m_inst->data);
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Platzhalter für HTML-Vorlage"));
    QTableView* view = grid(&dlg);
    const int name = columnOf(view, QStringLiteral("Kriterium"));
    const int placeholder = columnOf(view, QStringLiteral("Platzhalter"));
    // The marker column is the visible one with an empty caption.
    const int marker = columnOf(view, QString());
    // A missing column gives -1, which fails this check; it also fixes the order name,
    // placeholder, marker.
    QVERIFY(name >= 0 && placeholder > name && marker > placeholder);
    // The marker column shows only a picture, so it must be narrower than the name column.
    QVERIFY(view->horizontalHeader()->sectionSize(marker) < view->horizontalHeader()->sectionSize(name));
    // The active criteria only, ordered by name; the inactive "Lagerhinweis (intern)" is not listed.
    QStringList names;
    QStringList placeholders;
    for (int row = 0; row < view->model()->rowCount(); ++row) {
        names << view->model()->index(row, name).data().toString();
        placeholders << view->model()->index(row, placeholder).data().toString();
    }
    QCOMPARE(names,
             QStringList({"Einbauposition",
                          "Ersatzteilhersteller",
                          "Farbe",
                          "Getriebecode",
                          "Größe",
                          "Laufleistung des Teils",
                          "Motorcode",
                          "OE-Nummer",
                          "Prüfzeichen",
                          "Steuergerätecode",
                          "Zustand"}));
    // The umlaut is spelled out and "$" goes in front: "Größe" becomes "$Groesse".
    QCOMPARE(placeholders.at(names.indexOf(QStringLiteral("Größe"))), QStringLiteral("$Groesse"));
    // Blanks are dropped: "Laufleistung des Teils" becomes "$LaufleistungdesTeils".
    QCOMPARE(placeholders.at(names.indexOf(QStringLiteral("Laufleistung des Teils"))),
             QStringLiteral("$LaufleistungdesTeils"));
    // Read-only: no cell can be edited.
    QCOMPARE(view->editTriggers(), QAbstractItemView::NoEditTriggers);
    // NoEditTriggers only stops the view from starting an editor; the model's flags must also
    // refuse editing.
    QVERIFY(!(view->model()->flags(view->model()->index(0, placeholder)) & Qt::ItemIsEditable));
    dlg.reject();
}

void TestPartPropertyVarListDlg::changedNamesAreMarked_data()
{
    QTest::addColumn<QString>("criterion");
    QTest::addColumn<bool>("marked");
    // clang-format off
    QTest::newRow("Farbe unchanged")         << "Farbe"             << false;
    QTest::newRow("Motorcode unchanged")     << "Motorcode"         << false;
    // The placeholder spells the umlaut out, so it differs from the name and the row is marked.
    QTest::newRow("umlauts replaced")        << "Steuergerätecode"  << true;
    QTest::newRow("hyphen removed")          << "OE-Nummer"         << true;
    QTest::newRow("blanks removed")          << "Laufleistung des Teils" << true;
    // clang-format on
}

void TestPartPropertyVarListDlg::changedNamesAreMarked()
{
    QFETCH(QString, criterion);
    QFETCH(bool, marked);
    TPartPropertyVarListDlg dlg(*m_inst->app, *m_inst->data);
    dlg.show();
    QTableView* view = grid(&dlg);
    const int row = rowOf(view, criterion);
    QVERIFY(row >= 0);
    const QModelIndex cell = view->model()->index(row, columnOf(view, QString()));
    const QVariant picture = cell.data(Qt::DecorationRole);
    // A row counts as marked only when the decoration is a valid, non-null icon; an unmarked row
    // must have neither.
    QCOMPARE(picture.isValid() && !picture.value<QIcon>().isNull(), marked);
    QVERIFY(cell.data(Qt::DisplayRole).toString().isEmpty()); // the picture only, never the number
    dlg.reject();
}

void TestPartPropertyVarListDlg::doubleClickCopiesThePlaceholder()
{
    // The clipboard is seeded first, so a double click that copies nothing leaves "vorher" behind
    // and fails the check.
    QGuiApplication::clipboard()->setText(QStringLiteral("vorher"));
    TPartPropertyVarListDlg dlg(*m_inst->app, *m_inst->data);
    // The size keeps the "OE-Nummer" row inside the viewport; otherwise visualRect would be empty.
    dlg.resize(500, 500);
    dlg.show();
    // Mouse events reach the viewport only once the window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QTableView* view = grid(&dlg);
    const int row = rowOf(view, QStringLiteral("OE-Nummer"));
    const QRect cell = view->visualRect(view->model()->index(row, columnOf(view, QStringLiteral("Kriterium"))));
    QVERIFY(!cell.isEmpty());
    // The view takes a double click on the cell it saw pressed: a click, then the double click.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    // The hyphen is removed: "OE-Nummer" becomes "$OENummer".
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("$OENummer"));
    const QString info = dlg.findChild<QLabel*>(QStringLiteral("lblInfo"))->text();
    QVERIFY2(info.contains(QStringLiteral("$OENummer")), qPrintable(info));
    QVERIFY(dlg.isVisible()); // a double click does not close the list
    dlg.reject();
}

void TestPartPropertyVarListDlg::okAndEscapeCloseAndThePlacementIsKept()
{
    const QRect where(80, 90, 520, 380);
    ModalDriver driver;
    // The first handler places the dialog and closes it with OK, so the second opening can show
    // whether the placement was kept.
    driver.then([&](QWidget* dlg) {
        dlg->setGeometry(where);
        ModalDriver::click(dlg, "btnOk");
    });
    QRect reopened;
    driver.then([&](QWidget* dlg) {
        reopened = dlg->geometry();
        QTest::keyClick(grid(dlg), Qt::Key_Escape);
    });
    // Each call blocks in the modal dialog until a queued handler closes it.
    ShowPlaceholderList(*m_inst->app, *m_inst->data, nullptr);
    ShowPlaceholderList(*m_inst->app, *m_inst->data, nullptr);
    QCOMPARE(driver.captions(),
             QStringList({QStringLiteral("Platzhalter für HTML-Vorlage"), QStringLiteral("Platzhalter für HTML-Vorlage")}));
    QCOMPARE(reopened, where);
    QCOMPARE(driver.unexpected(), 0);
    // Neither counter of the driver may be non-zero: the two openings and the two handlers must
    // match up.
    QCOMPARE(driver.pending(), 0);
}

void TestPartPropertyVarListDlg::databaseErrorBeforeTheDialogOpens()
{
    ModalDriver driver;
    // With the database disconnected, the query behind the list fails before any window appears.
    m_inst->data->IbDb().Disconnect();
    QVERIFY_THROWS_EXCEPTION(DbError, ShowPlaceholderList(*m_inst->app, *m_inst->data, nullptr));
    // The connection is restored so the shared database works for the tests that follow.
    m_inst->data->IbDb().Connect();
    QCOMPARE(driver.unexpected(), 0); // no empty list was shown
}

QTEST_MAIN(TestPartPropertyVarListDlg)
#include "tst_part_property_var_list_dlg.moc"
