/*
 * Tests ExportSession, the state an export and its optional upload pass through. BeginExport
 * starts a run, RunStatus takes each status the run reports, and EndExport turns the last status
 * into an outcome and a SessionReport that says what to show, whether the dialog closes and
 * whether an upload is due. BeginUpload and EndUpload then take the upload to its own outcome and
 * report, and UploadEndOf maps the FTP engine's statuses onto UploadEnd. Once a session has ended
 * it starts no new export, and it starts an upload only when one is due. Expected texts are read
 * from the installed message file rather than written out.
 */
#include "app/app_mod.h"
#include "app/messages.h"
#include "export/export_run.h"
#include "export/export_session.h"
#include "transfer/ftp_transfer.h"

#include <QCoreApplication>
#include <QTest>

// Registering these types as metatypes lets QTest::addColumn and QFETCH carry them as data
// columns.
Q_DECLARE_METATYPE(SessionOutcome)
Q_DECLARE_METATYPE(SessionReport::Kind)
Q_DECLARE_METATYPE(UploadEnd)

namespace {

// The installed message file lies beside the test program, as beside the desktop program.
TAppMod installedApp()
{
    return TAppMod(QCoreApplication::applicationDirPath(), QCoreApplication::applicationDirPath());
}

// Expected headlines and lines are looked up by key, so the tests hold whatever the installed
// message file says instead of fixed wording.
QString text(const char* key)
{
    return MessageText(key);
}

} // namespace

