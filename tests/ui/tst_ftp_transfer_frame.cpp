/*
 * Qt Test suite that drives a TftpTransferFrame upload panel against FTP and SSH servers described
 * by the environment, checking the statuses it emits, its progress bar, its debug list, its status
 * line and its error text. Each test builds a Panel, which gives the panel a temporary program
 * folder with the message file, a TAppMod, a scripted user interaction and the frame, and records
 * every OnStatus value and the status text at each bar change. A test writes settings into one
 * section of the app's settings file, calls LoadSettings, then Upload, and checks the results
 * right after Upload returns, so the transfer has ended by then. Tests that need a server skip
 * when none is configured.
 */
#include "app/app_mod.h"
#include "app/ini_file.h"
#include "ftp_server_facts.h"
#include "scripted_user_interaction.h"
#include "ssh_server_facts.h"
#include "test_files.h"
#include "transfer/ftp_transfer_frame.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <memory>

namespace {

// Section shared by setting(), configure() and LoadSettings, so what the tests write is what the
// frame reads.
const QString kSection = QStringLiteral("Motoso");

// An installed program with its message file and one panel, recording the
// statuses it reports and what its status line showed at each bar step.
struct Panel
{
    // Declared first so it is destroyed last; members go in reverse order, so frame, which is
    // built from *app and ui, goes before both.
    QTemporaryDir dir;
    std::unique_ptr<TAppMod> app;
    ScriptedUserInteraction ui;
    std::unique_ptr<TftpTransferFrame> frame;
    // Every OnStatus value, in the order emitted.
    QList<int> statuses;
    // Status label text at each bar change, so text shown only mid-transfer, such as the speed,
    // can still be checked after Upload returns.
    QStringList statusLines;
    // Largest bar value and bar maximum seen at any change; both stay 0 if the bar never moves.
    int barPeak = 0;
    int barMaximum = 0;

    Panel()
    {
        const QString prog = dir.filePath(QStringLiteral("prog/"));
        QDir().mkpath(prog);
        // Copies the message file from beside the test binary into prog/, where the TAppMod looks
        // for its texts; a failed copy is not checked.
        QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/hvPTLStr.ini"),
                    prog + QStringLiteral("hvPTLStr.ini"));
        app = std::make_unique<TAppMod>(prog, dir.filePath(QStringLiteral("common")));
        frame = std::make_unique<TftpTransferFrame>(*app, ui);
        frame->Engine().SetTimeouts(10, 10, 10);
        // The frame is the context object, so these connections end with it; the lambdas capture
        // this and rely on the Panel outliving the frame.
        QObject::connect(frame.get(), &TftpTransferFrame::OnStatus, frame.get(), [this](int s) { statuses << s; });
        QObject::connect(bar(), &QProgressBar::valueChanged, frame.get(), [this](int value) {
            barPeak = std::max(barPeak, value);
            barMaximum = std::max(barMaximum, bar()->maximum());
            statusLines << status();
        });
        frame->show();
    }

    // Children are found by object name on every call, so these helpers must be called after
    // construction of the frame.
    QProgressBar* bar() const { return frame->findChild<QProgressBar*>(QStringLiteral("ProgressBar")); }
    QListWidget* list() const { return frame->findChild<QListWidget*>(QStringLiteral("DebugListBox")); }
    QString status() const { return frame->findChild<QLabel*>(QStringLiteral("lblStatus"))->text(); }

    // Debug list texts from top to bottom; empty when nothing was logged.
    QStringList lines() const
    {
        QStringList out;
        for (int i = 0; i < list()->count(); ++i) {
            out << list()->item(i)->text();
        }
        return out;
    }

    void setting(const QString& key, const QString& value) const
    {
        // Takes effect only on the next LoadSettings call.
        TIniFile(app->SettingsFile()).WriteString(kSection, key, value);
    }

    void configure(const FtpServer& server, const QString& folder) const
    {
        // Writes the server's connection settings and folder, with the password handled through
        // the app's PasswordKey.
        server.writeSettings(app->SettingsFile(), kSection, folder, app->PasswordKey());
    }

