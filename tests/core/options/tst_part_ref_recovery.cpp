/*
 * Tests the crash-recovery copy that the part ref editor keeps of unsaved part-to-category
 * assignments. Before each test the recovery folder is emptied, the installed mapping is restored,
 * and the editor is opened with its recovery started. kill() destroys both objects without closing
 * anything, the way a crash would. Tests make changes with setCategory and push them to disk with
 * Flush or by destroying the recovery. They then read the copy through RecoveryCopy, or reopen
 * with a queued scripted answer to check the question asked and what is restored or removed.
 * Damaged copies, copies claimed by another holder and failed writes are covered as well.
 */
#include "app/app_mod.h"
#include "app/format.h"
#include "app/progress_sink.h"
#include "db/data_mod.h"
#include "fixture_db.h"
#include "options/part_ref_editor.h"
#include "options/part_ref_recovery.h"
#include "test_files.h"
#include "test_installation.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>

namespace {

// 10101 is listed in the installed eBay mapping; 39901 is not.
const QString kListed = QStringLiteral("10101");
const QString kUnlisted = QStringLiteral("39901");
const QString kCategory = QStringLiteral("34510");

// Chooses how the damaged-copy test breaks the copy. The first two alter files of a copy the
// recovery itself wrote, while BadContent writes a fresh copy whose text the test supplies.
enum class Damage
{
    CutData,   // the data file lost its end after the index was written
    BadIndex,  // the index is no index
    BadContent // a whole copy whose text is no list of assignments
};

} // namespace

class TestPartRefRecovery : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestInstallation> m_inst;
    // Paths of the mapping and category files found in the installation's system folder;
    // m_installedMapping holds the mapping's bytes as installed, written back in init so saved
    // changes from one test do not leak into the next.
    PartRefFiles m_files;
    QByteArray m_installedMapping;
    std::unique_ptr<TPartRefEditor> m_editor;
    std::unique_ptr<PartRefRecovery> m_recovery;
    // Passed to Save, Reset and LoadMapping, which all take a progress sink.
    NoProgress m_noProgress;

    /** The editor opened on the eBay mapping, with its recovery started: whether it took the copy. */
    bool open()
    {
        // Any previous editor and recovery are destroyed first, so the old recovery no longer
        // holds the copy when Start runs; a copy claimed elsewhere is not taken, as
        // copyHeldByAnotherProgramIsNotTaken shows.
        kill();
        m_editor = std::make_unique<TPartRefEditor>(*m_inst->app, m_inst->ui);
        m_editor->Open(*m_inst->data, m_files.mappingFile, m_files.categoryFile);
        m_recovery = std::make_unique<PartRefRecovery>(*m_editor, *m_inst->app, m_inst->ui);
        return m_recovery->Start();
    }

    /** The program ends without the editor closing: the objects go, nothing is ended. */
    void kill()
    {
        // The recovery is built on a reference to the editor, so it must go before the editor;
        // stopWritesTheLastChange relies on this reset writing a change that is still pending.
        m_recovery.reset();
        m_editor.reset();
    }

    void setCategory(const QString& code, const QString& id)
    {
        // Switches to the full view and to the subgroup named by the code's first three characters
        // (for example "10101" gives "101"), so ViewRowOf finds the code's row; an empty id also
        // counts as a change.
        m_editor->SetView(TPartRefEditor::View::All);
        m_editor->SetSubGroup(code.left(3));
        QVERIFY(m_editor->SetCategory(m_editor->ViewRowOf(code), id));
    }

    /** A view of the copy on disk, as the next opening finds it (no claim needed to look). */
    RecoveryCopy copyOnDisk() const
    {
        // Built without Claim, so it can only look at the files; Find and Exists are enough for
        // the checks here.
        return {
            m_inst->app->RecoveryFolder(), PartRefRecovery::CopyName(m_files.mappingFile), PartRefRecovery::kExtension};
    }

    /** The assignments the copy on disk holds; fails the test when there is no whole copy. */
    QList<PartAssignment> copiedAssignments(RecoveryCopy::Found* found = nullptr) const
    {
        RecoveryCopy copy = copyOnDisk();
        // Find reports the state and the data file that is currently valid; passing found lets a
        // caller also check the copy's info.
        const RecoveryCopy::Found present = copy.Find();
        if (found != nullptr) {
            *found = present;
        }
        QList<PartAssignment> assignments;
        QString why;
        if (present.state != RecoveryCopy::State::Present
            || !PartRefRecovery::ReadAssignments(readFile(present.dataFile), assignments, why)) {
            // qFail only marks the test as failed; the function still returns what was read,
            // possibly an empty list, and the caller carries on.
            QTest::qFail("no whole copy of assignments on disk", __FILE__, __LINE__);
        }
        return assignments;
    }

    QString question(qint64 assignments, const QDateTime& changed) const
    {
        // Builds the exact question text the recovery is expected to ask: the assignment count and
        // the copy's change time in this date format, filled into the installation's message.
        return FormatText(m_inst->msg("msgRecoverMapping"),
                          QVariantList{QString::number(assignments),
                                       changed.toString(QStringLiteral("dd.MM.yyyy 'um' HH:mm 'Uhr'"))});
    }

