/*
 * Tests TPartRefEditDlg, the editor of a mapping from parts to categories, on an option-page
 * installation. initTestCase locates the mapping and category files and keeps the installed
 * mapping bytes. init restores those bytes, empties the recovery folder and clears the scripted
 * user interaction before each test, so saves and recovery copies never carry over. Questions
 * asked on closing, reloading or resetting are answered by answers queued on m_inst->ui. The
 * category tree is answered through ModalDriver in chooseCategory.
 */
#include "app/app_error.h"
#include "modal_driver.h"
#include "option_page_installation.h"
#include "options/ebay_cat_dlg.h"
#include "options/part_ref_edit_dlg.h"
#include "options/part_ref_recovery.h"
#include "test_files.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QSplitter>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <memory>

class TestPartRefEditDlg : public QObject
{
    Q_OBJECT

    std::unique_ptr<OptionPageInstallation> m_inst;
    // Mapping and category file paths found under the system folder; several tests write to the
    // mapping file.
    PartRefFiles m_files;
    // Bytes of the mapping file as installed; init writes them back, and tests compare against
    // them to see whether a save happened.
    QByteArray m_installedMapping;

    static QTableView* grid(QWidget* dlg, const char* name) { return dlg->findChild<QTableView*>(QLatin1String(name)); }
    static QAction* action(QWidget* dlg, const char* name) { return dlg->findChild<QAction*>(QLatin1String(name)); }

    // Opens both files in a fresh dialog. The caller owns the result, and destroying it without
    // reject() stands in for a stopped program.
    std::unique_ptr<TPartRefEditDlg> open()
    {
        auto dlg = std::make_unique<TPartRefEditDlg>(*m_inst->context);
        dlg->Open(m_files.mappingFile, m_files.categoryFile);
        return dlg; // not shown: the category choice is then the only modal window the tests answer
    }

    /** Chooses the category id for the current part through the category tree, as F4 does. */
    static void chooseCategory(TPartRefEditDlg& dlg, const QString& id)
    {
        ModalDriver driver;
        // Handles the one modal window ChooseCategory opens: it must be a TEbayCatDlg, StartAt
        // must find id, and OK takes the choice.
        driver.then([id](QWidget* tree) {
            auto* choice = qobject_cast<TEbayCatDlg*>(tree);
            QVERIFY(choice != nullptr);
            QVERIFY(choice->StartAt(id));
            choice->findChild<QToolButton*>(QStringLiteral("btnOk"))->click();
        });
        // Blocks until the handler has pressed OK in the category tree.
        dlg.ChooseCategory();
        QCOMPARE(driver.pending(), 0);
        QCOMPARE(driver.unexpected(), 0);
    }

private slots:
    void initTestCase()
    {
        OPEN_OPTION_PAGE_INSTALLATION(m_inst);
        m_files = FindPartRefFiles(m_inst->app->SysFolder(), QStringLiteral("EBay"));
        // Every test needs both files; without them nothing is worth running.
        QVERIFY(m_files.Usable());
        m_installedMapping = readFile(m_files.mappingFile);
    }

    void init()
    {
        QVERIFY(writeFile(m_files.mappingFile, m_installedMapping));
        // Recovery copies left by a test would otherwise raise a restore question at the next
        // opening.
        QVERIFY(QDir(m_inst->app->RecoveryFolder()).removeRecursively());
        // Drops queued answers and recorded questions and messages from the previous test.
        m_inst->ui.clear();
    }