    // Writes size bytes of 'x' in 64 KiB chunks, the last cut to what is left: size 10 gives one
    // 10-byte write, 3 MiB gives 48 full chunks, 0 gives an empty file. Parent folders are created
    // so names like sub/katalog.zip work.
    QString makeFile(const QString& name, qint64 size) const
    {
        const QString path = dir.filePath(QStringLiteral("local/") + name);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        QByteArray chunk(64 * 1024, 'x');
        for (qint64 left = size; left > 0; left -= chunk.size()) {
            f.write(chunk.constData(), std::min<qint64>(left, chunk.size()));
        }
        return path;
    }

    /** Whether the password shows in the list, the status line, a message or the engine's log. */
    bool leaks(const QString& password) const
    {
        // Gathers every place text can surface into one string and searches it for the password.
        const QString all = lines().join(QLatin1Char('\n')) + status() + statusLines.join(QLatin1Char('\n'))
                            + ui.messages().join(QLatin1Char('\n')) + frame->ErrorString()
                            + frame->Engine().Messages().join(QLatin1Char('\n'));
        return all.contains(password);
    }
};

} // namespace

// m_server and m_sshServer are filled once in initTestCase and shared by all tests.
class TestFtpTransferFrame : public QObject
{
    Q_OBJECT

    FtpServer m_server;
    SshServer m_sshServer;

private slots:
    void initTestCase()
    {
        m_server = FtpServer::fromEnvironment();
        m_sshServer = SshServer::fromEnvironment();
    }

