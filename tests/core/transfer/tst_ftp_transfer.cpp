#include "app/app_error.h"
#include "app/app_mod.h"
#include "app/ini_file.h"
#include "app/messages.h"
#include "app/password_scrambler.h"
#include "ftp_server_facts.h"
#include "scripted_user_interaction.h"
#include "transfer/ftp_transfer.h"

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
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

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
        facts = FtpServer::fromFactsFile(state.filePath(QStringLiteral("ftp-server.env")));
        return facts.valid();
    }

    ~PrivateServer() { run(QStringLiteral("stop")); }
};

/** The SITE proxy of data/site_proxy.py on a port of its own. */
struct SiteProxy
{
    QTemporaryDir dir;
    QProcess process;
    int port = 0;

    bool start(const QString& user, const QString& password)
    {
        const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                 : QStringLiteral("python3");
        const QString portFile = dir.filePath(QStringLiteral("port"));
        process.start(python,
                      {QStringLiteral(PORTELO_TEST_DATA "/site_proxy.py"), portFile, logFile(), user, password});
        if (!process.waitForStarted(10000)) {
            return false;
        }
        for (int i = 0; i < 200 && port == 0; ++i) {
            QFile f(portFile);
            if (f.open(QIODevice::ReadOnly)) {
                port = f.readAll().trimmed().toInt();
            } else {
                QThread::msleep(25);
            }
        }
        return port > 0;
    }

    QString logFile() const { return dir.filePath(QStringLiteral("proxy.log")); }
    QString log() const
    {
        QFile f(logFile());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    ~SiteProxy()
    {
        process.kill();
        process.waitForFinished();
    }
};

/** An installation with its settings file, the message file, scripted dialogs and one engine. */
struct Fixture
{
    QTemporaryDir dir;
    QString prog;
    std::unique_ptr<TAppMod> app;
    ScriptedUserInteraction ui;
    std::unique_ptr<TftpTransfer> ftp;
    QList<int> statuses;
    QList<FtpProgress> progress;

    Fixture()
    {
        prog = dir.filePath(QStringLiteral("prog/"));
        QDir().mkpath(prog);
        QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/hvPTLStr.ini"),
                    prog + QStringLiteral("hvPTLStr.ini"));
        app = std::make_unique<TAppMod>(prog, dir.filePath(QStringLiteral("common")));
        ftp = std::make_unique<TftpTransfer>(*app, ui);
        ftp->OnStatus = [this](TftpTransfer& engine, int status) {
            Q_ASSERT(&engine == ftp.get());
            statuses.append(status);
        };
        ftp->OnProgress = [this](const FtpProgress& p) { progress.append(p); };
        // Faults must end on their own, quickly, whatever the defaults are.
        ftp->SetTimeouts(10, 10, 10);
    }

    void setting(const QString& section, const QString& key, const QString& value) const
    {
        TIniFile(app->SettingsFile()).WriteString(section, key, value);
    }

    QString msg(const char* key) const { return GetMessageText(app->MessageFile(), QLatin1String(key)); }

    /** The format section's FTP keys for server; the folder key is left out when folder is null. */
    void configure(const FtpServer& server, const QString& folder, bool passive = true, int type = 0) const
    {
        server.writeSettings(app->SettingsFile(), kSection, folder, app->PasswordKey());
        setting(kSection, QStringLiteral("ftpPassivMode"), passive ? QStringLiteral("1") : QStringLiteral("0"));
        setting(kSection, QStringLiteral("FTPTyp"), QString::number(type));
    }

    QString makeFile(const QString& name, const QByteArray& content) const
    {
        const QString path = dir.filePath(QStringLiteral("local/") + name);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return path;
    }

    QString makeLargeFile(const QString& name, qint64 size) const
    {
        const QString path = makeFile(name, QByteArray());
        QFile f(path);
        f.open(QIODevice::ReadWrite);
        f.resize(size);
        return path;
    }

    /** Upload that reports an AppError as its message (empty when none was thrown). */
    QString upload(const QString& path)
    {
        try {
            ftp->Upload(path);
        } catch (const AppError& e) {
            return e.message();
        }
        return QString();
    }
};

