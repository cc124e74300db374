/*
 * Runs integration tests of the FTP upload engine through an UploadInstallation fixture. Each test
 * writes settings into the installation's settings file, lets the engine load them and runs an
 * upload. It then checks the returned error text, the engine's status and the statuses it
 * reported, its protocol log, the upload log lines and the stored file. Tests that need the shared
 * vsftpd skip when the environment names none. Others start their own servers: a private vsftpd
 * through the server script, Python scripts that write their port to a file, or a raw socket that
 * never answers. Pure decisions such as IsPassingFtpFault are checked without any server.
 */
#include "app/app_error.h"
#include "app/app_mod.h"
#include "app/ini_file.h"
#include "app/messages.h"
#include "app/password_scrambler.h"
#include "ftp_server_facts.h"
#include "transfer/ftp_errors.h"
#include "transfer/ftp_transfer.h"
#include "transfer/upload_log.h"
#include "upload_installation.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUuid>

#include <arpa/inet.h>
#include <curl/curl.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The format section the FTP keys are written to and loaded from. It also appears as the second
// field of each upload log line.
const QString kSection = QStringLiteral("Motoso");

QString serverScript()
{
    return QStringLiteral(PORTELO_TEST_DATA "/../../../../scripts/ftp-server");
}

/** A second vsftpd of our own, for the test that stops a server in the middle of a transfer. */
struct PrivateServer
{
    QTemporaryDir state;
    FtpServer facts;

    // Runs the server script with one command, pointing it at this object's own state folder and
    // at port 2400 through the environment. It succeeds only on a normal exit with code 0 within
    // 60 s.
    bool run(const QString& command) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PORTELO_FTP_STATE"), state.path());
        env.insert(QStringLiteral("PORTELO_FTP_PORT"), QStringLiteral("2400"));
        p.setProcessEnvironment(env);
        p.start(serverScript(), {command});
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    bool start()
    {
        if (!run(QStringLiteral("start"))) {
            return false;
        }
        // The script writes the server's facts into the state folder, and start only succeeds if
        // they are valid.
        facts = FtpServer::fromFactsFile(state.filePath(QStringLiteral("ftp-server.env")));
        return facts.valid();
    }

    // The server is stopped even when start or the test failed partway.
    ~PrivateServer() { run(QStringLiteral("stop")); }
};

/** A server of one of the Python scripts in data/, on a port of its own that it writes to a file. */
struct PythonServer
{
    QTemporaryDir dir;
    QProcess process;
    int port = 0;

    bool start(const QString& script, const QStringList& arguments)
    {
        const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                 : QStringLiteral("python3");
        const QString portFile = dir.filePath(QStringLiteral("port"));
        // The port file comes first, then the caller's arguments; the script writes the port it
        // listens on into that file.
        process.start(python, QStringList{QStringLiteral(PORTELO_TEST_DATA "/") + script, portFile} + arguments);
        if (!process.waitForStarted(10000)) {
            return false;
        }
        // Polls for up to 400 rounds, sleeping 25 ms while the file cannot be opened. It stops as
        // soon as a port is read or the process has ended, and port stays 0 if neither happens.
        for (int i = 0; i < 400 && port == 0 && process.state() == QProcess::Running; ++i) {
            QFile f(portFile);
            if (f.open(QIODevice::ReadOnly)) {
                port = f.readAll().trimmed().toInt();
            } else {
                QThread::msleep(25);
            }
        }
        return port > 0;
    }

    ~PythonServer()
    {
        process.kill();
        process.waitForFinished();
    }
};

/** The SITE proxy of data/site_proxy.py. */
struct SiteProxy : PythonServer
{
    bool start(const QString& user, const QString& password)
    {
        // The proxy receives its log file, the user and the password it expects after the port
        // file.
        return PythonServer::start(QStringLiteral("site_proxy.py"), {logFile(), user, password});
    }

