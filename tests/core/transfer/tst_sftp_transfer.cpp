/*
 * Runs the SFTP path of the upload engine against a real test sshd, described by the environment;
 * tests that need a server skip themselves when there is none. Each test builds a Fixture, writes
 * the account into the kSection settings and calls LoadSettings. It then drives f.upload and
 * checks the returned error text, Status, Fault, the recorded status changes, the progress reports
 * and the engine's Messages log. Host keys are checked through a known hosts file inside the
 * fixture's own directory, in four cases: trusted, unknown, changed and known under another key
 * type.
 */
#include "app/app_error.h"
#include "app/app_mod.h"
#include "app/ini_file.h"
#include "app/messages.h"
#include "app/password_scrambler.h"
#include "ssh_server_facts.h"
#include "test_files.h"
#include "transfer/ftp_transfer.h"
#include "upload_installation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The settings section that every test writes the SFTP account into and then hands to
// LoadSettings.
const QString kSection = QStringLiteral("Motoso");

/** An upload installation whose engine uploads over SFTP. */
struct Fixture : UploadInstallation
{
    // The file lies in the fixture's own dir, so nothing exists there until configure trusts the
    // server or a test writes it. The host key tests rely on that absence to prove that a refused
    // key is not stored.
    QString knownHosts() const { return dir.filePath(QStringLiteral("ssh/known_hosts")); }

    /**
     * The format's SFTP account on server with folder, logging in with the
     * password (keyFile empty) or with keyFile and no password; the known
     * hosts file of this fixture trusts the server unless trusted is false.
     */
    void configure(const SshServer& server, const QString& folder, const QString& keyFile = {}, bool trusted = true)
    {
        // Type "2" selects SFTP; sshSettings checks that Settings().type reads back as 2.
        setting(kSection, QStringLiteral("FTPTyp"), QStringLiteral("2"));
        setting(kSection, QStringLiteral("ftpServer"), server.host);
        setting(kSection, QStringLiteral("ftpPort"), QString::number(server.port));
        setting(kSection, QStringLiteral("ftpUserName"), server.user);
        // A key login stores an empty password so the key is the only credential. Otherwise the
        // password is stored scrambled with the app's PasswordKey, as the engine reads it back.
        setting(kSection,
                QStringLiteral("ftpPassword"),
                keyFile.isEmpty() ? ScramblePassword(server.password, app->PasswordKey()) : QString());
        setting(kSection, QStringLiteral("ftpFolder"), folder);
        setting(kSection, QStringLiteral("sftpKeyFile"), keyFile);
        setting(kSection, QStringLiteral("sftpKnownHosts"), knownHosts());
        // An untrusted configure creates no known hosts file, so each host key test decides itself
        // what, if anything, the file holds.
        if (trusted) {
            QDir().mkpath(QFileInfo(knownHosts()).path());
            // On failure QVERIFY returns from configure only, skipping LoadSettings; the test is
            // already marked as failed.
            QVERIFY(writeFile(knownHosts(), server.knownHostsLine()));
        }
        // Runs last so the engine sees every value written above.
        ftp->LoadSettings(kSection);
    }
};

/** The fingerprint of a public key file as OpenSSH's own tool prints it ("SHA256:…"). */
QString opensshFingerprint(const QString& pubFile)
{
    // Runs ssh-keygen -l -f, whose single line is split on spaces; the second field is the
    // fingerprint (value(1) yields an empty string if there is none).
    QProcess p;
    p.start(QStringLiteral("ssh-keygen"), {QStringLiteral("-l"), QStringLiteral("-f"), pubFile});
    // A failed or slow run returns a marker text instead of an empty string, because
    // QString::contains with an empty string is always true and would let the checks pass.
    if (!p.waitForFinished(30000) || p.exitCode() != 0) {
        return QStringLiteral("<ssh-keygen failed>");
    }
    return QString::fromLatin1(p.readAllStandardOutput()).split(QLatin1Char(' ')).value(1);
}