QByteArray remoteContent(const FtpServer& server, const QString& remotePath)
{
    QFile f(server.root + remotePath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

/** Whether a password shows anywhere in what the engine showed or kept. */
bool leaks(const Fixture& f, const QString& password, const QString& error)
{
    if (error.contains(password)) {
        return true;
    }
    for (const QString& line : f.ftp->Messages()) {
        if (line.contains(password)) {
            return true;
        }
    }
    for (const FtpProgress& p : f.progress) {
        if (p.text.contains(password)) {
            return true;
        }
    }
    return f.ui.messages().join(QLatin1Char('\n')).contains(password);
}

} // namespace

class TestFtpTransfer : public QObject
{
    Q_OBJECT

    FtpServer m_server;

private slots:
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
        QCOMPARE(s.port, 21);
        QCOMPARE(s.password, QStringLiteral("geheim"));
        QCOMPARE(s.folder, QStringLiteral("/"));
        QCOMPARE(s.passive, true);
        QCOMPARE(s.ftpType, 0);
        QCOMPARE(s.caFile, QStringLiteral("/etc/portal-ca.pem"));
        QVERIFY(s.proxy);
        QCOMPARE(s.proxyServer, QStringLiteral("proxy.local"));
        QCOMPARE(s.proxyPort, 21);
        QCOMPARE(s.proxyUserName, QStringLiteral("pu"));
        QCOMPARE(s.proxyPassword, QStringLiteral("pp"));

        // Proxy off: every proxy value is cleared, also after a load that had them.
        f.setting(QStringLiteral("Settings"), QStringLiteral("Proxy"), QStringLiteral("0"));
        f.setting(kSection, QStringLiteral("ftpPort"), QStringLiteral("abc"));
        f.ftp->LoadSettings(kSection);
        s = f.ftp->Settings();
        QVERIFY(!s.proxy);
        QVERIFY(s.proxyServer.isEmpty());
        QVERIFY(s.proxyUserName.isEmpty());
        QVERIFY(s.proxyPassword.isEmpty());
        QCOMPARE(s.proxyPort, 0);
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
        QCOMPARE(error, QString());
        QCOMPARE(f.ui.messages(), QStringList{f.msg(messageKey.toLatin1().constData())});
        QCOMPARE(f.ftp->Status(), int(FtpSettingsIncomplete));
        QCOMPARE(f.statuses, QList<int>{FtpSettingsIncomplete});
        QVERIFY2(f.ftp->Messages().isEmpty(), "no connection is attempted");
    }

    void rejectedAddresses_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("cause");

        // clang-format off
        QTest::newRow("path in the name")  << QStringLiteral("ftp.example.org/anders") << QStringLiteral("21")    << QStringLiteral("Servername");
        QTest::newRow("login in the name") << QStringLiteral("jemand@ftp.example.org") << QStringLiteral("21")    << QStringLiteral("Servername");
        QTest::newRow("blank in the name") << QStringLiteral("ftp example")            << QStringLiteral("21")    << QStringLiteral("Servername");
        QTest::newRow("port too large")    << QStringLiteral("127.0.0.1")              << QStringLiteral("70000") << QStringLiteral("Portnummer");
        QTest::newRow("port zero")         << QStringLiteral("127.0.0.1")              << QStringLiteral("0")     << QStringLiteral("Portnummer");
        // clang-format on
    }

    void rejectedAddresses()
    {
        QFETCH(QString, server);
        QFETCH(QString, port);
        QFETCH(QString, cause);

        // A settings value must not change what the address means, so such values fail before any connection.
        Fixture f;
        f.setting(kSection, QStringLiteral("ftpServer"), server);
        f.setting(kSection, QStringLiteral("ftpPort"), port);
        f.setting(kSection, QStringLiteral("ftpUserName"), QStringLiteral("u"));
        f.setting(kSection, QStringLiteral("ftpPassword"), ScramblePassword(QStringLiteral("p"), f.app->PasswordKey()));
        f.ftp->LoadSettings(kSection);
        const QString error = f.upload(f.makeFile(QStringLiteral("a.xml"), "x"));
        QVERIFY2(error.contains(cause), qPrintable(error));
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
        content.append("Ende\r\n\x00\xff", 8);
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
        QCOMPARE(log.contains(QStringLiteral("->> AUTH TLS")), tls);
        QCOMPARE(log.contains(QStringLiteral("->> PROT P")), tls);
        QVERIFY(!leaks(f, m_server.password, QString()));

        // Progress: begins at 0 of the size, reaches the size, ends with 0 of 0.
        QVERIFY(f.progress.size() >= 3);
        QCOMPARE(f.progress.first().bytesSent, qint64(0));
        QCOMPARE(f.progress.first().total, qint64(content.size()));
        QCOMPARE(f.progress.at(f.progress.size() - 2).bytesSent, qint64(content.size()));
        QVERIFY(f.progress.at(f.progress.size() - 2).text.contains(QLatin1String(" KB/s")));
        QCOMPARE(f.progress.last().total, qint64(0));

        // A second upload of a file of that name replaces it, from the status the first left.
        const QByteArray shorter("<neu/>");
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
        f.ftp->SetStatus(FtpComplete);
        f.statuses.clear();
        const QString error = f.upload(f.makeFile(QStringLiteral("a.xml"), "x"));
        QVERIFY2(error.contains(QLatin1String("Zertifikat")), qPrintable(error));
        QVERIFY2(error.contains(m_server.host + QLatin1Char(':') + QString::number(m_server.port)), qPrintable(error));
        QCOMPARE(f.ftp->Status(), int(FtpComplete));
        QVERIFY(f.statuses.isEmpty());
        QVERIFY(!QFile::exists(m_server.root + folder + QStringLiteral("/a.xml")));
        QVERIFY2(!f.ftp->Messages().contains(QStringLiteral("->> PASS ****")),
                 "no password is sent before TLS verifies");
    }

    void faults_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("cause");
        QTest::addColumn<bool>("loginRefused"); // what the owner learns from Fault(): trying again cannot help

        // clang-format off
        QTest::newRow("server not listening") << QStringLiteral("port")     << int(FtpComplete)     << QStringLiteral("nicht erreichbar") << false;
        QTest::newRow("login refused")        << QStringLiteral("password") << int(FtpComplete)     << QStringLiteral("abgewiesen")       << true;
        QTest::newRow("missing folder")       << QStringLiteral("folder")   << int(FtpTransferring) << QStringLiteral("nicht vorhanden")  << false;
        QTest::newRow("missing CA file")      << QStringLiteral("cafile")   << int(FtpComplete)     << QStringLiteral("Zertifikatsdatei") << false;
        // clang-format on
    }

    void faults()
    {
        QFETCH(QString, fault);
        QFETCH(int, status);
        QFETCH(QString, cause);
        QFETCH(bool, loginRefused);
        SKIP_WITHOUT_FTP_SERVER(m_server);

        Fixture f;
        FtpServer server = m_server;
        QString folder = m_server.makeFolder();
        if (fault == QLatin1String("port")) {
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
        if (fault != QLatin1String("cafile")) {
            QVERIFY2(error.contains(QStringLiteral("%1:%2").arg(server.host).arg(server.port)), qPrintable(error));
        }
        QCOMPARE(f.ftp->Status(), status);
        QCOMPARE(f.statuses.isEmpty(), status != FtpTransferring);
        QCOMPARE(f.ftp->Fault(), loginRefused ? FtpFault::LoginRefused : FtpFault::Other);
        QVERIFY(!leaks(f, server.password, error));
    }

    void silentServerTimesOut()
    {
        // A server that accepts connections and never answers: the kernel
        // completes the handshake into the backlog, nobody sends the greeting.
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(listener >= 0);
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
        f.ftp->LoadSettings(kSection);
        f.ftp->SetTimeouts(2, 2, 2);
        const QString error = f.upload(f.makeFile(QStringLiteral("a.xml"), "x"));
        ::close(listener);
        QVERIFY2(error.contains(QStringLiteral("127.0.0.1:%1").arg(port)), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("Zeitüberschreitung")), qPrintable(error));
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
        QCOMPARE(f.upload(local), QString());
        QVERIFY(cancelled);
        QCOMPARE(f.ftp->Status(), int(FtpCancelRequested));
        QCOMPARE(f.statuses, (QList<int>{FtpTransferring, FtpCancelRequested}));
        QVERIFY2(QFileInfo(m_server.root + folder + QStringLiteral("/gross.zip")).size() < size,
                 "the transfer stopped before its end");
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
        f.ftp->LoadSettings(kSection);
        const QString local = f.makeLargeFile(QStringLiteral("gross.zip"), 256LL * 1024 * 1024);
        bool stopped = false;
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
        QVERIFY2(proxy.log().contains(QStringLiteral("USER proxyuser\n") + QStringLiteral("PASS ****\n")),
                 qPrintable(proxy.log()));
        QVERIFY(proxy.log().contains(site));
        const QStringList& log = f.ftp->Messages();
        QVERIFY(log.contains(QStringLiteral("->> ") + site));
        QVERIFY(log.contains(QStringLiteral("->> USER ") + m_server.user));
        QCOMPARE(log.count(QStringLiteral("->> PASS ****")), 2);
        QVERIFY(!leaks(f, m_server.password, QString()));
        QVERIFY(!leaks(f, QStringLiteral("proxy-geheim"), QString()));

        // A wrong proxy password fails at the proxy, before the target's login.
        f.setting(QStringLiteral("Settings"),
                  QStringLiteral("ProxyPassword"),
                  ScramblePassword(QStringLiteral("falsch"), f.app->PasswordKey()));
        f.ftp->LoadSettings(kSection);
        f.statuses.clear();
        QString error = f.upload(local);
        QVERIFY2(error.contains(QLatin1String("des Proxys wurden abgewiesen")), qPrintable(error));
        QCOMPARE(f.ftp->Status(), int(FtpComplete));
        QVERIFY(f.statuses.isEmpty());

        // A target the proxy cannot reach is named in the message; the status stays.
        f.setting(QStringLiteral("Settings"),
                  QStringLiteral("ProxyPassword"),
                  ScramblePassword(QStringLiteral("proxy-geheim"), f.app->PasswordKey()));
        f.setting(kSection, QStringLiteral("ftpPort"), QStringLiteral("1"));
        f.ftp->LoadSettings(kSection);
        error = f.upload(local);
        QVERIFY2(error.contains(QStringLiteral("Der Proxy 127.0.0.1:%1").arg(proxy.port)), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("%1:1").arg(m_server.host)), qPrintable(error));
        QCOMPARE(f.ftp->Status(), int(FtpComplete));
    }
};

QTEST_GUILESS_MAIN(TestFtpTransfer)
#include "tst_ftp_transfer.moc"