    // Each row sets whether the scripted answer accepts the unknown host key.
    void unknownHostKeyIsAskedAbout_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("accepted") << true;
        QTest::newRow("refused") << false;
    }

    void unknownHostKeyIsAskedAbout()
    {
        QFETCH(bool, yes);
        SKIP_WITHOUT_SSH_SERVER(m_sshServer);
        Panel p;
        const SshServer& server = m_sshServer;
        const QString folder = server.makeFolder();
        // Path inside the temporary dir that does not exist yet, so the test can see whether the
        // frame created it.
        const QString knownHosts = p.dir.filePath(QStringLiteral("ssh/known_hosts"));
        // Settings are written key by key rather than through configure, pointing the panel at the
        // SSH server with a key file and this known-hosts path.
        p.setting(QStringLiteral("FTPTyp"), QStringLiteral("2"));
        p.setting(QStringLiteral("ftpServer"), server.host);
        p.setting(QStringLiteral("ftpPort"), QString::number(server.port));
        p.setting(QStringLiteral("ftpUserName"), server.user);
        p.setting(QStringLiteral("ftpFolder"), folder);
        p.setting(QStringLiteral("sftpKeyFile"), server.key);
        p.setting(QStringLiteral("sftpKnownHosts"), knownHosts);
        p.frame->LoadSettings(kSection);
        // Queued before Upload, because the question is asked during Upload.
        p.ui.queueAnswer(yes ? DialogResult::Yes : DialogResult::No);

        p.frame->Upload(p.makeFile(QStringLiteral("a.xml"), 10));

        // One question that names the server and the key's fingerprint.
        QCOMPARE(p.ui.questions().size(), 1);
        // A known_hosts line is host, key type, then the base64 key, so field 2 holds the key
        // whose fingerprint the question must show.
        const SshHostKey key = SshHostKey::FromBase64(server.knownHostsLine().split(' ').value(2));
        QVERIFY2(p.ui.questions().first().contains(key.Fingerprint()), qPrintable(p.ui.questions().first()));
        QVERIFY2(p.ui.questions().first().contains(QStringLiteral("%1:%2").arg(server.host).arg(server.port)),
                 qPrintable(p.ui.questions().first()));
        const QString remote = server.root + QLatin1Char('/') + folder + QStringLiteral("/a.xml");
        if (yes) {
            // Accepting stores exactly the server's line and lets the 10-byte file through.
            QCOMPARE(p.statuses, (QList<int>{FtpTransferring, FtpComplete}));
            QVERIFY(p.frame->ErrorString().isEmpty());
            QCOMPARE(readFile(knownHosts), server.knownHostsLine());
            QCOMPARE(QFileInfo(remote).size(), qint64(10));
        } else {
            // Refusing fails before login, leaves no known_hosts file and uploads nothing.
            QCOMPARE(p.statuses, QList<int>{TftpTransferFrame::FtpTransferFailed});
            QVERIFY2(p.frame->ErrorString().contains(key.Fingerprint()), qPrintable(p.frame->ErrorString()));
            QVERIFY(!p.frame->FailedAfterLogin());
            QVERIFY(!QFile::exists(knownHosts));
            QVERIFY(!QFile::exists(remote));
        }
    }

    // Runs after each test, once its Panel is gone; QTRY_VERIFY keeps checking for a while, so
    // windows closing late still pass.
    void cleanup() { QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty()); }

    // Needs no server: a fresh panel shows the upload caption, an empty bar and FtpIdle.
    void captions()
    {
        Panel p;
        QCOMPARE(p.frame->findChild<QLabel*>(QStringLiteral("lblInfo"))->text(),
                 QStringLiteral("Datei wird hochgeladen..."));
        QCOMPARE(p.bar()->value(), 0);
        QCOMPARE(p.frame->Status(), int(FtpIdle));
    }

    void upload()
    {
        SKIP_WITHOUT_FTP_SERVER(m_server);
        Panel p;
        const QString folder = m_server.makeFolder();
        p.configure(m_server, folder);
        p.frame->LoadSettings(kSection);
        // 3 MiB is 3145728 bytes, small enough for the int bar comparisons below.
        const qint64 size = 3 * 1024 * 1024;
        const QString local = p.makeFile(QStringLiteral("sub/katalog.zip"), size);

        p.frame->Upload(local);

        QCOMPARE(p.statuses, (QList<int>{FtpTransferring, FtpComplete}));
        QCOMPARE(p.frame->Status(), int(FtpComplete));
        QVERIFY(p.frame->ErrorString().isEmpty());
        QCOMPARE(QFileInfo(m_server.root + folder + QStringLiteral("/katalog.zip")).size(), size);

        const QStringList lines = p.lines();
        // STOR names only the file, without the local sub/ folder, and the password command is
        // masked.
        QVERIFY2(lines.contains(QStringLiteral("->> STOR katalog.zip")), qPrintable(lines.join(QLatin1Char('\n'))));
        QVERIFY(lines.contains(QStringLiteral("->> PASS ****")));
        // The list keeps its last row selected.
        QCOMPARE(p.list()->currentRow(), p.list()->count() - 1);
        QVERIFY(!p.leaks(m_server.password));

        // The bar ran up to the file size and stays full once done; the speed was shown on the way.
        QCOMPARE(p.barMaximum, int(size));
        QCOMPARE(p.barPeak, int(size));
        QCOMPARE(p.bar()->value(), p.bar()->maximum());
        QCOMPARE(p.frame->findChild<QLabel*>(QStringLiteral("lblInfo"))->text(),
                 p.app->GetMessageText(QStringLiteral("lblTransferComplete")));
        QVERIFY2(std::any_of(p.statusLines.begin(),
                             p.statusLines.end(),
                             [](const QString& s) { return s.contains(QLatin1String(" KB/s")); }),
                 qPrintable(p.statusLines.join(QLatin1Char('\n'))));
        // Once done, the status line ends on the connection-closed message.
        QCOMPARE(p.status(), p.app->GetMessageText(QStringLiteral("msgConnectionClosed")));
    }

    void cancelClickDuringTheTransfer()
    {
        SKIP_WITHOUT_FTP_SERVER(m_server);
        Panel p;
        const QString folder = m_server.makeFolder();
        p.configure(m_server, folder);
        p.frame->LoadSettings(kSection);
        // Large enough that the panel's next turn of the event loop (every ~30 ms) comes long before
        // the end, also on a fast loopback: with 64 MB a busy machine sometimes saw the last byte first.
        const qint64 size = 256LL * 1024 * 1024;
        const QString local = p.makeFile(QStringLiteral("gross.zip"), size);
        // The click is queued like one from the user; only the panel letting events through delivers it.
        bool queued = false;
        // Connected after the Panel's own handler; fires once, on the first bar value above
        // 1048576.
        QObject::connect(p.bar(), &QProgressBar::valueChanged, p.frame.get(), [&](int value) {
            if (!queued && value > 1024 * 1024) {
                queued = true;
                // A zero-delay single shot only runs when Upload lets events through; the status
                // check makes a delivery after completion do nothing.
                QTimer::singleShot(0, p.frame.get(), [&p] {
                    if (p.frame->Status() == FtpTransferring) {
                        p.frame->SetStatus(FtpCancelRequested);
                    }
                });
            }
        });

        p.frame->Upload(local);

        QVERIFY(queued);
        // After the cancel no completion or failure follows, no error is set and the remote file
        // stays short.
        QCOMPARE(p.statuses, (QList<int>{FtpTransferring, FtpCancelRequested}));
        QCOMPARE(p.frame->Status(), int(FtpCancelRequested));
        QVERIFY(p.frame->ErrorString().isEmpty());
        QVERIFY2(QFileInfo(m_server.root + folder + QStringLiteral("/gross.zip")).size() < size,
                 "the transfer stopped before its end");
    }

    // Each row names the fault to inject, whether a live server is needed, the expected statuses,
    // a fragment of the error text (empty for none) and whether the failure came after login.
    void failures_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("needsServer");
        QTest::addColumn<QList<int>>("expected");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("afterLogin");
        const int failed = TftpTransferFrame::FtpTransferFailed;
        // clang-format off
        QTest::newRow("wrong port")         << "port"     << false << QList<int>{failed}                  << "nicht erreichbar" << false;
        QTest::newRow("no server set")      << "server"   << false << QList<int>{FtpSettingsIncomplete}   << ""                 << false;
        QTest::newRow("login refused")      << "password" << true  << QList<int>{failed}                  << "abgewiesen"       << false;
        QTest::newRow("missing folder")     << "folder"   << true  << QList<int>{FtpTransferring, failed} << "nicht vorhanden"  << true;
        // clang-format on
    }

    void failures()
    {
        QFETCH(QString, fault);
        QFETCH(bool, needsServer);
        QFETCH(QList<int>, expected);
        QFETCH(QString, shown);
        QFETCH(bool, afterLogin);
        if (needsServer) {
            SKIP_WITHOUT_FTP_SERVER(m_server);
        }
        Panel p;
        // Copy of the configured server with the named fault; the folder defaults to the root.
        const FtpServer server = m_server.withFault(fault);
        QString folder = QStringLiteral("/");
        if (fault == QLatin1String("folder")) {
            // A folder name under a fresh folder that is never created.
            folder = m_server.makeFolder() + QStringLiteral("/gibt-es-nicht");
        }
        p.configure(server, folder);
        p.frame->LoadSettings(kSection);

        p.frame->Upload(p.makeFile(QStringLiteral("a.xml"), 10));

        QCOMPARE(p.statuses, expected);
        // The final status equals the last one emitted.
        QCOMPARE(p.frame->Status(), expected.last());
        QCOMPARE(p.frame->FailedAfterLogin(), afterLogin);
        // An empty fragment marks the incomplete-settings row.
        if (shown.isEmpty()) {
            // Incomplete settings: one message, no connection attempted.
            QCOMPARE(p.ui.messages(), QStringList{p.app->GetMessageText(QStringLiteral("msgFTPServerFailed"))});
            QVERIFY(p.lines().isEmpty());
            QVERIFY(p.frame->ErrorString().isEmpty());
        } else {
            const QString error = p.frame->ErrorString();
            QVERIFY2(error.contains(shown), qPrintable(error));
            // The error is shown in the status line and its tooltip and is the last, selected list
            // line, with no message box.
            QCOMPARE(p.status(), error);
            QCOMPARE(p.frame->findChild<QLabel*>(QStringLiteral("lblStatus"))->toolTip(), error);
            QCOMPARE(p.lines().last(), error);
            QCOMPARE(p.list()->currentRow(), p.list()->count() - 1);
            QVERIFY(p.ui.messages().isEmpty());
        }
        // No row may reveal the password anywhere.
        QVERIFY(!p.leaks(server.password));
    }
};

// QTEST_MAIN provides main and the application object the widgets need.
QTEST_MAIN(TestFtpTransferFrame)
#include "tst_ftp_transfer_frame.moc"
