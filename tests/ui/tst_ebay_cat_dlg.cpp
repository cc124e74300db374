/*
 * Tests the category tree model and the category picker dialog on a small tab-separated category
 * file. initTestCase writes the file into a temporary folder and loads it once into m_tree, which
 * every model and dialog below uses. The tests check the model's shape, including a parent loop
 * shown at the top level, the dialog's actions, and StartAt opening the branch of a category. They
 * also check that Enter accepts any category while a double click accepts only a leaf, how
 * type-ahead search finds names, and that SelectEbayCategory changes the id only when the dialog
 * is accepted.
 */
#include "modal_driver.h"
#include "options/category_tree.h"
#include "options/ebay_cat_dlg.h"
#include "test_files.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

namespace {

// Motor with two branches (one two levels deep), Bremsen as a leaf, and a
// loop whose members stand at the top level.
const QByteArray kCategories = "CategoryId\tParentId\tDescr\tPATH\r\n"
                               "100\t-1\tMotor\tP\r\n"
                               "110\t100\tZylinderkopf\tP\r\n"
                               "111\t110\tVentile\tP\r\n"
                               "120\t100\tTurbolader\tP\r\n"
                               "200\t-1\tBremsen\tP\r\n"
                               "L1\tL2\tSchleife eins\tP\r\n"
                               "L2\tL1\tSchleife zwei\tP\r\n";

} // namespace

class TestEbayCatDlg : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    TCategoryTree m_tree;

    // Finds the dialog's category view by its object name, so the same helper works on a dialog
    // handed over by ModalDriver.
    static QTreeView* tree(QWidget* dlg) { return dlg->findChild<QTreeView*>(QStringLiteral("tlCategories")); }

    /** What a double click on a row tells the window (Qt's view turns the mouse events into this signal). */
    static void doubleClick(QTreeView* view, const QModelIndex& index) { emit view->doubleClicked(index); }

