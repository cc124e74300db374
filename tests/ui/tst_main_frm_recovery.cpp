/*
 * Tests that an export list edited in the main window is mirrored to a recovery copy in the
 * installation's recovery folder and offered back after the window is destroyed without closing.
 * windowWithAList fills the list with 12 rows, edits one price and waits until the copy's written
 * change count matches the table's. crashWithAList then destroys that window and clears the
 * scripted interaction's record. Each test queues its answers, creates a new window and checks the
 * restored table, title, status panel and files left in the folder. init gives every test a fresh
 * Installation, and cleanup waits until no top-level widget remains.
 */
#include "app/app_mod.h"
#include "app/format.h"
#include "db/data_mod.h"
#include "main_frm_installation.h"
#include "scripted_user_interaction.h"
#include "search/export_list_recovery.h"
#include "search/main_frm.h"
#include "search/search_tables.h"
#include "test_files.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>

#include <memory>

namespace {

// Walks the table from First to Eof, so its cursor ends past the last row. A repeated LAGER_NR
// keeps only the last row's VKPREIS, because QMap::insert replaces the value.
QMap<int, double> pricesByStockNo(TMemTable& table)
{
    QMap<int, double> prices;
    const Field& no = table.FieldByName(QStringLiteral("LAGER_NR"));
    const Field& price = table.FieldByName(QStringLiteral("VKPREIS"));
    for (table.First(); !table.Eof(); table.Next()) {
        prices.insert(no.AsInteger(), price.AsFloat());
    }
    return prices;
}

} // namespace

class TestMainFrmRecovery : public QObject
{
    Q_OBJECT

private slots:
    // An empty result from FixtureDb::make fails the whole run before any test starts.
    void initTestCase() { QVERIFY(!FixtureDb::make(QStringLiteral("current")).isEmpty()); }

    void init()
    {
        m_inst = std::make_unique<Installation>();
        // Every window in these tests needs the data module created first.
        QVERIFY(m_inst->data->DataModuleCreate());
    }