// How the export dialog, the FTP dialog and the command line learn how an export and its upload ended.
class TestExportSession : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the statuses fed through RunStatus, the status passed to EndExport and
    // whether an upload was asked for. It then gives what must follow: the outcome, the report
    // kind, whether an upload is now due, whether the dialog closes and whether the summary is
    // shown.
    void exportEndings_data()
    {
        QTest::addColumn<QList<int>>("reported"); // statuses the run reports while it runs
        QTest::addColumn<int>("final");           // the run's status when it returned
        QTest::addColumn<bool>("upload");
        QTest::addColumn<SessionOutcome>("outcome");
        QTest::addColumn<SessionReport::Kind>("kind");
        QTest::addColumn<bool>("uploadDue");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("summary");

        using K = SessionReport::Kind;
        // clang-format off
        QTest::newRow("made")              << QList<int>{1, 2} << 2 << false << SessionOutcome::FileMade        << K::None  << false << false << true;
        // With an upload asked for, a made file gives no outcome yet: the upload is due and the
        // session has not ended.
        QTest::newRow("made, upload next") << QList<int>{1, 2} << 2 << true  << SessionOutcome::None            << K::None  << true  << false << true;
        // Nothing exported gives no upload even when one was asked for, and the summary is still
        // shown without closing.
        QTest::newRow("nothing exported")  << QList<int>{1, 3} << 3 << true  << SessionOutcome::NothingExported << K::Info  << false << false << true;
        QTest::newRow("cancelled")         << QList<int>{1, 4} << 4 << false << SessionOutcome::ExportCancelled << K::Info  << false << true  << false;
        // The writer reports "empty" on its way out of a cancelled run: a cancel stays a cancel.
        QTest::newRow("cancel, then empty") << QList<int>{1, 4, 3} << 3 << true << SessionOutcome::ExportCancelled << K::Info << false << true << false;
        // A failure closes and gives an error report with no summary, whatever the upload flag
        // says.
        QTest::newRow("failed")            << QList<int>{1, 6} << 6 << true  << SessionOutcome::ExportFailed    << K::Error << false << true  << false;
        // An error before the run set any status; the run still says "running": never reported as made.
        QTest::newRow("no ending reported") << QList<int>{} << 1 << true << SessionOutcome::ExportFailed << K::Error << false << true << false;
        // When no ending was reported during the run, the status passed to EndExport decides: this
        // row only reports 1 yet ends as made.
        QTest::newRow("ending only at return") << QList<int>{1} << 2 << false << SessionOutcome::FileMade << K::None << false << false << true;
        // clang-format on
    }

    // Each row uses a fresh session, feeds its statuses and ends the export with a path and two
    // texts. It checks the outcome and the report, then checks that the ended session refuses a
    // new export and accepts an upload only when one is due.
    void exportEndings()
    {
        QFETCH(QList<int>, reported);
        QFETCH(int, final);
        QFETCH(bool, upload);
        QFETCH(SessionOutcome, outcome);
        QFETCH(SessionReport::Kind, kind);
        QFETCH(bool, uploadDue);
        QFETCH(bool, closes);
        QFETCH(bool, summary);

        const TAppMod app = installedApp();
        ExportSession session(app);
        // BeginExport succeeds only on an idle session, and the session then counts as working
        // until EndExport.
        QVERIFY(session.BeginExport(upload));
        QVERIFY(session.Working());
        QVERIFY(!session.BeginExport(upload)); // a second start while the first runs
        for (const int status : reported) {
            session.RunStatus(status);
        }
        // The last two arguments are the texts a report may carry: a failure shows both as
        // paragraphs, a cancel only the last one.
        const SessionReport report = session.EndExport(
            final, QStringLiteral("/x/a.xml"), QStringLiteral("Platte voll"), QStringLiteral("Schicksal"));
        QCOMPARE(session.Outcome(), outcome);
        QCOMPARE(report.kind, kind);
        QCOMPARE(session.UploadDue(), uploadDue);
        QCOMPARE(report.closes, closes);
        QCOMPARE(report.showSummary, summary);
        QVERIFY(!session.Working());
        // Ended is false only while an upload is still due, so a session waiting for its upload is
        // neither working nor ended.
        QCOMPARE(session.Ended(), !uploadDue);
        // Succeeded holds only for a made file, so a due upload with outcome None does not yet
        // count as success.
        QCOMPARE(session.Succeeded(), outcome == SessionOutcome::FileMade);
        if (outcome == SessionOutcome::ExportFailed) {
            QCOMPARE(report.headline, text("msgExportError"));
            QCOMPARE(report.paragraphs, (QStringList{QStringLiteral("Platte voll"), QStringLiteral("Schicksal")}));
        }
        if (outcome == SessionOutcome::ExportCancelled) {
            QCOMPARE(report.headline, text("msgExportCancel"));
            QCOMPARE(report.paragraphs, QStringList{QStringLiteral("Schicksal")});
            // For a cancel, Text puts the headline, then a blank line, then the paragraph.
            QCOMPARE(report.Text(), text("msgExportCancel") + QStringLiteral("\n\nSchicksal"));
        }
        // An ended session starts nothing more.
        QVERIFY(!session.BeginExport(false));
        // After the export has ended, only a due upload may still start; every other row is
        // refused here.
        QCOMPARE(session.BeginUpload(QStringLiteral("/x/a.xml")), uploadDue);
    }

    // Each row gives the engine's end and error text, then the expected outcome, report kind,
    // report text and the line placed under the summary.
    void uploadEndings_data()
    {
        QTest::addColumn<UploadEnd>("end");
        QTest::addColumn<QString>("error");
        QTest::addColumn<SessionOutcome>("outcome");
        QTest::addColumn<SessionReport::Kind>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("summaryLine");

        // The failure line puts the full path in place of %s, while the success message below
        // names only the file name.
        const QString failed = text("msgUploadFailed").replace(QStringLiteral("%s"), QStringLiteral("/x/a.zip"));
        using K = SessionReport::Kind;
        QTest::newRow("complete") << UploadEnd::Complete << QString() << SessionOutcome::Uploaded << K::Info
                                  << text("msgTransferComplete").replace(QStringLiteral("%s"), QStringLiteral("a.zip"))
                                  << QString();
        // A cancelled upload gives no message and no summary line: kind None with an empty text.
        QTest::newRow("cancelled") << UploadEnd::Cancelled << QString() << SessionOutcome::UploadCancelled << K::None
                                   << QString() << QString();
        // The engine has told what is missing: only the line under the summary is left.
        QTest::newRow("settings incomplete") << UploadEnd::SettingsIncomplete << QString()
                                             << SessionOutcome::UploadFailed << K::None << QString() << failed;
        // With a reason, the error report shows the reason alone, and the summary line adds it
        // after a newline below the failure line.
        QTest::newRow("failed") << UploadEnd::Failed << QStringLiteral("Server antwortet nicht")
                                << SessionOutcome::UploadFailed << K::Error << QStringLiteral("Server antwortet nicht")
                                << failed + QStringLiteral("\nServer antwortet nicht");
        // Without a reason no message is shown, and only the summary line remains, as with
        // incomplete settings.
        QTest::newRow("failed without reason")
            << UploadEnd::Failed << QString() << SessionOutcome::UploadFailed << K::None << QString() << failed;
    }

    // Each row makes an export with an upload asked for, so the upload is due. It starts the
    // upload with the session's result file and ends it, then checks that the session has ended
    // and refuses a second upload.
    void uploadEndings()
    {
        QFETCH(UploadEnd, end);
        QFETCH(QString, error);
        QFETCH(SessionOutcome, outcome);
        QFETCH(SessionReport::Kind, kind);
        QFETCH(QString, message);
        QFETCH(QString, summaryLine);

        const TAppMod app = installedApp();
        ExportSession session(app);
        QVERIFY(session.BeginExport(true));
        session.RunStatus(ExportRunning);
        session.RunStatus(ExportFinished);
        // The export succeeds, so only the path matters and both texts stay empty.
        session.EndExport(ExportFinished, QStringLiteral("/x/a.zip"), QString(), QString());
        QVERIFY(session.UploadDue());
        // The expected failure line names the path given to EndExport, so ResultFile holds that
        // path for the upload.
        QVERIFY(session.BeginUpload(session.ResultFile()));
        QCOMPARE(session.Step(), SessionStep::Uploading);
        const SessionReport report = session.EndUpload(end, error);
        QCOMPARE(session.Outcome(), outcome);
        QCOMPARE(report.kind, kind);
        QCOMPARE(report.Text(), message);
        QCOMPARE(report.summaryLine, summaryLine);
        QVERIFY(session.Ended());
        QCOMPARE(session.Succeeded(), outcome == SessionOutcome::Uploaded);
        QVERIFY(!session.BeginUpload(session.ResultFile())); // sent once
    }

    // The FTP dialog sends a file chosen from the export folder, without an export before it.
    void uploadAlone()
    {
        const TAppMod app = installedApp();
        ExportSession session(app);
        QVERIFY(!session.UploadDue());
        // A fresh session accepts an upload with no export before it; once the upload has started,
        // it refuses an export.
        QVERIFY(session.BeginUpload(QStringLiteral("/x/b.csv")));
        QVERIFY(!session.BeginExport(false));
        session.EndUpload(UploadEndOf(FtpComplete), QString());
        QCOMPARE(session.Outcome(), SessionOutcome::Uploaded);
        // ResultFile then holds the path given to BeginUpload.
        QCOMPARE(session.ResultFile(), QStringLiteral("/x/b.csv"));
    }

    // UploadEndOf gives three engine statuses their own ends; idle, transferring and any other
    // value all map to Failed.
    void engineStatuses()
    {
        QCOMPARE(UploadEndOf(FtpComplete), UploadEnd::Complete);
        QCOMPARE(UploadEndOf(FtpCancelRequested), UploadEnd::Cancelled);
        QCOMPARE(UploadEndOf(FtpSettingsIncomplete), UploadEnd::SettingsIncomplete);
        for (const int other : {int(FtpIdle), int(FtpTransferring), 5}) {
            QCOMPARE(UploadEndOf(other), UploadEnd::Failed);
        }
    }
};

// QTEST_GUILESS_MAIN creates the QCoreApplication that applicationDirPath in installedApp needs.
QTEST_GUILESS_MAIN(TestExportSession)
#include "tst_export_session.moc"