    QString logFile() const { return dir.filePath(QStringLiteral("proxy.log")); }
    QString log() const
    {
        QFile f(logFile());
        // A missing log reads as empty, so checks on it fail instead of throwing.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

/** A server of data/faulty_servers.py: a relay that drops the first connection, or an FTP server with faults. */
struct FaultyServer : PythonServer
{
    bool start(const QStringList& arguments)
    {
        return PythonServer::start(QStringLiteral("faulty_servers.py"), arguments);
    }

    /** The FTP server in mode, storing into root(). */
    bool startFtp(const QString& mode) { return start({QStringLiteral("ftp"), mode, root()}); }
    /** Where the FTP server stores uploads, apart from the port file. */
    QString root() const
    {
        const QString path = dir.filePath(QStringLiteral("root"));
        // Created on every call, so facts() and startFtp can be called in any order.
        QDir().mkpath(path);
        return path;
    }
    FtpServer facts() const
    {
        // The root is the folder the server stores into, which lets remoteContent read an upload
        // straight from disk.
        return FtpServer{QStringLiteral("127.0.0.1"), port, QStringLiteral("u"), QStringLiteral("Pw-4711"), root(), {}};
    }
};

/** An upload installation with the format's FTP account. */
struct Fixture : UploadInstallation
{
    /** The format section's FTP keys for server; the folder key is left out when folder is null. */
    void configure(const FtpServer& server, const QString& folder, bool passive = true, int type = 0) const
    {
        // Writes the server's FTP keys, with the password scrambled by the installation's key, and
        // then sets the passive mode and the type. Type 1 is what the TLS tests use.
        server.writeSettings(app->SettingsFile(), kSection, folder, app->PasswordKey());
        setting(kSection, QStringLiteral("ftpPassivMode"), passive ? QStringLiteral("1") : QStringLiteral("0"));
        setting(kSection, QStringLiteral("FTPTyp"), QString::number(type));
    }

    QString makeLargeFile(const QString& name, qint64 size) const
    {
        // Creates the file empty and then resizes it, so a large file costs no time to fill.
        const QString path = makeFile(name, QByteArray());
        QFile f(path);
        f.open(QIODevice::ReadWrite);
        f.resize(size);
        return path;
    }
};

QByteArray remoteContent(const FtpServer& server, const QString& remotePath)
{
    QFile f(server.root + remotePath);
    // "<missing>" makes a failed comparison show that the file is absent rather than empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

class TestFtpTransfer : public QObject
{
    Q_OBJECT

    FtpServer m_server;

private slots:
    // Tests that need this server call SKIP_WITHOUT_FTP_SERVER, so the suite still runs where none
    // is configured.
    void initTestCase() { m_server = FtpServer::fromEnvironment(); }

    void settingsAndDefaults()
    {
        Fixture f;
        f.setting(kSection, QStringLiteral("ftpServer"), QStringLiteral("ftp.example.org"));
        f.setting(
            kSection, QStringLiteral("ftpPassword"), ScramblePassword(QStringLiteral("geheim"), f.app->PasswordKey()));
        f.setting(kSection, QStringLiteral("ftpCAFile"), QStringLiteral("/etc/portal-ca.pem"));
        f.setting(QStringLiteral("Settings"), QStringLiteral("Proxy"), QStringLiteral("1"));
        f.setting(QStringLiteral("Settings"), QStringLiteral("ProxyServer"), QStringLiteral("proxy.local"));
        f.setting(QStringLiteral("Settings"), QStringLiteral("ProxyUserName"), QStringLiteral("pu"));
        f.setting(QStringLiteral("Settings"),
                  QStringLiteral("ProxyPassword"),
                  ScramblePassword(QStringLiteral("pp"), f.app->PasswordKey()));
        f.ftp->LoadSettings(kSection);
        FtpSettings s = f.ftp->Settings();
        QCOMPARE(s.server, QStringLiteral("ftp.example.org"));
        // Keys that are not set load as defaults: port 21, folder "/", passive on, type 0, and
        // port 21 for the proxy too.
        QCOMPARE(s.port, 21);
        QCOMPARE(s.password, QStringLiteral("geheim"));
        QCOMPARE(s.folder, QStringLiteral("/"));
        QCOMPARE(s.passive, true);
        QCOMPARE(s.type, 0);
        QCOMPARE(s.caFile, QStringLiteral("/etc/portal-ca.pem"));
        QVERIFY(s.proxy.enabled);
        QCOMPARE(s.proxy.server, QStringLiteral("proxy.local"));
        QCOMPARE(s.proxy.port, 21);
        QCOMPARE(s.proxy.userName, QStringLiteral("pu"));
        QCOMPARE(s.proxy.password, QStringLiteral("pp"));

        // Proxy off: every proxy value is cleared, also after a load that had them.
        f.setting(QStringLiteral("Settings"), QStringLiteral("Proxy"), QStringLiteral("0"));
        // A port that is not a number loads as 21, the same as a missing one.
        f.setting(kSection, QStringLiteral("ftpPort"), QStringLiteral("abc"));
        f.ftp->LoadSettings(kSection);
        s = f.ftp->Settings();
        QVERIFY(!s.proxy.enabled);
        QVERIFY(s.proxy.server.isEmpty());
        QVERIFY(s.proxy.userName.isEmpty());
        QVERIFY(s.proxy.password.isEmpty());
        QCOMPARE(s.proxy.port, 0);
        QCOMPARE(s.port, 21);
    }

    void incompleteSettings_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("messageKey");

        // clang-format off
        QTest::newRow("no server")                   << QString()            << QStringLiteral("u") << QStringLiteral("p") << QStringLiteral("msgFTPServerFailed");
        // The checks run in order (server, then user, then password), and only the first missing
        // value is reported.
        QTest::newRow("nothing at all")              << QString()            << QString()           << QString()           << QStringLiteral("msgFTPServerFailed");
        QTest::newRow("no user name and no password") << QStringLiteral("127.0.0.1") << QString()   << QString()           << QStringLiteral("msgUserNameFailed");
        QTest::newRow("no password")                 << QStringLiteral("127.0.0.1") << QStringLiteral("u") << QString()    << QStringLiteral("msgPasswordFailed");
        // clang-format on
    }

    void incompleteSettings()
    {
        QFETCH(QString, server);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, messageKey);

        Fixture f;
        f.setting(kSection, QStringLiteral("ftpServer"), server);
        f.setting(kSection, QStringLiteral("ftpUserName"), user);
        f.setting(kSection, QStringLiteral("ftpPassword"), ScramblePassword(password, f.app->PasswordKey()));
        f.ftp->LoadSettings(kSection);
        const QString error = f.upload(f.makeFile(QStringLiteral("a.xml"), "x"));
        // Incomplete settings give no returned error. They are reported as one message to the user
        // and as the FtpSettingsIncomplete status, reported exactly once.
        QCOMPARE(error, QString());
        QCOMPARE(f.ui.messages(), QStringList{f.msg(messageKey.toLatin1().constData())});
        QCOMPARE(f.ftp->Status(), int(FtpSettingsIncomplete));
        QCOMPARE(f.statuses, QList<int>{FtpSettingsIncomplete});
        QVERIFY2(f.ftp->Messages().isEmpty(), "no connection is attempted");
    }

    void rejectedAddresses_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("cause");

        // A stored port outside 1..65535 loads as 21 (tst_ftp_settings); settings given to the engine directly
        // (SetSettings) are still checked.
        // clang-format off
        QTest::newRow("path in the name")  << QStringLiteral("ftp.example.org/anders") << 21    << QStringLiteral("Servername");
        QTest::newRow("login in the name") << QStringLiteral("jemand@ftp.example.org") << 21    << QStringLiteral("Servername");
        QTest::newRow("blank in the name") << QStringLiteral("ftp example")            << 21    << QStringLiteral("Servername");
        QTest::newRow("port too large")    << QStringLiteral("127.0.0.1")              << 70000 << QStringLiteral("Portnummer");
        QTest::newRow("port zero")         << QStringLiteral("127.0.0.1")              << 0     << QStringLiteral("Portnummer");
        // clang-format on
    }