private slots:
    void initTestCase()
    {
        // Skips the whole test case when the fixture generator is not available; everything below
        // needs an installation with the mapping files.
        SKIP_WITHOUT_FIXTURE_GENERATOR();
        m_inst = std::make_unique<TestInstallation>();
        QVERIFY(m_inst->connect());
        m_files = FindPartRefFiles(m_inst->app->SysFolder(), QStringLiteral("EBay"));
        QVERIFY(m_files.Usable());
        m_installedMapping = readFile(m_files.mappingFile);
    }

    void init()
    {
        // removeRecursively also succeeds when the folder does not exist, so the first test starts
        // the same way as later ones.
        QVERIFY(QDir(m_inst->app->RecoveryFolder()).removeRecursively());
        QVERIFY(writeFile(m_files.mappingFile, m_installedMapping));
        m_inst->ui.clear();
        QVERIFY(open());
        // With an empty recovery folder, opening must ask and show nothing; later opens in a test
        // are compared against this clean start.
        QVERIFY2(m_inst->ui.shown().isEmpty(), "nothing to offer");
    }

    void cleanup() { kill(); }

    void changesComeBackAfterAKill()
    {
        setCategory(kListed, QString());
        setCategory(kUnlisted, kCategory);
        const QList<PartAssignment> changed = m_editor->ChangedAssignments();
        QCOMPARE(changed.size(), 2);
        // A change only schedules a write; Flush performs it at once and clears the pending state.
        QVERIFY(m_recovery->Schedule().Pending());
        m_recovery->Flush();
        QVERIFY(!m_recovery->Schedule().Pending());
        RecoveryCopy::Found found;
        QCOMPARE(copiedAssignments(&found), changed);
        // The info stored beside the data records the item count and the mapping file the copy
        // belongs to.
        QCOMPARE(found.info.items, 2);
        QCOMPARE(found.info.belongsTo, m_files.mappingFile);
        QCOMPARE(readFile(m_files.mappingFile), m_installedMapping); // the user's file is never written

        kill();
        m_inst->ui.queueRecoveryAnswer(RecoveryAnswer::Restore);
        QVERIFY(open());
        // The question is asked once, with a count of 2 and the change time taken from the copy's
        // own info.
        QCOMPARE(m_inst->ui.recoveryQuestions(), QStringList{question(2, found.info.changed)});
        // Restoring makes the editor modified, so the assignments still have to be saved by the
        // user.
        QVERIFY(m_editor->Modified());
        QCOMPARE(m_editor->ChangedAssignments(), changed);
        // Still unsaved: a second kill finds the copy again.
        kill();
        QCOMPARE(copiedAssignments(), changed);
    }

    void discardRemovesTheCopy()
    {
        setCategory(kListed, kCategory);
        m_recovery->Flush();
        kill();
        m_inst->ui.queueRecoveryAnswer(RecoveryAnswer::Discard);
        QVERIFY(open());
        QCOMPARE(m_inst->ui.recoveryQuestions().size(), 1);
        QVERIFY(!m_editor->Modified());
        QVERIFY(!copyOnDisk().Exists());
    }

    void copyFollowsWhatIsUnsaved_data()
    {
        // Each row names an action to apply after the changes, the codes changed first, and the
        // codes the copy should still hold afterwards.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("changed"); // part codes given a category first
        QTest::addColumn<QStringList>("left");    // those still unsaved after the action
        const QStringList listed{kListed};
        // clang-format off
        QTest::newRow("saved")                    << QStringLiteral("save")   << listed                         << QStringList();
        QTest::newRow("reset")                    << QStringLiteral("reset")  << listed                         << QStringList();
        QTest::newRow("read again")               << QStringLiteral("reload") << listed                         << QStringList();
        QTest::newRow("closed normally")          << QStringLiteral("end")    << listed                         << QStringList();
        // With one listed and one unlisted code changed, reading the mapping again leaves only the
        // unlisted code unsaved, and the copy is expected to shrink to that one assignment.
        QTest::newRow("read again, one unlisted") << QStringLiteral("reload") << QStringList{kListed, kUnlisted} << QStringList{kUnlisted};
        // clang-format on
    }

    void copyFollowsWhatIsUnsaved()
    {
        QFETCH(QString, action);
        QFETCH(QStringList, changed);
        QFETCH(QStringList, left);
        for (const QString& code : changed) {
            setCategory(code, kCategory);
        }
        m_recovery->Flush();
        // Flushed before the action, so the check afterwards sees the action's effect on a copy
        // that really exists.
        QVERIFY(copyOnDisk().Exists());

        if (action == QStringLiteral("save")) {
            m_editor->Save(m_noProgress);
        } else if (action == QStringLiteral("reset")) {
            QVERIFY(m_editor->Reset(m_noProgress));
        } else if (action == QStringLiteral("end")) {
            m_recovery->End();
            setCategory(kUnlisted, kCategory); // nothing more is written
        } else {
            m_editor->LoadMapping(m_noProgress);
        }
        // Flushing after the action puts any pending rewrite or removal on disk before the copy is
        // inspected.
        m_recovery->Flush();
        if (left.isEmpty()) {
            QVERIFY(!copyOnDisk().Exists());
        } else {
            QList<PartAssignment> unsaved;
            for (const QString& code : left) {
                unsaved.append({code, kCategory});
            }
            QCOMPARE(copiedAssignments(), unsaved);
        }
        kill();
        m_inst->ui.queueRecoveryAnswer(RecoveryAnswer::Discard);
        QVERIFY(open());
        // A question is asked only when something was left; when nothing was left, the queued
        // Discard answer goes unused.
        QCOMPARE(m_inst->ui.recoveryQuestions().size(), left.isEmpty() ? 0 : 1);
    }

    void writtenAMomentAfterAChange()
    {
        // With both delays set to zero the write still waits for the event loop, which QTRY_VERIFY
        // runs while it polls.
        m_recovery->Schedule().SetDelays(0, 0);
        setCategory(kListed, kCategory);
        QVERIFY(!copyOnDisk().Exists()); // the write waits for the event loop
        QTRY_VERIFY(copyOnDisk().Exists());
        QCOMPARE(copiedAssignments(), (QList<PartAssignment>{{kListed, kCategory}}));
    }

    void stopWritesTheLastChange()
    {
        setCategory(kListed, kCategory);
        QVERIFY(!copyOnDisk().Exists());
        kill(); // stopped before the write was due
        QCOMPARE(copiedAssignments(), (QList<PartAssignment>{{kListed, kCategory}}));
    }

    void damagedCopyIsKeptAsideAndNothingApplied_data()
    {
        QTest::addColumn<Damage>("damage");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("fault");
        const QByteArray header = "PARTCODE\tDESTCODE\tES\r\n";
        // clang-format off
        QTest::newRow("data file cut")   << Damage::CutData    << QByteArray()                    << QStringLiteral("die Datei ist unvollständig oder beschädigt");
        QTest::newRow("index broken")    << Damage::BadIndex   << QByteArray()                    << QStringLiteral("die Verwaltungsdatei ist beschädigt");
        QTest::newRow("no assignments")  << Damage::BadContent << QByteArray("Hallo\r\n")         << QStringLiteral("die Datei enthält keine Zuordnungen");
        // The only data row has no closing line break, so the text ends part way through a line.
        QTest::newRow("last line cut")   << Damage::BadContent << header + "10101\t34510"         << QStringLiteral("die Datei ist unvollständig");
        QTest::newRow("qualifier")       << Damage::BadContent << header + "10101\t34510\tL\r\n"  << QStringLiteral("Zeile 2 der Datei ist beschädigt");
        QTest::newRow("missing value")   << Damage::BadContent << header + "10101\t34510\t\r\n10102\r\n" << QStringLiteral("Zeile 3 der Datei ist beschädigt");
        // clang-format on
    }

    void damagedCopyIsKeptAsideAndNothingApplied()
    {
        QFETCH(Damage, damage);
        QFETCH(QByteArray, content);
        QFETCH(QString, fault);
        // A real two-assignment copy is written and left behind by a kill before it is damaged.
        setCategory(kListed, kCategory);
        setCategory(kUnlisted, kCategory);
        m_recovery->Flush();
        kill();
        RecoveryCopy copy = copyOnDisk();
        if (damage == Damage::BadContent) {
            // Writes a whole new copy, with info giving the current time and an item count of 1,
            // whose data is the row's text.
            copy.Write([&content](QIODevice& device) { device.write(content); }, {QDateTime::currentDateTime(), 1, {}});
        } else {
            const RecoveryCopy::Found found = copy.Find();
            QCOMPARE(found.state, RecoveryCopy::State::Present);
            // CutData drops the last three bytes of the valid data file; BadIndex replaces the
            // index file with text that is not an index.
            const QString file = damage == Damage::CutData ? found.dataFile : copy.IndexFile();
            QVERIFY(writeFile(file, damage == Damage::CutData ? readFile(file).chopped(3) : QByteArray("{kaputt")));
        }

        QVERIFY(open());
        // A damaged copy is never offered. It is moved aside under a "-unlesbar-" name and
        // reported once as an error that gives the fault and the native path of the kept file.
        QVERIFY(m_inst->ui.recoveryQuestions().isEmpty());
        const QStringList kept =
            QDir(m_inst->app->RecoveryFolder())
                .entryList({PartRefRecovery::CopyName(m_files.mappingFile) + QStringLiteral("-unlesbar-*.txt")});
        QCOMPARE(kept.size(), 1);
        const QString keptFile = m_inst->app->RecoveryFolder() + kept.first();
        QCOMPARE(m_inst->ui.shown().size(), 1);
        QCOMPARE(m_inst->ui.shown().first().kind, ScriptedUserInteraction::Shown::Error);
        QCOMPARE(m_inst->ui.shown().first().text,
                 FormatText(m_inst->msg("msgMappingRecoveryUnreadable"),
                            QVariantList{fault, QDir::toNativeSeparators(keptFile)}));
        QVERIFY(!m_editor->Modified());
        // The editor is left unchanged and the copy's own files are gone, so the next open starts
        // clean.
        QVERIFY(!copyOnDisk().Exists());

        // What was kept aside is not offered again.
        m_inst->ui.clear();
        QVERIFY(open());
        QVERIFY(m_inst->ui.shown().isEmpty());
        QVERIFY(QFile::exists(keptFile));
    }

    void copyHeldByAnotherProgramIsNotTaken()
    {
        // The test's editor is destroyed first, so only the claim made by `other` holds the copy.
        kill();
        RecoveryCopy other = copyOnDisk();
        QVERIFY(other.Claim());
        const QByteArray theirs = PartRefRecovery::AssignmentsText({{kListed, QStringLiteral("1")}});
        other.Write([&theirs](QIODevice& device) { device.write(theirs); }, {QDateTime::currentDateTime(), 1, {}});

        // Start returns false for a copy that another holder has claimed, and it neither asks a
        // question nor applies anything.
        QVERIFY(!open());
        QVERIFY(m_inst->ui.shown().isEmpty());
        QVERIFY(!m_editor->Modified());
        // Changes made in this editor are not written over the claimed copy; after the kill the
        // copy still holds only the other holder's assignment.
        setCategory(kUnlisted, kCategory);
        m_recovery->Flush();
        kill();
        QCOMPARE(copiedAssignments(), (QList<PartAssignment>{{kListed, QStringLiteral("1")}}));
    }

    void writeFailureIsToldOnce()
    {
        // Both data files of the copy are folders: no write can take their place.
        RecoveryCopy copy = copyOnDisk();
        // Folders named like both data files block every write, so two flushes in a row both fail.
        QVERIFY(QDir().mkpath(copy.DataFile(1)));
        QVERIFY(QDir().mkpath(copy.DataFile(2)));
        setCategory(kListed, kCategory);
        m_recovery->Flush();
        setCategory(kUnlisted, kCategory);
        m_recovery->Flush();
        // Two failed flushes produce only one error message.
        QCOMPARE(m_inst->ui.shown().size(), 1);
        QCOMPARE(m_inst->ui.shown().first().kind, ScriptedUserInteraction::Shown::Error);
        const QString text = m_inst->msg("msgMappingRecoveryWriteFailed");
        // Only the part of the message before the first %s placeholder is compared, because the
        // rest depends on the failure.
        QVERIFY2(m_inst->ui.shown().first().text.startsWith(text.left(text.indexOf(QStringLiteral("%s")))),
                 qPrintable(m_inst->ui.shown().first().text));
        QVERIFY(m_editor->Modified()); // the work itself goes on
    }
};

QTEST_GUILESS_MAIN(TestPartRefRecovery)
#include "tst_part_ref_recovery.moc"