    void cleanup()
    {
        m_inst.reset();
        // Polls while processing events, since deferred deletions only finish once the event loop
        // runs.
        QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    // A list collected and edited, never or once saved, then the program
    // killed: the next start offers it, and Restore brings it back as unsaved
    // changes, without the part sold meanwhile.
    void restoredListComesBackUnsavedAndChecked_data()
    {
        QTest::addColumn<bool>("savedOnce");
        QTest::newRow("never saved") << false;
        QTest::newRow("belongs to a list file") << true;
    }

    void restoredListComesBackUnsavedAndChecked()
    {
        QFETCH(bool, savedOnce);
        const QString file = m_inst->dir.filePath(QStringLiteral("liste.dat"));
        // savedOnce decides whether the list is saved to liste.dat before the price edit; the
        // returned map holds the 12 rows as they stood before the crash.
        QMap<int, double> prices = crashWithAList(savedOnce ? file : QString());
        // firstKey is the smallest LAGER_NR in the list; setting its anzahl to 0 is what the
        // restore has to drop.
        const int sold = prices.firstKey();
        QVERIFY(m_inst->changeDatabase(QStringLiteral("update lager set anzahl = 0 where lager_nr = %1").arg(sold)));

        // Queued before the window exists, because the recovery question comes during the window's
        // start.
        m_inst->ui.queueRecoveryAnswer(RecoveryAnswer::Restore);
        auto frm = m_inst->window();
        QTRY_COMPARE(m_inst->ui.recoveryQuestions().size(), 1);
        const QString question = m_inst->ui.recoveryQuestions().first();
        // The expected start is the message formatted with 12 rows and empty remaining arguments,
        // cut at ", zuletzt", so the part that varies is not compared.
        QVERIFY2(question.startsWith(FormatText(m_inst->msg("msgRecoverList"),
                                                QVariantList{QStringLiteral("12"), QString(), QString()})
                                         .section(QStringLiteral(", zuletzt"), 0, 0)),
                 qPrintable(question));
        QVERIFY2(question.contains(savedOnce ? QDir::toNativeSeparators(file) : m_inst->msg("msgRecoverListNoFile")),
                 qPrintable(question));

        // With the sold row removed, 11 of the 12 prices remain to match the restored table.
        prices.remove(sold);
        QCOMPARE(pricesByStockNo(frm->tblExport()), prices);
        QCOMPARE(frm->CurrentTab(), MainTab::Export);
        QVERIFY(frm->ExportListUnsaved());
        QCOMPARE(frm->windowTitle(),
                 savedOnce ? QStringLiteral("liste.dat* - Holvine Portelo")
                           : QStringLiteral("Neue Exportliste* - Holvine Portelo"));
        QCOMPARE(frm->findChild<QLabel*>(QStringLiteral("StatusPanel0"))->text(),
                 FormatText(m_inst->msg("msgListPartsRemoved"), QStringLiteral("1")));
        QVERIFY(m_inst->ui.messages().isEmpty());
        // From now on the copy follows the restored list.
        frm->ListRecovery()->Schedule().SetDelays(0, 0);
        frm->ListRecovery()->Update();
        // Waits until the copy's last written change equals the table's ChangeCount, so rowsInCopy
        // reads the rewritten copy: 12 minus the sold one gives 11.
        QTRY_COMPARE(frm->ListRecovery()->WriteFigures().writtenChange, frm->tblExport().ChangeCount());
        QCOMPARE(rowsInCopy(), 11);
    }

    void discardedCopyIsDeleted()
    {
        crashWithAList(QString());
        m_inst->ui.queueRecoveryAnswer(RecoveryAnswer::Discard);
        auto frm = m_inst->window();
        QTRY_COMPARE(m_inst->ui.recoveryQuestions().size(), 1);
        QCOMPARE(frm->tblExport().RecordCount(), 0);
        QVERIFY(!frm->ExportListUnsaved());
        // Discard removes every file the recoveryFiles patterns match.
        QVERIFY(recoveryFiles().isEmpty());
    }

    // A copy cut off (a power cut before the disk had it) or one whose list
    // breaks off inside a row is never loaded half: it is put aside and named.
    void unreadableCopyIsKeptAsideAndNamed_data()
    {
        QTest::addColumn<bool>("matchingIndex");
        QTest::newRow("cut off behind the index's back") << false;
        QTest::newRow("list broken off inside a row") << true;
    }

    void unreadableCopyIsKeptAsideAndNamed()
    {
        QFETCH(bool, matchingIndex);
        crashWithAList(QString());
        // Uses the same folder, name and extension as the window's recovery, so Find reaches the
        // copy the crash left.
        RecoveryCopy copy(m_inst->app->RecoveryFolder(), ExportListRecovery::kCopyName, QStringLiteral("dat"));
        const RecoveryCopy::Found found = copy.Find();
        const QByteArray whole = readFile(found.dataFile);
        // Dropping the last 40 bytes leaves a file that ends inside the list data.
        const QByteArray cut = whole.left(whole.size() - 40);
        // With matchingIndex, Write stores the shortened bytes together with found.info, so the
        // index agrees with the data. Otherwise only the data file is overwritten, and the index
        // still describes the longer file.
        if (matchingIndex) {
            // Written as a whole copy, so only reading the list finds the damage.
            copy.Write([&cut](QIODevice& device) { device.write(cut); }, found.info);
        } else {
            QVERIFY(writeFile(found.dataFile, cut));
        }

        auto frm = m_inst->window();
        QTRY_COMPARE(m_inst->ui.messages().size(), 1);
        // Only the case with a matching index gets as far as the recovery question; the other is
        // caught before anything is offered.
        QCOMPARE(m_inst->ui.recoveryQuestions().size(), matchingIndex ? 1 : 0);
        QCOMPARE(frm->tblExport().RecordCount(), 0);
        // The unreadable copy is kept under an Exportliste-unlesbar-*.dat name. Exactly one such
        // file must exist, hold the shortened bytes and be named in the single message.
        const QStringList kept = QDir(m_inst->app->RecoveryFolder())
                                     .entryList({QStringLiteral("Exportliste-unlesbar-*.dat")}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(readFile(m_inst->app->RecoveryFolder() + kept.first()), cut);
        QVERIFY2(m_inst->ui.messages().first().contains(kept.first()), qPrintable(m_inst->ui.messages().first()));
        // The kept file matches neither recovery pattern, so an empty result means nothing is left
        // to offer at the next start.
        QVERIFY(recoveryFiles().isEmpty());
    }

    // Closed by the user, whatever the answer: nothing is left to offer.
    void normalEndLeavesNoCopy_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("Verwerfen") << int(SaveChangesAnswer::Discard);
        QTest::newRow("Speichern") << int(SaveChangesAnswer::Save);
    }

    void normalEndLeavesNoCopy()
    {
        // The QTest column is an int; it is cast back to SaveChangesAnswer when queued.
        QFETCH(int, answer);
        auto frm = windowWithAList();
        QVERIFY(!recoveryFiles().isEmpty());
        m_inst->ui.queueSaveAnswer(static_cast<SaveChangesAnswer>(answer));
        // The file choice is consumed when Save asks where to write the never-saved list; with
        // Discard it stays unused.
        m_inst->ui.queueChoice(m_inst->dir.filePath(QStringLiteral("liste.dat")));
        frm->Action(MainCommand::itemClose)->trigger();
        QVERIFY(!frm->isVisible());
        QVERIFY(recoveryFiles().isEmpty());
    }

    void secondWindowOfTheInstallationLeavesTheCopyAlone()
    {
        auto first = windowWithAList();
        // The second window shares app, data module and scripted interaction with the first; a
        // null ListRecovery shows that only the first window owns the copy.
        TMainFrm second(*m_inst->app, *m_inst->data, m_inst->ui);
        QVERIFY(second.ListRecovery() == nullptr);
        // Gives the second window time to ask at its start, if it were going to.
        QTest::qWait(20);
        QVERIFY(m_inst->ui.recoveryQuestions().isEmpty());
        QCOMPARE(rowsInCopy(), 12);
    }

private:
    /** A window whose export list holds 12 parts, one price edited, and a copy of it on disk. */
    std::unique_ptr<TMainFrm> windowWithAList(const QString& listFile = QString())
    {
        auto frm = m_inst->window();
        // Lets the start's recovery check run while the folder is still empty, before any rows are
        // loaded.
        QTest::qWait(0); // the start's offer, with nothing to offer
        TMemTable& list = frm->tblExport();
        m_inst->data->LoadQueryIntoTable(QStringLiteral("select first 12 * from portelo('')"), list);
        if (!listFile.isEmpty()) {
            frm->SetCurrentTab(MainTab::Export);
            m_inst->ui.queueChoice(listFile);
            // Saving before the edit ties the list to the file; the price edit below then makes it
            // unsaved again.
            frm->Action(MainCommand::ItemFileSave)->trigger();
        }
        // SetRecNo counts from 1, so the price of the fourth row is edited.
        list.SetRecNo(4);
        list.Edit();
        list.FieldByName(QStringLiteral("VKPREIS")).SetAsFloat(12.34);
        list.Post();
        // Zero delays make Update write the copy without waiting for the schedule.
        frm->ListRecovery()->Schedule().SetDelays(0, 0);
        frm->ListRecovery()->Update();
        // QTRY_COMPARE returns on failure, which is not allowed in a method returning a value; the
        // void lambda gives it a place to return from.
        [&] { QTRY_COMPARE(frm->ListRecovery()->WriteFigures().writtenChange, list.ChangeCount()); }();
        return frm;
    }

    /** As windowWithAList, then the program is killed: the window goes without closing. */
    QMap<int, double> crashWithAList(const QString& listFile)
    {
        auto frm = windowWithAList(listFile);
        const QMap<int, double> prices = pricesByStockNo(frm->tblExport());
        // Destroying the window does not run its close command, so the copy stays as after a kill.
        // ui.clear drops the recorded questions, so tests count only those from the next start.
        frm.reset();
        m_inst->ui.clear();
        return prices;
    }

    int rowsInCopy()
    {
        TMemTable list;
        // The fields are defined with the data module's features before the binary copy can be
        // loaded into them.
        DefineExportList(list, m_inst->data->Features());
        RecoveryCopy copy(m_inst->app->RecoveryFolder(), ExportListRecovery::kCopyName, QStringLiteral("dat"));
        list.LoadFromBinaryFile(copy.Find().dataFile);
        return list.RecordCount();
    }

    // Matches the copy files and the index file; a kept unreadable copy has another name and is
    // not counted.
    QStringList recoveryFiles() const
    {
        return QDir(m_inst->app->RecoveryFolder())
            .entryList({QStringLiteral("Exportliste-?.dat"), QStringLiteral("Exportliste.json")}, QDir::Files);
    }

    std::unique_ptr<Installation> m_inst;
};

QTEST_MAIN(TestMainFrmRecovery)
#include "tst_main_frm_recovery.moc"