/** How many connections the test sshd has accepted so far (its log sits beside the upload folder). */
int sshdConnections(const SshServer& server)
{
    // The sshd log is read from the parent folder of server.root.
    const QByteArray log = readFile(QFileInfo(server.root).path() + QStringLiteral("/sshd.log"));
    // Counts every accepted connection in the whole log; callers subtract an earlier count to get
    // the connections of one upload.
    return int(log.count("Connection from "));
}

} // namespace

// Each slot that needs the server calls SKIP_WITHOUT_SSH_SERVER first, so sshSettings and
// loginNeedsAPasswordOrAKey still run without one.
class TestSftpTransfer : public QObject
{
    Q_OBJECT

    SshServer m_server;

private slots:
    // Read once for all tests; refusedLoginsAreReportedOnceAndNamed alters only a copy.
    void initTestCase() { m_server = SshServer::fromEnvironment(); }

    // Needs no server: checks the defaults and the trimming that LoadSettings applies.
    void sshSettings()
    {
        Fixture f;
        f.setting(kSection, QStringLiteral("FTPTyp"), QStringLiteral("2"));
        f.ftp->LoadSettings(kSection);
        QCOMPARE(f.ftp->Settings().type, 2);
        QCOMPARE(f.ftp->Settings().sftpKeyFile, QString());
        // Without a value the known hosts live in the data folder.
        QCOMPARE(f.ftp->Settings().sftpKnownHosts, f.app->DataFolder() + QStringLiteral("known_hosts"));

        // Leading and trailing spaces are trimmed on load, as the comparison two lines below
        // shows.
        f.setting(kSection, QStringLiteral("sftpKeyFile"), QStringLiteral(" /home/h/.ssh/id_ed25519 "));
        f.setting(kSection, QStringLiteral("sftpKnownHosts"), QStringLiteral("/home/h/.ssh/known_hosts"));
        f.ftp->LoadSettings(kSection);
        QCOMPARE(f.ftp->Settings().sftpKeyFile, QStringLiteral("/home/h/.ssh/id_ed25519"));
        QCOMPARE(f.ftp->Settings().sftpKnownHosts, QStringLiteral("/home/h/.ssh/known_hosts"));
    }

    // Only the row with neither a password nor a key file counts as incomplete.
    void loginNeedsAPasswordOrAKey_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("keyFile");
        QTest::addColumn<bool>("incomplete");