private slots:
    void initTestCase()
    {
        // The file lives in m_dir, which QTemporaryDir removes when the test object is destroyed.
        const QString file = m_dir.filePath(QStringLiteral("category.dat"));
        QVERIFY(writeFile(file, kCategories));
        m_tree.LoadFromFile(file);
    }

    void cleanup() { QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty()); }

    void modelShowsTheTreeWithLoopsAtTheTop()
    {
        TCategoryTreeModel model(m_tree);
        // The tester checks the model's consistency while the test runs and reports any breach as
        // a QtTest failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // There are four top rows: Motor, Bremsen and both loop members, because neither L1 nor L2
        // reaches a root with parent -1. Row 3 is therefore "Schleife zwei".
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Bezeichnung"));
        const QModelIndex motor = model.index(0, 0);
        QCOMPARE(model.data(motor).toString(), QStringLiteral("Motor"));
        QCOMPARE(model.rowCount(motor), 2);
        // Ventile is the first child of Zylinderkopf, which is the first child of Motor. Two
        // parent() steps lead back to Motor.
        const QModelIndex valves = model.index(0, 0, model.index(0, 0, motor));
        QCOMPARE(model.data(valves).toString(), QStringLiteral("Ventile"));
        QCOMPARE(model.parent(model.parent(valves)), motor);
        QCOMPARE(model.data(model.index(3, 0)).toString(), QStringLiteral("Schleife zwei"));
    }

    void startsAtTheCategoryWithItsBranchOpen()
    {
        TEbayCatDlg dlg(m_tree);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Ebay-Kategorien"));
        auto* ok = dlg.findChild<QAction*>(QStringLiteral("ItemOk"));
        QCOMPARE(ok->text(), QStringLiteral("Ü&bernehmen"));
        QCOMPARE(ok->toolTip(), QStringLiteral("Kategorie übernehmen"));
        QCOMPARE(ok->shortcut(), QKeySequence(QStringLiteral("Ctrl+B")));
        auto* cancel = dlg.findChild<QAction*>(QStringLiteral("ItemCancel"));
        QCOMPARE(cancel->text(), QStringLiteral("&Abbrechen"));
        QCOMPARE(cancel->toolTip(), QStringLiteral("Dialog ohne auswahl schließen"));
        QCOMPARE(dlg.findChild<QToolButton*>(QStringLiteral("btnOk"))->defaultAction(), ok);

        // StartAt("111") selects Ventile and expands both Zylinderkopf and Motor above it. An
        // unknown id returns false and leaves the current category as it was.
        QVERIFY(dlg.StartAt(QStringLiteral("111")));
        QCOMPARE(dlg.CurrentCategoryId(), QStringLiteral("111"));
        QTreeView* view = tree(&dlg);
        QVERIFY(view->isExpanded(view->currentIndex().parent()));
        QVERIFY(view->isExpanded(view->currentIndex().parent().parent()));
        QVERIFY(!dlg.StartAt(QStringLiteral("999")));
        QCOMPARE(dlg.CurrentCategoryId(), QStringLiteral("111"));
    }

    void enterTakesACategoryWithSubCategories()
    {
        TEbayCatDlg dlg(m_tree);
        dlg.show();
        QVERIFY(dlg.StartAt(QStringLiteral("100")));
        // Return on Motor, which has sub-categories, accepts the dialog, unlike a double click.
        QTest::keyClick(tree(&dlg), Qt::Key_Return);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.CurrentCategoryId(), QStringLiteral("100"));
    }

    void doubleClickTakesOnlyALeaf()
    {
        TEbayCatDlg dlg(m_tree);
        dlg.show();
        QTreeView* view = tree(&dlg);
        QVERIFY(dlg.StartAt(QStringLiteral("120")));
        const QModelIndex motor = view->currentIndex().parent();
        // Motor, the parent of Turbolader, has children, so the double click leaves the dialog
        // open and its result Rejected. The leaf Bremsen is then accepted.
        doubleClick(view, motor);
        QVERIFY2(dlg.isVisible(), "a category with sub-categories is not taken by a double click");
        QCOMPARE(dlg.result(), int(QDialog::Rejected));

        QVERIFY(dlg.StartAt(QStringLiteral("200")));
        doubleClick(view, view->currentIndex());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.CurrentCategoryId(), QStringLiteral("200"));
    }

    void typingFindsACategoryByName()
    {
        TEbayCatDlg dlg(m_tree);
        dlg.show();
        QTreeView* view = tree(&dlg);
        // "Br" matches Bremsen. Waiting longer than the keyboard input interval makes the next
        // keys start a new search instead of extending this one.
        QTest::keyClicks(view, QStringLiteral("Br"));
        QCOMPARE(dlg.CurrentCategoryId(), QStringLiteral("200"));

        // Also inside closed branches, which open; letter case does not matter.
        QTest::qWait(QApplication::keyboardInputInterval() + 100);
        QTest::keyClicks(view, QStringLiteral("vent"));
        QCOMPARE(dlg.CurrentCategoryId(), QStringLiteral("111"));
        QVERIFY(view->isExpanded(view->currentIndex().parent()));

        // After a pause a new start is looked for after the focused category, round to the top.
        QTest::qWait(QApplication::keyboardInputInterval() + 100);
        // After the pause, "M" starts searching after Ventile and wraps round to Motor at the top.
        QTest::keyClicks(view, QStringLiteral("M"));
        QCOMPARE(dlg.CurrentCategoryId(), QStringLiteral("100"));
        // A start no category has leaves the focus where it is.
        QTest::keyClicks(view, QStringLiteral("xyz"));
        QCOMPARE(dlg.CurrentCategoryId(), QStringLiteral("100"));
    }

    void selectReturnsTheChoiceOnlyWhenAccepted()
    {
        // ModalDriver runs each callback on the dialog once it is shown. Escape rejects it, so
        // SelectEbayCategory returns false and id keeps 111.
        QString id = QStringLiteral("111");
        ModalDriver driver;
        driver.then([](QWidget* dlg) { QTest::keyClick(dlg, Qt::Key_Escape); });
        QVERIFY(!SelectEbayCategory(m_tree, id));
        QCOMPARE(id, QStringLiteral("111"));

        driver.then([](QWidget* dlg) {
            QTreeView* view = tree(dlg);
            view->setCurrentIndex(view->currentIndex().parent()); // from Ventile up to Zylinderkopf
            dlg->findChild<QToolButton*>(QStringLiteral("btnOk"))->click();
        });
        // The dialog opens at Ventile (111), the callback moves to its parent, and the OK button
        // accepts, so id becomes 110.
        QVERIFY(SelectEbayCategory(m_tree, id));
        QCOMPARE(id, QStringLiteral("110"));
        QCOMPARE(driver.unexpected(), 0);
    }
};

QTEST_MAIN(TestEbayCatDlg)
#include "tst_ebay_cat_dlg.moc"