    void rejectedAddresses()
    {
        QFETCH(QString, server);
        QFETCH(int, port);
        QFETCH(QString, cause);

        // A settings value must not change what the address means, so such values fail before any connection.
        Fixture f;
        f.setting(kSection, QStringLiteral("ftpServer"), server);
        f.setting(kSection, QStringLiteral("ftpUserName"), QStringLiteral("u"));
        f.setting(kSection, QStringLiteral("ftpPassword"), ScramblePassword(QStringLiteral("p"), f.app->PasswordKey()));
        f.ftp->LoadSettings(kSection);
        FtpSettings settings = f.ftp->Settings();
        settings.port = port;
        // Only the port comes from the row; the server name from the row still passes through
        // LoadSettings unchanged.
        f.ftp->SetSettings(settings);
        const QString error = f.upload(f.makeFile(QStringLiteral("a.xml"), "x"));
        QVERIFY2(error.contains(cause), qPrintable(error));
        // The status stays at the fresh engine's FtpIdle: no transfer status is reported for a
        // refused address.
        QCOMPARE(f.ftp->Status(), int(FtpIdle));
        QVERIFY(f.ftp->Messages().isEmpty());
    }

    void upload_data()
    {
        QTest::addColumn<bool>("passive");
        QTest::addColumn<bool>("tls");

        // clang-format off
        QTest::newRow("plain passive") << true  << false;
        QTest::newRow("plain active")  << false << false;
        QTest::newRow("TLS passive")   << true  << true;
        QTest::newRow("TLS active")    << false << true;
        // clang-format on
    }

    void upload()
    {
        QFETCH(bool, passive);
        QFETCH(bool, tls);
        SKIP_WITHOUT_FTP_SERVER(m_server);

        Fixture f;
        const QString folder = m_server.makeFolder();
        f.configure(m_server, folder, passive, tls ? 1 : 0);
        if (tls) {
            f.setting(kSection, QStringLiteral("ftpCAFile"), m_server.ca);
        }
        f.ftp->LoadSettings(kSection);
        QByteArray content(300 * 1024, 'a');
        // Appends CR LF, a NUL and a 0xFF byte with an explicit length of 8, since the literal
        // holds a NUL. Binary mode must store these bytes unchanged.
        content.append("Ende\r\n\x00\xff", 8);
        // The local file sits in a subfolder, but only its file name is used on the server.
        const QString local = f.makeFile(QStringLiteral("sub/katalog.xml"), content);
        QCOMPARE(f.upload(local), QString());
        QCOMPARE(f.ftp->Status(), int(FtpComplete));
        QCOMPARE(f.statuses, (QList<int>{FtpTransferring, FtpComplete}));
        QCOMPARE(remoteContent(m_server, folder + QStringLiteral("/katalog.xml")), content);

        const QStringList& log = f.ftp->Messages();
        QVERIFY2(log.contains(QStringLiteral("->> CWD ") + folder), qPrintable(log.join(QLatin1Char('\n'))));
        QVERIFY(log.contains(QStringLiteral("->> TYPE I")));
        QVERIFY(log.contains(QStringLiteral("->> STOR katalog.xml")));
        QVERIFY(log.contains(QStringLiteral("->> PASS ****")));
        // The TLS commands appear exactly when TLS is set, so plain uploads are shown to send no
        // AUTH TLS.
        QCOMPARE(log.contains(QStringLiteral("->> AUTH TLS")), tls);
        QCOMPARE(log.contains(QStringLiteral("->> PROT P")), tls);
        // Verified with one SIZE on the same connection; stored under its own name, no rename.
        QVERIFY(log.contains(QStringLiteral("->> SIZE katalog.xml")));
        // Only one PASS, so the SIZE check ran on the same connection without a second login.
        QCOMPARE(log.count(QStringLiteral("->> PASS ****")), 1);
        QVERIFY2(!log.join(QLatin1Char('\n')).contains(QLatin1String("Content-Length")),
                 "the size request's made-up headers are no protocol lines");
        QVERIFY(!log.contains(QStringLiteral("->> RNFR katalog.xml.part")));
        QVERIFY(!f.leaks(m_server.password, QString()));
        const QList<QStringList> lines = f.logLines();
        QCOMPARE(lines.size(), 1);
        // An upload log line has 8 fields. Fields 1 to 4 are the section, host:port, the remote
        // path and the byte count, field 6 is the result, and field 7 holds the cause the fault
        // tests search.
        QCOMPARE(lines.at(0).size(), 8);
        QCOMPARE(lines.at(0).mid(1, 4),
                 (QStringList{kSection,
                              QStringLiteral("%1:%2").arg(m_server.host).arg(m_server.port),
                              folder + QStringLiteral("/katalog.xml"),
                              QString::number(content.size())}));
        QCOMPARE(lines.at(0).at(6), QStringLiteral("OK"));

        // Progress: begins at 0 of the size, reaches the size, ends with 0 of 0.
        QVERIFY(f.progress.size() >= 3);
        QCOMPARE(f.progress.first().bytesSent, qint64(0));
        QCOMPARE(f.progress.first().total, qint64(content.size()));
        QCOMPARE(f.progress.at(f.progress.size() - 2).bytesSent, qint64(content.size()));
        QVERIFY(f.progress.at(f.progress.size() - 2).text.contains(QLatin1String(" KB/s")));
        QCOMPARE(f.progress.last().total, qint64(0));

        // A second upload of a file of that name replaces it, from the status the first left.
        const QByteArray shorter("<neu/>");
        // The second upload starts from the FtpComplete status the first one left and overwrites
        // the file with shorter content.
        QCOMPARE(f.upload(f.makeFile(QStringLiteral("other/katalog.xml"), shorter)), QString());
        QCOMPARE(remoteContent(m_server, folder + QStringLiteral("/katalog.xml")), shorter);
        QCOMPARE(f.ftp->Status(), int(FtpComplete));
    }