        // clang-format off
        QTest::newRow("neither")      << QString()              << QString()                   << true;
        QTest::newRow("password")     << QStringLiteral("p")    << QString()                   << false;
        QTest::newRow("key file")     << QString()              << QStringLiteral("/nicht/da") << false;
        // clang-format on
    }

    void loginNeedsAPasswordOrAKey()
    {
        QFETCH(QString, password);
        QFETCH(QString, keyFile);
        QFETCH(bool, incomplete);

        Fixture f;
        f.setting(kSection, QStringLiteral("FTPTyp"), QStringLiteral("2"));
        f.setting(kSection, QStringLiteral("ftpServer"), QStringLiteral("127.0.0.1"));
        f.setting(kSection, QStringLiteral("ftpPort"), QStringLiteral("1")); // nothing listens there
        f.setting(kSection, QStringLiteral("ftpUserName"), QStringLiteral("u"));
        // The "neither" and "key file" rows store the scrambled form of an empty password.
        f.setting(kSection, QStringLiteral("ftpPassword"), ScramblePassword(password, f.app->PasswordKey()));
        f.setting(kSection, QStringLiteral("sftpKeyFile"), keyFile);
        f.ftp->LoadSettings(kSection);
        const QString error = f.upload(f.makeFile(QStringLiteral("a.xml"), "x"));
        // Incomplete settings return no error text. Instead, the UI gets the msgSftpLoginFailed
        // message and the status becomes FtpSettingsIncomplete.
        if (incomplete) {
            QCOMPARE(error, QString());
            QCOMPARE(f.ui.messages(), QStringList{f.msg("msgSftpLoginFailed")});
            QCOMPARE(f.ftp->Status(), int(FtpSettingsIncomplete));
        } else {
            // Complete settings go on to the connection (or to the key file's check) and fail there.
            QVERIFY(f.ui.messages().isEmpty());
            // With a password, the connection to port 1 fails; with the key file, "/nicht/da" does
            // not exist. Both end as FtpFault::Other.
            QVERIFY(!error.isEmpty());
            QCOMPARE(f.ftp->Fault(), FtpFault::Other);
        }
    }

    // Four rows that mix the login kind, the form of the folder and atomic uploads.
    void upload_data()
    {
        QTest::addColumn<QString>("login"); // "password", "key", "key without .pub"
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("atomic"); // upload as ".part", then rename

        // Folders: "@" stands for a new folder in the login's home, "@@" for its full path on the server.
        // clang-format off
        QTest::newRow("password, folder in the home")      << QStringLiteral("password")         << QStringLiteral("@")       << false;
        QTest::newRow("password, absolute folder")         << QStringLiteral("password")         << QStringLiteral("@@/")     << true;
        QTest::newRow("key, folder in the home")           << QStringLiteral("key")              << QStringLiteral("@/Ä b/")  << true;
        QTest::newRow("key without .pub, absolute folder") << QStringLiteral("key without .pub") << QStringLiteral("@@")      << false;
        // clang-format on
    }

    void upload()
    {
        QFETCH(QString, login);
        QFETCH(QString, folder);
        QFETCH(bool, atomic);
        SKIP_WITHOUT_SSH_SERVER(m_server);

        Fixture f;
        f.setting(kSection, QStringLiteral("ftpAtomicUpload"), atomic ? QStringLiteral("1") : QStringLiteral("0"));
        // makeFolder returns a name relative to server.root; local is the path where the test
        // itself reads the result.
        const QString name = m_server.makeFolder();
        QString local = m_server.root + QLatin1Char('/') + name; // where the file lands
        // The upload does not create missing folders (see missingFolderAfterTheLogin), so this
        // row's subfolder with a space and a non-ASCII letter is made beforehand, with every Qt
        // permission flag set.
        if (folder.contains(QStringLiteral("Ä b"))) {
            local += QStringLiteral("/Ä b");
            QDir().mkpath(local);
            QFile::setPermissions(local, QFileDevice::Permissions(0x7777));
        }
        // "@@" must be replaced before "@", or the second replace would turn "@@" into the name
        // twice. Example: "@@/" becomes root/name/, and "@/Ä b/" becomes name/Ä b/.
        folder.replace(QLatin1String("@@"), m_server.root + QLatin1Char('/') + name);
        folder.replace(QLatin1String("@"), name);
        QString keyFile;
        if (login == QLatin1String("key")) {
            keyFile = m_server.key;
        } else if (login == QLatin1String("key without .pub")) {
            // Only the private key: the public one is derived from it.
            keyFile = f.dir.filePath(QStringLiteral("id_nur_privat"));
            QVERIFY(QFile::copy(m_server.key, keyFile));
        }
        f.configure(m_server, folder, keyFile);

        // 700 KiB of 'a' plus 8 bytes (CR, LF, NUL, 0xff), 716808 bytes in all. The explicit
        // length is needed because the literal holds a NUL. The byte-exact comparison below proves
        // a binary transfer.
        QByteArray content(700 * 1024, 'a');
        content.append("Ende\r\n\x00\xff", 8);
        // The local subfolder "sub/" does not reach the server; only the file name katalog.xml
        // lands in the folder.
        QCOMPARE(f.upload(f.makeFile(QStringLiteral("sub/katalog.xml"), content)), QString());
        QCOMPARE(f.ftp->Status(), int(FtpComplete));
        QCOMPARE(f.ftp->Fault(), FtpFault::None);
        // Exactly two status changes are recorded, and in this order.
        QCOMPARE(f.statuses, (QList<int>{FtpTransferring, FtpComplete}));
        QCOMPARE(readFile(local + QStringLiteral("/katalog.xml")), content);
        const QStringList& log = f.ftp->Messages();
        QVERIFY2(log.contains(QStringLiteral("Angemeldet als %1.").arg(m_server.user)),
                 qPrintable(log.join(QLatin1Char('\n'))));
        // The log must name the host key that was confirmed, with the same fingerprint OpenSSH
        // prints.
        QVERIFY2(log.join(QLatin1Char('\n')).contains(opensshFingerprint(m_server.hostKeyPub)),
                 "the confirmed host key is named");
        // Verified through the file's attributes on the server.
        QVERIFY2(log.contains(QStringLiteral("Größe auf dem Server bestätigt (%1 Bytes).").arg(content.size())),
                 qPrintable(log.join(QLatin1Char('\n'))));
        // The rename message appears only for atomic rows.
        QCOMPARE(log.contains(QStringLiteral("Datei katalog.xml.part wird umbenannt...")), atomic);

        // Progress: begins at 0 of the size, reaches the size, ends with 0 of 0.
        QVERIFY(f.progress.size() >= 3);
        // The first report gives 0 of the full size, the one before last reaches the full size,
        // and the last resets to 0 of 0.
        QCOMPARE(f.progress.first().bytesSent, qint64(0));
        QCOMPARE(f.progress.first().total, qint64(content.size()));
        QCOMPARE(f.progress.at(f.progress.size() - 2).bytesSent, qint64(content.size()));
        QCOMPARE(f.progress.last().total, qint64(0));

        // A second, shorter file of that name replaces the first completely.
        QCOMPARE(f.upload(f.makeFile(QStringLiteral("other/katalog.xml"), "<neu/>")), QString());
        QCOMPARE(readFile(local + QStringLiteral("/katalog.xml")), QByteArray("<neu/>"));
        QCOMPARE(f.ftp->Status(), int(FtpComplete));
        // A single file remains, so an atomic upload leaves no ".part" file behind.
        QCOMPARE(QDir(local).entryList(QDir::Files), QStringList{QStringLiteral("katalog.xml")});
        // The fixture's leaks check must find neither the plain password nor its scrambled form.
        QVERIFY(!f.leaks(m_server.password, QString()));
        QVERIFY(!f.leaks(ScramblePassword(m_server.password, f.app->PasswordKey()), QString()));
    }

    // Without a known hosts file, the server's key is unknown and the upload stops before any
    // login.
    void unknownHostKeyIsRefusedUntilAccepted()
    {
        SKIP_WITHOUT_SSH_SERVER(m_server);
        Fixture f;
        const QString folder = m_server.makeFolder();
        f.configure(m_server, folder, {}, false);
        const QString fingerprint = opensshFingerprint(m_server.hostKeyPub);

        // The error names the fingerprint, host:port and the --accept-host-key option, and the
        // refused key stays available through RefusedHostKey.
        const QString error = f.upload(f.makeFile(QStringLiteral("a.csv"), "a;b\r\n"));
        QVERIFY2(error.contains(fingerprint), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("%1:%2").arg(m_server.host).arg(m_server.port)), qPrintable(error));
        QVERIFY2(error.contains(QLatin1String("--accept-host-key")), "the message says how to accept the key");
        QCOMPARE(f.ftp->Fault(), FtpFault::HostKeyUnknown);
        QCOMPARE(f.ftp->RefusedHostKey().key.Fingerprint(), fingerprint);
        QVERIFY2(f.ftp->RefusedHostKeyText().contains(fingerprint), qPrintable(f.ftp->RefusedHostKeyText()));
        QVERIFY2(f.statuses.isEmpty(), "no login with an unknown host key");
        QVERIFY(!QFile::exists(m_server.root + QLatin1Char('/') + folder + QStringLiteral("/a.csv")));
        QVERIFY2(!QFile::exists(f.knownHosts()), "a refused key is not written down");

        // The owner accepts: the key is stored (folder and file created) and the next upload goes through.
        f.ftp->AcceptRefusedHostKey();
        QCOMPARE(readFile(f.knownHosts()), m_server.knownHostsLine());
        QCOMPARE(f.ftp->Fault(), FtpFault::None);
        QCOMPARE(f.upload(f.makeFile(QStringLiteral("a.csv"), "a;b\r\n")), QString());
        QCOMPARE(readFile(m_server.root + QLatin1Char('/') + folder + QStringLiteral("/a.csv")), QByteArray("a;b\r\n"));
        // The second, successful upload leaves the file unchanged, without a duplicate line.
        QCOMPARE(readFile(f.knownHosts()), m_server.knownHostsLine());
        // Nothing left to accept now.
        QVERIFY_THROWS_EXCEPTION(AppError, f.ftp->AcceptRefusedHostKey());
    }

    // SetAcceptUnknownHostKey(true) lets an unknown key through on the first upload and appends it
    // to the file.
    void acceptingUnknownKeysUpFrontStoresTheKey()
    {
        SKIP_WITHOUT_SSH_SERVER(m_server);
        Fixture f;
        const QString folder = m_server.makeFolder();
        f.configure(m_server, folder, {}, false);
        // An earlier entry of another server stays.
        QDir().mkpath(QFileInfo(f.knownHosts()).path());
        // The entry ends with a newline, so the server's line appended after it starts a line of
        // its own.
        const QByteArray other =
            "anderer.example.org ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAINMiQuzP2uFqB73sIz8BBsWwNzizCwQgykcoY2ZtT9YJ\n";
        QVERIFY(writeFile(f.knownHosts(), other));
        f.ftp->SetAcceptUnknownHostKey(true);
        QCOMPARE(f.upload(f.makeFile(QStringLiteral("a.csv"), "1")), QString());
        // The earlier entry is kept and the new line follows it; the file is not rewritten from
        // scratch.
        QCOMPARE(readFile(f.knownHosts()), other + m_server.knownHostsLine());
        QCOMPARE(readFile(m_server.root + QLatin1Char('/') + folder + QStringLiteral("/a.csv")), QByteArray("1"));
    }

    // A different key of the same type for this host and port counts as changed, which is a case
    // apart from unknown.
    void changedHostKeyIsAlwaysRefused()
    {
        SKIP_WITHOUT_SSH_SERVER(m_server);
        Fixture f;
        const QString folder = m_server.makeFolder();
        f.configure(m_server, folder, {}, false);
        // The known hosts hold another key of the same type for this host and port.
        const QByteArray stale = m_server.knownHostsLineFor(m_server.wrongKey + QStringLiteral(".pub"));
        QVERIFY(!stale.isEmpty());
        QDir().mkpath(QFileInfo(f.knownHosts()).path());
        QVERIFY(writeFile(f.knownHosts(), stale));
        // Not even the owner's standing permission for new keys lets a changed one through.
        f.ftp->SetAcceptUnknownHostKey(true);

        const QString error = f.upload(f.makeFile(QStringLiteral("a.csv"), "x"));
        QVERIFY2(error.contains(opensshFingerprint(m_server.hostKeyPub)), qPrintable(error));
        QVERIFY2(error.contains(opensshFingerprint(m_server.wrongKey + QStringLiteral(".pub"))), qPrintable(error));
        // The error names both fingerprints and the known hosts file in native separators.
        QVERIFY2(error.contains(QDir::toNativeSeparators(f.knownHosts())), qPrintable(error));
        QCOMPARE(f.ftp->Fault(), FtpFault::HostKeyChanged);
        QVERIFY(f.statuses.isEmpty());
        // A changed key cannot be accepted through AcceptRefusedHostKey, and the file stays as it
        // was.
        QVERIFY_THROWS_EXCEPTION(AppError, f.ftp->AcceptRefusedHostKey());
        QCOMPARE(readFile(f.knownHosts()), stale);
        QVERIFY(!QFile::exists(m_server.root + QLatin1Char('/') + folder + QStringLiteral("/a.csv")));
    }

    // The entry uses OpenSSH's "[host]:port" form for a non-default port.
    void knownKeyOfAnotherTypeIsRefused()
    {
        SKIP_WITHOUT_SSH_SERVER(m_server);
        Fixture f;
        const QString folder = m_server.makeFolder();
        f.configure(m_server, folder, {}, false);
        // The server has an ed25519 key; the file knows it with an ECDSA key (as after a change of key type).
        const QByteArray stale = QStringLiteral("[%1]:%2 ").arg(m_server.host).arg(m_server.port).toUtf8()
                                 + "ecdsa-sha2-nistp256 AAAAE2VjZHNhLXNoYTItbmlzdHAyNTYAAAAIbmlzdHAyNTYAAABBBK+ZTriA+"
                                   "UE6AX1i67UMBpf2SVKJBrxpiYrKRGsNxev/UpgVu6FR0DVa9JNW9RvTJGBB+WdsBYphdXXjzBNeIZ0=\n";
        QDir().mkpath(QFileInfo(f.knownHosts()).path());
        QVERIFY(writeFile(f.knownHosts(), stale));
        f.ftp->SetAcceptUnknownHostKey(true);

        const QString error = f.upload(f.makeFile(QStringLiteral("a.csv"), "x"));
        QVERIFY2(error.contains(QStringLiteral("Hostschlüssel anderer Art")), qPrintable(error));
        // Another key type is reported as FtpFault::Other, not HostKeyChanged, and accept-unknown
        // does not store the new key.
        QCOMPARE(f.ftp->Fault(), FtpFault::Other);
        QVERIFY(f.statuses.isEmpty());
        QCOMPARE(readFile(f.knownHosts()), stale);
        QVERIFY(!QFile::exists(m_server.root + QLatin1Char('/') + folder + QStringLiteral("/a.csv")));
    }

    void refusedLoginsAreReportedOnceAndNamed_data()
    {
        QTest::addColumn<QString>("login"); // "password" or "key"
        QTest::addColumn<QString>("cause");

        // clang-format off
        QTest::newRow("wrong password") << QStringLiteral("password") << QStringLiteral("Passwort wurden abgewiesen");
        QTest::newRow("wrong key")      << QStringLiteral("key")      << QStringLiteral("Schlüsseldatei (sftpKeyFile) abgewiesen");
        // clang-format on
    }

    void refusedLoginsAreReportedOnceAndNamed()
    {
        QFETCH(QString, login);
        QFETCH(QString, cause);
        SKIP_WITHOUT_SSH_SERVER(m_server);

        Fixture f;
        // A copy, so the wrong password never reaches m_server, which later tests use.
        SshServer server = m_server;
        const QString wrongPassword = QStringLiteral("falsch-Geheim-7391");
        if (login == QLatin1String("password")) {
            server.password = wrongPassword;
            f.configure(server, m_server.makeFolder());
        } else {
            f.configure(server, m_server.makeFolder(), m_server.wrongKey);
        }
        // Setting FtpComplete and clearing statuses first lets the checks below prove that a
        // refused login changes neither the status nor the recorded statuses.
        f.ftp->SetStatus(FtpComplete);
        f.statuses.clear();
        // Exactly one new sshd connection means the refused login is not retried.
        const int connectionsBefore = sshdConnections(m_server);
        const QString error = f.upload(f.makeFile(QStringLiteral("a.xml"), "x"));
        QVERIFY2(error.contains(cause), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("SFTP-Server %1:%2").arg(server.host).arg(server.port)),
                 qPrintable(error));
        QCOMPARE(f.ftp->Fault(), FtpFault::LoginRefused);
        QCOMPARE(f.ftp->Status(), int(FtpComplete)); // a failed login leaves the status as it was
        QVERIFY(f.statuses.isEmpty());
        QCOMPARE(sshdConnections(m_server) - connectionsBefore, 1);
        // The wrong password must not appear in the error text.
        QVERIFY(!f.leaks(wrongPassword, error));
    }

    void missingFolderAfterTheLogin()
    {
        SKIP_WITHOUT_SSH_SERVER(m_server);
        Fixture f;
        const QString folder = m_server.makeFolder() + QStringLiteral("/gibt-es-nicht");
        f.configure(m_server, folder);
        const QString error = f.upload(f.makeFile(QStringLiteral("a.xml"), "x"));
        QVERIFY2(error.contains(QStringLiteral("Der Ordner %1 ist auf dem Server nicht vorhanden").arg(folder)),
                 qPrintable(error));
        QCOMPARE(f.ftp->Fault(), FtpFault::Other);
        // The status has already moved to FtpTransferring when the folder turns out to be missing,
        // and it stays there.
        QCOMPARE(f.ftp->Status(), int(FtpTransferring));
        QVERIFY(!f.leaks(m_server.password, error));
    }

    void ftpProxyIsNotUsedForSftp()
    {
        SKIP_WITHOUT_SSH_SERVER(m_server);
        Fixture f;
        const QString folder = m_server.makeFolder();
        // A proxy that does not exist: going through it would fail.
        f.setting(QStringLiteral("Settings"), QStringLiteral("Proxy"), QStringLiteral("1"));
        f.setting(QStringLiteral("Settings"), QStringLiteral("ProxyServer"), QStringLiteral("127.0.0.1"));
        f.setting(QStringLiteral("Settings"), QStringLiteral("ProxyPort"), QStringLiteral("1"));
        f.configure(m_server, folder);
        QVERIFY(f.ftp->Settings().proxy.enabled);
        QCOMPARE(f.upload(f.makeFile(QStringLiteral("a.xml"), "x")), QString());
        QCOMPARE(readFile(m_server.root + QLatin1Char('/') + folder + QStringLiteral("/a.xml")), QByteArray("x"));
        // The upload goes straight to the server, and the log says the proxy is not used for SFTP.
        QVERIFY(f.ftp->Messages().join(QLatin1Char('\n')).contains(QStringLiteral("Proxy wird für SFTP nicht")));
    }

    void cancelInTheMiddle_data()
    {
        QTest::addColumn<bool>("atomic");

        QTest::newRow("plain") << false;
        QTest::newRow("atomic") << true;
    }

    void cancelInTheMiddle()
    {
        QFETCH(bool, atomic);
        SKIP_WITHOUT_SSH_SERVER(m_server);
        Fixture f;
        const QString folder = m_server.makeFolder();
        f.setting(kSection, QStringLiteral("ftpAtomicUpload"), atomic ? QStringLiteral("1") : QStringLiteral("0"));
        f.configure(m_server, folder);
        // Requests the cancel from the first report with bytes sent while transferring; the status
        // check ensures it is set only once.
        f.ftp->OnProgress = [&f](const FtpProgress& p) {
            if (p.bytesSent > 0 && f.ftp->Status() == FtpTransferring) {
                f.ftp->SetStatus(FtpCancelRequested);
            }
        };
        // An empty file resized to 200 MiB (209715200 bytes), large enough for the cancel to
        // arrive before the end.
        const QString path = f.makeFile(QStringLiteral("gross.zip"), QByteArray());
        QFile big(path);
        QVERIFY(big.open(QIODevice::ReadWrite));
        QVERIFY(big.resize(qint64(200) * 1024 * 1024));
        big.close();
        // A cancel returns no error text, leaves FtpCancelRequested and no fault, and never
        // records FtpComplete.
        QCOMPARE(f.upload(path), QString());
        QCOMPARE(f.ftp->Status(), int(FtpCancelRequested));
        QCOMPARE(f.ftp->Fault(), FtpFault::None);
        QVERIFY(!f.statuses.contains(FtpComplete));
        // In atomic mode the final name does not exist, so QFileInfo reports size 0, which also
        // passes. In plain mode a partial file stays behind, which makes the folder listing below
        // non-empty.
        QVERIFY(QFileInfo(m_server.root + QLatin1Char('/') + folder + QStringLiteral("/gross.zip")).size()
                < qint64(200) * 1024 * 1024);
        // Atomic: neither the final name nor the ".part" file is left behind.
        QCOMPARE(QDir(m_server.root + QLatin1Char('/') + folder).entryList(QDir::Files).isEmpty(), atomic);
    }
};

// A main without a GUI application; the moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestSftpTransfer)
#include "tst_sftp_transfer.moc"