    void cleanup() { QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty()); }

    void opensOnTheFirstSubGroup()
    {
        auto dlg = open();
        QCOMPARE(dlg->windowTitle(), QStringLiteral("EBay-Kategorien"));
        // Row counts come from the installed sample files.
        QCOMPARE(grid(dlg.get(), "grdMainGroups")->model()->rowCount(), 10);
        QCOMPARE(grid(dlg.get(), "grdSubGroups")->model()->rowCount(), 4);
        QTableView* parts = grid(dlg.get(), "grdParts");
        QCOMPARE(parts->model()->rowCount(), 3); // sub-group "Einspritzanlage"
        QVERIFY(!dlg->findChild<QSplitter*>(QStringLiteral("pnlLeft"))->isHidden());
        const int subGroupText = dlg->Editor().Parts().FieldByName(QStringLiteral("UGRPTEXT")).Index();
        // While one sub-group is shown, its text would repeat on every row, so the column stays
        // hidden.
        QVERIFY(parts->isColumnHidden(subGroupText));

        // Another sub-group shows its parts.
        QTableView* subGroups = grid(dlg.get(), "grdSubGroups");
        // Row 3 is the fourth sub-group, whose id is "104" and which holds one part.
        subGroups->setCurrentIndex(subGroups->model()->index(3, 1));
        QCOMPARE(dlg->Editor().CurrentSubGroup(), QStringLiteral("104"));
        QCOMPARE(parts->model()->rowCount(), 1);
        dlg->reject();
        // Nothing was changed, so closing asks nothing.
        QVERIFY(m_inst->ui.questions().isEmpty());
    }

    void errorViewAndCategoryChoice()
    {
        auto dlg = open();
        // The error view lists parts from every group, so the group panel is hidden and the
        // sub-group text column is shown.
        action(dlg.get(), "ItemViewErrors")->trigger();
        QVERIFY(dlg->findChild<QSplitter*>(QStringLiteral("pnlLeft"))->isHidden());
        QTableView* parts = grid(dlg.get(), "grdParts");
        const int subGroupText = dlg->Editor().Parts().FieldByName(QStringLiteral("UGRPTEXT")).Index();
        QVERIFY(!parts->isColumnHidden(subGroupText));
        QCOMPARE(parts->model()->rowCount(), 2); // the sample leaves two parts unmapped

        const int category = dlg->Editor().Parts().FieldByName(QStringLiteral("DESTCODE")).Index();
        parts->setCurrentIndex(parts->model()->index(0, category));
        // Once it has a valid category, the first part no longer belongs to the error view, which
        // drops from two rows to one.
        chooseCategory(*dlg, QStringLiteral("34510"));
        QCOMPARE(parts->model()->rowCount(), 1);
        QVERIFY(dlg->Editor().Modified());

        // The closing question about the changed file is answered No, so the file must stay byte
        // for byte as installed.
        m_inst->ui.queueAnswer(DialogResult::No);
        dlg->reject();
        QCOMPARE(m_inst->ui.questions(), QStringList{m_inst->msg("msgMapFileChanged")});
        QCOMPARE(readFile(m_files.mappingFile), m_installedMapping);
        QVERIFY(!dlg->Saved());
    }

    void closingSavesWhenTheUserSaysYes()
    {
        auto dlg = open();
        action(dlg.get(), "ItemViewErrors")->trigger();
        QTableView* parts = grid(dlg.get(), "grdParts");
        const int category = dlg->Editor().Parts().FieldByName(QStringLiteral("DESTCODE")).Index();
        // Typed into the cell: the grid posts it through the table's rules.
        QVERIFY(parts->model()->setData(parts->model()->index(0, category), QStringLiteral("34510")));
        QCOMPARE(parts->model()->rowCount(), 1);

        m_inst->ui.queueAnswer(DialogResult::Yes);
        dlg->reject();
        QVERIFY(dlg->Saved());
        // The saved line carries the category between tabs and ends in CR LF.
        QVERIFY(readFile(m_files.mappingFile).contains("\t34510\t\r\n"));
        QCOMPARE(m_inst->ui.messages().size(), 1); // the saved message
    }

    void enterMovesToTheNextCell()
    {
        auto dlg = open();
        // Key events and cell editors need a shown, exposed window.
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
        QTableView* parts = grid(dlg.get(), "grdParts");
        QAbstractItemModel* model = parts->model();
        const TMemTable& table = dlg->Editor().Parts();
        auto column = [&table](const char* name) { return table.FieldByName(QLatin1String(name)).Index(); };
        // Opens the editor on the current cell, replaces its whole text and commits it with
        // Return.
        auto typeIntoCategoryCell = [parts](const QString& id) {
            parts->edit(parts->currentIndex());
            auto* edit = qobject_cast<QLineEdit*>(parts->indexWidget(parts->currentIndex()));
            QVERIFY(edit != nullptr);
            edit->selectAll();
            QTest::keyClicks(edit, id);
            QTest::keyClick(edit, Qt::Key_Return);
        };
        parts->setFocus();
        parts->setCurrentIndex(model->index(0, column("PART_TEXT")));
        // Return does not open an editor here: it moves the cursor from PART_TEXT to DESTCODE.
        QTest::keyClick(parts, Qt::Key_Return);
        QCOMPARE(parts->currentIndex(), model->index(0, column("DESTCODE")));

        // What was typed is taken, and the cursor moves on.
        typeIntoCategoryCell(QStringLiteral("34510"));
        QCOMPARE(table.CellText(0, column("DESTCODE")), QStringLiteral("34510"));
        QCOMPARE(parts->currentIndex(), model->index(0, column("PATH")));
        // From a row's last cell to the next row's first, the state picture.
        QTest::keyClick(parts, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(parts->currentIndex(), model->index(1, column("ERROR")));

        // In the view "Fehler" a part with a valid category leaves; the next part takes its row.
        action(dlg.get(), "ItemViewErrors")->trigger();
        const int unmapped = model->rowCount();
        QVERIFY(unmapped >= 2);
        // The part code of row 1 is read before the edit, because row 0 leaves the error view and
        // row 1 moves up.
        const QString following = table.CellText(1, column("PART_CODE"));
        parts->setCurrentIndex(model->index(0, column("DESTCODE")));
        typeIntoCategoryCell(QStringLiteral("34510"));
        QCOMPARE(model->rowCount(), unmapped - 1);
        // The cursor stays on row 0, now the following part, at its first cell.
        QCOMPARE(parts->currentIndex(), model->index(0, column("ERROR")));
        QCOMPARE(table.CellText(0, column("PART_CODE")), following);

        // No discards the edits, so the mapping file stays as installed.
        m_inst->ui.queueAnswer(DialogResult::No);
        dlg->reject();
    }

    void reloadAndResetAskBeforeChangesAreLost()
    {
        auto dlg = open();
        QTableView* parts = grid(dlg.get(), "grdParts");
        const int category = dlg->Editor().Parts().FieldByName(QStringLiteral("DESTCODE")).Index();
        const QModelIndex cell = parts->model()->index(0, category);
        const QString mapped = cell.data().toString();
        QVERIFY(!mapped.isEmpty());
        // Clearing a mapped category makes the editor modified, so reloading must ask.
        QVERIFY(parts->model()->setData(cell, QString()));

        // "Neu laden" with unsaved changes: No keeps them, Yes reads the file again.
        m_inst->ui.queueAnswer(DialogResult::No);
        action(dlg.get(), "ItemReload")->trigger();
        QCOMPARE(m_inst->ui.questions(), QStringList{m_inst->msg("msgMapFileReload")});
        QVERIFY(dlg->Editor().Modified());
        m_inst->ui.queueAnswer(DialogResult::Yes);
        action(dlg.get(), "ItemReload")->trigger();
        QVERIFY(!dlg->Editor().Modified());
        QCOMPARE(parts->model()->index(0, category).data().toString(), mapped);

        // "Zurücksetzen" writes the file: it always asks, and No leaves the file as it is.
        const QString reference = QDir::toNativeSeparators(dlg->Editor().ReferenceFile());
        // Clears the reload questions so that only the reset question is recorded.
        m_inst->ui.clear();
        m_inst->ui.queueAnswer(DialogResult::No);
        action(dlg.get(), "ItemReset")->trigger();
        QCOMPARE(m_inst->ui.questions(), QStringList{m_inst->app->MessageWithValue("msgMapFileReset", reference)});
        QCOMPARE(readFile(m_files.mappingFile), m_installedMapping);
        m_inst->ui.queueAnswer(DialogResult::Yes);
        action(dlg.get(), "ItemReset")->trigger();
        // Yes makes the reset write the file, which now differs from the installed bytes.
        QVERIFY(readFile(m_files.mappingFile) != m_installedMapping);
        QVERIFY(dlg->Saved());
        dlg->reject();
    }

    void leftPanelWidthIsKept()
    {
        {
            // The inner scope destroys the first dialog, after reject() has stored the splitter
            // sizes, before the second one opens.
            auto dlg = open();
            dlg->show();
            dlg->findChild<QSplitter*>(QStringLiteral("splitterParts"))->setSizes({250, 400});
            dlg->reject();
        }
        auto dlg = open();
        dlg->show();
        // The left pane comes back at the 250 pixels set before closing.
        QCOMPARE(dlg->findChild<QSplitter*>(QStringLiteral("splitterParts"))->sizes().first(), 250);
        dlg->reject();
    }

    void unsavedChangesComeBackAfterAStop_data()
    {
        QTest::addColumn<DialogResult>("saveAnswer"); // to the question whether to save when closing at last
        QTest::newRow("closed without saving") << DialogResult::No;
        QTest::newRow("closed and saved") << DialogResult::Yes;
    }

    void unsavedChangesComeBackAfterAStop()
    {
        QFETCH(DialogResult, saveAnswer);
        // Names the recovery copy made for this mapping file, so the test can watch it appear and
        // vanish.
        const RecoveryCopy copy(
            m_inst->app->RecoveryFolder(), PartRefRecovery::CopyName(m_files.mappingFile), PartRefRecovery::kExtension);
        auto dlg = open();
        QVERIFY(dlg->Recovery() != nullptr);
        // Zero delays let the copy be written soon after the edit instead of after the normal
        // wait.
        dlg->Recovery()->Schedule().SetDelays(0, 0);
        action(dlg.get(), "ItemViewErrors")->trigger();
        QTableView* parts = grid(dlg.get(), "grdParts");
        const TMemTable& table = dlg->Editor().Parts();
        const QString code = table.CellText(0, table.FieldByName(QStringLiteral("PART_CODE")).Index());
        const int category = table.FieldByName(QStringLiteral("DESTCODE")).Index();
        QVERIFY(parts->model()->setData(parts->model()->index(0, category), QStringLiteral("34510")));
        // Waits until the copy has been written, since writing it is scheduled rather than done at
        // once.
        QTRY_VERIFY(copy.Exists());
        dlg.reset(); // the program is stopped: the window goes without closing

        // Restore answers the question the next opening asks about the copy left behind.
        m_inst->ui.queueRecoveryAnswer(RecoveryAnswer::Restore);
        dlg = open();
        QCOMPARE(m_inst->ui.recoveryQuestions().size(), 1);
        QVERIFY(dlg->Editor().Modified());
        // Only the one edited assignment comes back, with the category typed before the stop.
        QCOMPARE(dlg->Editor().ChangedAssignments(), (QList<PartAssignment>{{code, QStringLiteral("34510")}}));
        action(dlg.get(), "ItemViewErrors")->trigger();
        QCOMPARE(grid(dlg.get(), "grdParts")->model()->rowCount(), 1); // the restored part has its category
        // Restoring brings the change back into the editor without writing the mapping file.
        QCOMPARE(readFile(m_files.mappingFile), m_installedMapping);

        // Closed normally, whatever the answer: the user decided, and the copy goes.
        m_inst->ui.queueAnswer(saveAnswer);
        dlg->reject();
        // A normal close removes the copy whether the user saved or not.
        QVERIFY(!copy.Exists());
        // The line with the part code and category appears only when the closing question was
        // answered Yes.
        QCOMPARE(readFile(m_files.mappingFile).contains(QByteArray(code.toLatin1() + "\t34510\t")),
                 saveAnswer == DialogResult::Yes);
        m_inst->ui.clear();
        dlg = open();
        // The copy is gone, so the next opening shows no question or message.
        QVERIFY(m_inst->ui.shown().isEmpty());
        dlg->reject();
    }

    void missingCategoryFileEndsTheOpening()
    {
        // The category file path gets a ".fehlt" suffix; opening must fail with AppError instead
        // of showing an editor.
        QVERIFY_THROWS_EXCEPTION(
            AppError,
            EditPartRefMapping(*m_inst->context, m_files.mappingFile, m_files.categoryFile + QStringLiteral(".fehlt")));
    }
};

QTEST_MAIN(TestPartRefEditDlg)
#include "tst_part_ref_edit_dlg.moc"