    void defaultFolderIsTheRoot()
    {
        SKIP_WITHOUT_FTP_SERVER(m_server);
        Fixture f;
        f.configure(m_server, QString());
        f.ftp->LoadSettings(kSection);
        // A UUID name keeps this file from clashing with other tests in the shared root folder.
        const QString name = QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".csv");
        QCOMPARE(f.upload(f.makeFile(name, "a;b\r\n")), QString());
        QVERIFY(f.ftp->Messages().contains(QStringLiteral("->> CWD /")));
        QCOMPARE(remoteContent(m_server, QStringLiteral("/") + name), QByteArray("a;b\r\n"));
    }

    void tlsWithoutTheCaIsRefused()
    {
        SKIP_WITHOUT_FTP_SERVER(m_server);
        Fixture f;
        const QString folder = m_server.makeFolder();
        f.configure(m_server, folder, true, 1);
        f.ftp->LoadSettings(kSection);
        // The status is set beforehand so that an unchanged FtpComplete afterwards shows the
        // failure came before any transfer began.
        f.ftp->SetStatus(FtpComplete);
        f.statuses.clear();
        const QString error = f.upload(f.makeFile(QStringLiteral("a.xml"), "x"));
        QVERIFY2(error.contains(QLatin1String("Zertifikat")), qPrintable(error));
        QVERIFY2(error.contains(m_server.host + QLatin1Char(':') + QString::number(m_server.port)), qPrintable(error));
        QCOMPARE(f.ftp->Status(), int(FtpComplete));
        QVERIFY(f.statuses.isEmpty());
        QVERIFY(!QFile::exists(m_server.root + folder + QStringLiteral("/a.xml")));
        // The certificate check must fail before the login, so the password never goes over an
        // unverified connection.
        QVERIFY2(!f.ftp->Messages().contains(QStringLiteral("->> PASS ****")),
                 "no password is sent before TLS verifies");
    }

    void faults_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("cause");
        QTest::addColumn<bool>("loginRefused"); // what the owner learns from Fault(): trying again cannot help
        QTest::addColumn<int>("tries");         // with ftpRetries 2: only a fault that can pass is tried again

        // clang-format off
        QTest::newRow("server not listening") << QStringLiteral("port")     << int(FtpComplete)     << QStringLiteral("nicht erreichbar") << false << 3;
        QTest::newRow("login refused")        << QStringLiteral("password") << int(FtpComplete)     << QStringLiteral("abgewiesen")       << true  << 1;
        // The missing folder is found after the login, so the status moved to FtpTransferring and
        // stays there.
        QTest::newRow("missing folder")       << QStringLiteral("folder")   << int(FtpTransferring) << QStringLiteral("nicht vorhanden")  << false << 1;
        QTest::newRow("missing CA file")      << QStringLiteral("cafile")   << int(FtpComplete)     << QStringLiteral("Zertifikatsdatei") << false << 1;
        // clang-format on
    }

    void faults()
    {
        QFETCH(QString, fault);
        QFETCH(int, status);
        QFETCH(QString, cause);
        QFETCH(bool, loginRefused);
        QFETCH(int, tries);
        SKIP_WITHOUT_FTP_SERVER(m_server);

        Fixture f;
        FtpServer server = m_server;
        QString folder = m_server.makeFolder();
        if (fault == QLatin1String("port")) {
            // Port 1 on the server's host is expected to refuse the connection.
            server.port = 1; // nothing listens there on loopback
        } else if (fault == QLatin1String("password")) {
            server.password = QStringLiteral("falsch-123");
        } else if (fault == QLatin1String("folder")) {
            folder += QStringLiteral("/gibt-es-nicht");
        }
        f.configure(server, folder, true, fault == QLatin1String("cafile") ? 1 : 0);
        if (fault == QLatin1String("cafile")) {
            f.setting(kSection, QStringLiteral("ftpCAFile"), f.dir.filePath(QStringLiteral("none.pem")));
        }
        f.ftp->LoadSettings(kSection);
        // The status before the upload shows whether a failure changed it.
        f.ftp->SetStatus(FtpComplete);
        f.statuses.clear();
        const QString error = f.upload(f.makeFile(QStringLiteral("a.xml"), "x"));
        QVERIFY2(error.contains(cause), qPrintable(error));
        // The missing CA file is found before any address is used, so its message names no
        // host:port.
        if (fault != QLatin1String("cafile")) {
            QVERIFY2(error.contains(QStringLiteral("%1:%2").arg(server.host).arg(server.port)), qPrintable(error));
        }
        QCOMPARE(f.ftp->Status(), status);
        // Statuses are reported exactly when the status changed, that is only for the fault found
        // after the login.
        QCOMPARE(f.statuses.isEmpty(), status != FtpTransferring);
        QCOMPARE(f.ftp->Fault(), loginRefused ? FtpFault::LoginRefused : FtpFault::Other);
        // Each try writes one "Fehler" log line, so the list length is the number of tries.
        QCOMPARE(f.logResults(), QStringList(tries, QStringLiteral("Fehler")));
        QVERIFY2(f.logLines().last().at(7).contains(cause), qPrintable(f.logText()));
        // Neither the error text nor the logs may contain the password in clear.
        QVERIFY(!f.leaks(server.password, error));
    }

    void silentServerTimesOut()
    {
        // A server that accepts connections and never answers: the kernel
        // completes the handshake into the backlog, nobody sends the greeting.
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(listener >= 0);
        // Binding to port 0 on loopback lets the kernel choose a free port, which getsockname then
        // reads back.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        QVERIFY(::bind(listener, reinterpret_cast<sockaddr*>(&address), length) == 0);
        QVERIFY(::listen(listener, 4) == 0);
        QVERIFY(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0);
        const int port = ntohs(address.sin_port);

        Fixture f;
        f.configure(FtpServer{QStringLiteral("127.0.0.1"), port, QStringLiteral("u"), QStringLiteral("p"), {}, {}},
                    QStringLiteral("/"));
        // No retries and 2-second timeouts keep this test to a few seconds rather than the
        // configured waits.
        f.setting(kSection, QStringLiteral("ftpRetries"), QStringLiteral("0"));
        f.ftp->LoadSettings(kSection);
        f.ftp->SetTimeouts(2, 2, 2);
        const QString error = f.upload(f.makeFile(QStringLiteral("a.xml"), "x"));
        ::close(listener);
        QVERIFY2(error.contains(QStringLiteral("127.0.0.1:%1").arg(port)), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("Zeitüberschreitung")), qPrintable(error));
        // A timeout before the greeting leaves the fresh FtpIdle status, with no statuses
        // reported.
        QCOMPARE(f.ftp->Status(), int(FtpIdle));
        QVERIFY(f.statuses.isEmpty());
    }

    void cancelInTheMiddle()
    {
        SKIP_WITHOUT_FTP_SERVER(m_server);
        Fixture f;
        const QString folder = m_server.makeFolder();
        f.configure(m_server, folder);
        f.ftp->LoadSettings(kSection);
        // 64 MiB is large enough that the cancel after 1 MiB lands well before the end.
        const qint64 size = 64LL * 1024 * 1024;
        const QString local = f.makeLargeFile(QStringLiteral("gross.zip"), size);
        // The cancel arrives as the owner's window would send it: from inside the events hook.
        bool cancelled = false;
        f.ftp->ProcessEvents = [&] {
            if (!cancelled && !f.progress.isEmpty() && f.progress.last().bytesSent > 1024 * 1024) {
                cancelled = true;
                f.ftp->SetStatus(FtpCancelRequested);
            }
        };
        // A cancel is not an error: the upload returns an empty text. The status stays
        // FtpCancelRequested, and the log result is "Abbruch".
        QCOMPARE(f.upload(local), QString());
        QVERIFY(cancelled);
        QCOMPARE(f.ftp->Status(), int(FtpCancelRequested));
        QCOMPARE(f.statuses, (QList<int>{FtpTransferring, FtpCancelRequested}));
        QVERIFY2(QFileInfo(m_server.root + folder + QStringLiteral("/gross.zip")).size() < size,
                 "the transfer stopped before its end");
        QCOMPARE(f.logResults(), QStringList{QStringLiteral("Abbruch")});
    }

    void serverStoppedInTheMiddle()
    {
        SKIP_WITHOUT_FTP_SERVER(m_server);
        if (geteuid() != 0) {
            QSKIP("a private vsftpd needs root");
        }
        PrivateServer server;
        QVERIFY2(server.start(), "scripts/ftp-server start with a private state folder");
        Fixture f;
        f.configure(server.facts, QStringLiteral("/"));
        // About the broken transfer itself: a retry would only meet the stopped server.
        f.setting(kSection, QStringLiteral("ftpRetries"), QStringLiteral("0"));
        f.ftp->LoadSettings(kSection);
        // 256 MiB gives the stop command time to act before the transfer could finish.
        const QString local = f.makeLargeFile(QStringLiteral("gross.zip"), 256LL * 1024 * 1024);
        bool stopped = false;
        // The server is stopped from inside the progress callback, once more than 1 MiB has gone.
        // The callback must still record progress itself because it replaces the fixture's.
        f.ftp->OnProgress = [&](const FtpProgress& p) {
            f.progress.append(p);
            if (!stopped && p.bytesSent > 1024 * 1024) {
                stopped = true;
                QVERIFY(server.run(QStringLiteral("stop")));
            }
        };
        QElapsedTimer timer;
        timer.start();
        const QString error = f.upload(local);
        QVERIFY(stopped);
        QVERIFY2(error.contains(QStringLiteral("Die Übertragung zum FTP-Server %1:%2 ist fehlgeschlagen")
                                    .arg(server.facts.host)
                                    .arg(server.facts.port)),
                 qPrintable(error + f.ftp->Messages().join(QLatin1Char('\n'))));
        // The failure comes after the login, so the status stays FtpTransferring, reported once.
        QCOMPARE(f.ftp->Status(), int(FtpTransferring));
        QCOMPARE(f.statuses, QList<int>{FtpTransferring});
    }

    void proxySiteMethod()
    {
        SKIP_WITHOUT_FTP_SERVER(m_server);
        SiteProxy proxy;
        QVERIFY2(proxy.start(QStringLiteral("proxyuser"), QStringLiteral("proxy-geheim")),
                 "the test proxy runs with python3 (scripts/install-deps installs it)");
        Fixture f;
        const QString folder = m_server.makeFolder();
        f.configure(m_server, folder);
        f.setting(QStringLiteral("Settings"), QStringLiteral("Proxy"), QStringLiteral("1"));
        f.setting(QStringLiteral("Settings"), QStringLiteral("ProxyServer"), QStringLiteral("127.0.0.1"));
        f.setting(QStringLiteral("Settings"), QStringLiteral("ProxyPort"), QString::number(proxy.port));
        f.setting(QStringLiteral("Settings"), QStringLiteral("ProxyUserName"), QStringLiteral("proxyuser"));
        f.setting(QStringLiteral("Settings"),
                  QStringLiteral("ProxyPassword"),
                  ScramblePassword(QStringLiteral("proxy-geheim"), f.app->PasswordKey()));
        f.ftp->LoadSettings(kSection);
        const QString local = f.makeFile(QStringLiteral("liste.csv"), "1;2;3\r\n");
        QCOMPARE(f.upload(local), QString());
        QCOMPARE(f.ftp->Status(), int(FtpComplete));
        QCOMPARE(remoteContent(m_server, folder + QStringLiteral("/liste.csv")), QByteArray("1;2;3\r\n"));
        const QString site = QStringLiteral("SITE %1:%2").arg(m_server.host).arg(m_server.port);
        // The proxy's own log shows its login before anything else, with the password masked there
        // too.
        QVERIFY2(proxy.log().contains(QStringLiteral("USER proxyuser\n") + QStringLiteral("PASS ****\n")),
                 qPrintable(proxy.log()));
        QVERIFY(proxy.log().contains(site));
        const QStringList& log = f.ftp->Messages();
        QVERIFY(log.contains(QStringLiteral("->> ") + site));
        QVERIFY(log.contains(QStringLiteral("->> USER ") + m_server.user));
        // Two PASS commands are sent: one to the proxy and one to the target after SITE.
        QCOMPARE(log.count(QStringLiteral("->> PASS ****")), 2);
        QVERIFY(!f.leaks(m_server.password, QString()));
        QVERIFY(!f.leaks(QStringLiteral("proxy-geheim"), QString()));

        // A wrong proxy password fails at the proxy, before the target's login.
        f.setting(QStringLiteral("Settings"),
                  QStringLiteral("ProxyPassword"),
                  ScramblePassword(QStringLiteral("falsch"), f.app->PasswordKey()));
        f.ftp->LoadSettings(kSection);
        f.statuses.clear();
        QString error = f.upload(local);
        // A wrong proxy password fails before the target is reached, so the status stays
        // FtpComplete and nothing is reported.
        QVERIFY2(error.contains(QLatin1String("des Proxys wurden abgewiesen")), qPrintable(error));
        QCOMPARE(f.ftp->Status(), int(FtpComplete));
        QVERIFY(f.statuses.isEmpty());

        // A target the proxy cannot reach is named in the message; the status stays.
        f.setting(QStringLiteral("Settings"),
                  QStringLiteral("ProxyPassword"),
                  ScramblePassword(QStringLiteral("proxy-geheim"), f.app->PasswordKey()));
        // Port 1 on the target makes the proxy's SITE fail, and the message names both the proxy
        // and the target.
        f.setting(kSection, QStringLiteral("ftpPort"), QStringLiteral("1"));
        f.ftp->LoadSettings(kSection);
        error = f.upload(local);
        QVERIFY2(error.contains(QStringLiteral("Der Proxy 127.0.0.1:%1").arg(proxy.port)), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("%1:1").arg(m_server.host)), qPrintable(error));
        QCOMPARE(f.ftp->Status(), int(FtpComplete));
    }

    void passingFaults_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("lastReply");
        QTest::addColumn<bool>("passing");

        // clang-format off
        QTest::newRow("connection refused")     << int(CURLE_COULDNT_CONNECT)          << QString()                                    << true;
        QTest::newRow("timeout")                << int(CURLE_OPERATION_TIMEDOUT)       << QString()                                    << true;
        QTest::newRow("connection reset")       << int(CURLE_RECV_ERROR)               << QString()                                    << true;
        QTest::newRow("broken while sending")   << int(CURLE_SEND_ERROR)               << QString()                                    << true;
        QTest::newRow("closed at once")         << int(CURLE_GOT_NOTHING)              << QString()                                    << true;
        QTest::newRow("server busy, 421")       << int(CURLE_WEIRD_SERVER_REPLY)       << QStringLiteral("421 Too many users")          << true;
        QTest::newRow("disk full, 452")         << int(CURLE_UPLOAD_FAILED)            << QStringLiteral("452 Insufficient storage")    << true;
        QTest::newRow("login refused")          << int(CURLE_LOGIN_DENIED)             << QStringLiteral("530 Login incorrect.")        << false;
        // A 430 reply is 4xx but refuses the login, so it does not pass.
        QTest::newRow("login refused, 430")     << int(CURLE_QUOTE_ERROR)              << QStringLiteral("430 Invalid user or password") << false;
        QTest::newRow("missing folder")         << int(CURLE_REMOTE_ACCESS_DENIED)     << QStringLiteral("550 Failed to change directory.") << false;
        QTest::newRow("certificate")            << int(CURLE_PEER_FAILED_VERIFICATION) << QString()                                    << false;
        QTest::newRow("storing refused, 553")   << int(CURLE_UPLOAD_FAILED)            << QStringLiteral("553 Could not create file.")  << false;
        QTest::newRow("unknown server name")    << int(CURLE_COULDNT_RESOLVE_HOST)     << QString()                                    << false;
        // clang-format on
    }

    void passingFaults()
    {
        QFETCH(int, result);
        QFETCH(QString, lastReply);
        QFETCH(bool, passing);
        QCOMPARE(IsPassingFtpFault(result, lastReply), passing);
    }

    void verification_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("error"); // empty: the upload goes through
        QTest::addColumn<QString>("logResult");

        // clang-format off
        QTest::newRow("SIZE shows a truncated file")    << QStringLiteral("truncate") << QStringLiteral("500 Bytes groß statt 1000 Bytes") << QStringLiteral("Fehler");
        QTest::newRow("listing shows a truncated file") << QStringLiteral("nosize")   << QStringLiteral("500 Bytes groß statt 1000 Bytes") << QStringLiteral("Fehler");
        QTest::newRow("neither: not verified")          << QStringLiteral("nothing")  << QString()                                         << QStringLiteral("OK ungeprüft");
        // clang-format on
    }

    void verification()
    {
        QFETCH(QString, mode);
        QFETCH(QString, error);
        QFETCH(QString, logResult);

        FaultyServer server;
        QVERIFY2(server.startFtp(mode), "data/faulty_servers.py runs with python3");
        Fixture f;
        f.configure(server.facts(), QStringLiteral("/"));
        f.ftp->LoadSettings(kSection);
        const QString message = f.upload(f.makeFile(QStringLiteral("liste.csv"), QByteArray(1000, 'x')));
        // An upload whose size cannot be checked succeeds, with a log message and the result "OK
        // ungeprüft".
        if (error.isEmpty()) {
            QCOMPARE(message, QString());
            QCOMPARE(f.ftp->Status(), int(FtpComplete));
            QVERIFY(f.ftp->Messages().contains(
                QStringLiteral("Der Server nennt die Größe der Datei nicht; die Übertragung ist ungeprüft.")));
        } else {
            QVERIFY2(message.contains(error), qPrintable(message));
            QVERIFY2(message.contains(QStringLiteral("Die Übertragung zum FTP-Server 127.0.0.1:%1").arg(server.port)),
                     qPrintable(message));
            // As for any failure after the login; a truncated file is not tried again.
            QCOMPARE(f.ftp->Status(), int(FtpTransferring));
            QCOMPARE(f.statuses, QList<int>{FtpTransferring});
        }
        QCOMPARE(f.logResults(), QStringList{logResult});
        QVERIFY(!f.leaks(server.facts().password, message));
    }

    // With ftpAtomicUpload set, the file is stored as ".part", checked with SIZE under that name
    // and renamed. The older file is replaced, and no ".part" file remains.
    void atomicUploadReplacesTheOlderFile()
    {
        SKIP_WITHOUT_FTP_SERVER(m_server);
        Fixture f;
        const QString folder = m_server.makeFolder();
        f.configure(m_server, folder);
        f.setting(kSection, QStringLiteral("ftpAtomicUpload"), QStringLiteral("1"));
        f.ftp->LoadSettings(kSection);
        QCOMPARE(f.upload(f.makeFile(QStringLiteral("katalog.xml"), "<alt/>")), QString());
        const QByteArray content(200 * 1024, 'n');
        QCOMPARE(f.upload(f.makeFile(QStringLiteral("neu/katalog.xml"), content)), QString());
        QCOMPARE(f.ftp->Status(), int(FtpComplete));
        QCOMPARE(remoteContent(m_server, folder + QStringLiteral("/katalog.xml")), content);
        QCOMPARE(QDir(m_server.root + folder).entryList(QDir::Files), QStringList{QStringLiteral("katalog.xml")});
        const QStringList& log = f.ftp->Messages();
        QVERIFY(log.contains(QStringLiteral("->> STOR katalog.xml.part")));
        QVERIFY(log.contains(QStringLiteral("->> SIZE katalog.xml.part")));
        QVERIFY(log.contains(QStringLiteral("->> RNTO katalog.xml")));
        QCOMPARE(f.logResults(), (QStringList{QStringLiteral("OK"), QStringLiteral("OK")}));
    }

    void atomicUploadLeavesNoFileOnFailure_data()
    {
        QTest::addColumn<bool>("cancel"); // else the server stores a truncated file

        QTest::newRow("truncated") << false;
        QTest::newRow("cancelled") << true;
    }

    // With ftpAtomicUpload set, a truncated or cancelled upload must leave no file in the folder,
    // neither the ".part" file nor a final one.
    void atomicUploadLeavesNoFileOnFailure()
    {
        QFETCH(bool, cancel);
        FaultyServer faulty;
        FtpServer server = m_server;
        QString folder;
        if (cancel) {
            SKIP_WITHOUT_FTP_SERVER(m_server);
            folder = m_server.makeFolder();
        } else {
            QVERIFY2(faulty.startFtp(QStringLiteral("truncate")), "data/faulty_servers.py runs with python3");
            server = faulty.facts();
            folder = QStringLiteral("/");
        }
        Fixture f;
        f.configure(server, folder);
        f.setting(kSection, QStringLiteral("ftpAtomicUpload"), QStringLiteral("1"));
        f.ftp->LoadSettings(kSection);
        const QString local = cancel ? f.makeLargeFile(QStringLiteral("gross.zip"), 64LL * 1024 * 1024)
                                     : f.makeFile(QStringLiteral("gross.zip"), QByteArray(1000, 'x'));
        bool cancelled = false;
        f.ftp->ProcessEvents = [&] {
            if (cancel && !cancelled && !f.progress.isEmpty() && f.progress.last().bytesSent > 1024 * 1024) {
                cancelled = true;
                f.ftp->SetStatus(FtpCancelRequested);
            }
        };
        const QString error = f.upload(local);
        QCOMPARE(error.isEmpty(), cancel);
        QCOMPARE(cancelled, cancel);
        // For the root folder the server's root is used as is, so no doubled slash is joined in.
        const QString remoteFolder = server.root + (folder == QLatin1String("/") ? QString() : folder);
        QVERIFY2(QDir(remoteFolder).entryList(QDir::Files).isEmpty(),
                 qPrintable(QDir(remoteFolder).entryList(QDir::Files).join(QLatin1Char(' '))));
        // No rename is attempted after a failure or a cancel.
        QVERIFY(!f.ftp->Messages().contains(QStringLiteral("->> RNFR gross.zip.part")));
        QCOMPARE(f.logResults(), QStringList{cancel ? QStringLiteral("Abbruch") : QStringLiteral("Fehler")});
        if (cancel) {
            QCOMPARE(f.statuses, (QList<int>{FtpTransferring, FtpCancelRequested}));
        }
    }

    void retryAfterADroppedConnection_data()
    {
        QTest::addColumn<int>("retries");

        QTest::newRow("no retries") << 0;
        QTest::newRow("one retry") << 1;
    }

    void retryAfterADroppedConnection()
    {
        QFETCH(int, retries);
        SKIP_WITHOUT_FTP_SERVER(m_server);
        FaultyServer relay;
        // The relay drops its first connection and passes later ones through to the shared
        // server's port.
        QVERIFY2(relay.start({QStringLiteral("drop-first"), QString::number(m_server.port)}),
                 "data/faulty_servers.py runs with python3");
        Fixture f;
        const QString folder = m_server.makeFolder();
        FtpServer server = m_server;
        server.port = relay.port;
        f.configure(server, folder);
        f.setting(kSection, QStringLiteral("ftpRetries"), QString::number(retries));
        f.ftp->LoadSettings(kSection);
        const QString error = f.upload(f.makeFile(QStringLiteral("liste.csv"), "1;2\r\n"));
        if (retries == 0) {
            QVERIFY2(error.contains(QStringLiteral("127.0.0.1:%1").arg(relay.port)), qPrintable(error));
            QCOMPARE(f.logResults(), QStringList{QStringLiteral("Fehler")});
            QVERIFY(!QFile::exists(m_server.root + folder + QStringLiteral("/liste.csv")));
            return;
        }
        QCOMPARE(error, QString());
        QCOMPARE(f.ftp->Status(), int(FtpComplete));
        QCOMPARE(remoteContent(m_server, folder + QStringLiteral("/liste.csv")), QByteArray("1;2\r\n"));
        QCOMPARE(f.statuses, (QList<int>{FtpTransferring, FtpComplete}));
        QCOMPARE(f.logResults(), (QStringList{QStringLiteral("Fehler"), QStringLiteral("OK")}));
        // Each try's log line starts with "Versuch n von m", counting the first try, here "1 von
        // 2" and then "2 von 2".
        QVERIFY2(f.logLines().at(0).at(7).startsWith(QLatin1String("Versuch 1 von 2: ")), qPrintable(f.logText()));
        QVERIFY(f.logLines().at(1).at(7).startsWith(QLatin1String("Versuch 2 von 2: ")));
        // The wait before the next try is announced in the engine's messages.
        QVERIFY(f.ftp->Messages().contains(
            QStringLiteral("Versuch 1 von 2 ist fehlgeschlagen; neuer Versuch in 0 Sekunden...")));
    }

    void retryAfterABusyReply()
    {
        // A 4xx reply after the login passes: the next try stores the file; the status goes to 1 once.
        FaultyServer faulty;
        QVERIFY2(faulty.startFtp(QStringLiteral("busy-once")), "data/faulty_servers.py runs with python3");
        Fixture f;
        f.configure(faulty.facts(), QStringLiteral("/"));
        f.setting(kSection, QStringLiteral("ftpRetries"), QStringLiteral("1"));
        f.ftp->LoadSettings(kSection);
        QCOMPARE(f.upload(f.makeFile(QStringLiteral("liste.csv"), "1;2\r\n")), QString());
        QCOMPARE(f.ftp->Status(), int(FtpComplete));
        QCOMPARE(f.statuses, (QList<int>{FtpTransferring, FtpComplete}));
        QCOMPARE(f.logResults(), (QStringList{QStringLiteral("Fehler"), QStringLiteral("OK")}));
        // The first try's log line quotes the 450 reply that made it pass.
        QVERIFY2(f.logLines().at(0).at(7).contains(QLatin1String("450")), qPrintable(f.logText()));
        QFile stored(faulty.root() + QStringLiteral("/liste.csv"));
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(stored.readAll(), QByteArray("1;2\r\n"));
    }

    void cancelWhileWaitingToRetry()
    {
        Fixture f;
        // The unreachable port makes the first try fail with a fault that passes, so the engine
        // waits before trying again.
        f.configure(m_server.withFault(QStringLiteral("port")), QStringLiteral("/"));
        // Long enough that the test would notice: without the cancel it would try again after it.
        f.setting(kSection, QStringLiteral("ftpRetryDelay"), QStringLiteral("600"));
        f.ftp->LoadSettings(kSection);
        bool cancelled = false;
        // Cancels as soon as the message announcing the 600-second wait appears, so the wait must
        // keep calling ProcessEvents.
        f.ftp->ProcessEvents = [&] {
            if (!cancelled && !f.ftp->Messages().isEmpty()
                && f.ftp->Messages().last().contains(QLatin1String("neuer Versuch in 600 Sekunden"))) {
                cancelled = true;
                f.ftp->SetStatus(FtpCancelRequested);
            }
        };
        QCOMPARE(f.upload(f.makeFile(QStringLiteral("a.xml"), "x")), QString());
        QVERIFY(cancelled);
        QCOMPARE(f.ftp->Status(), int(FtpCancelRequested));
        // A cancel during the wait leaves no fault, and only the first try's "Fehler" line is
        // logged.
        QCOMPARE(f.ftp->Fault(), FtpFault::None);
        QCOMPARE(f.logResults(), QStringList{QStringLiteral("Fehler")});
    }
};

QTEST_GUILESS_MAIN(TestFtpTransfer)
#include "tst_ftp_transfer.moc"
