#pragma once

#include "app/ini_file.h"
#include "app/password_scrambler.h"
#include "server_facts.h"

#include <QDir>
#include <QFile>
#include <QString>

/**
 * Where a test FTP server listens and how to log in, as scripts/ftp-server
 * writes it to its facts file and scripts/test exports it (PORTELO_FTP_*).
 */
struct FtpServer
{
    QString host;
    int port = 0;
    QString user;
    QString password;
    QString root; // the folder that is "/" on the server
    QString ca;   // the certificate of the test CA

    bool valid() const { return !host.isEmpty() && port > 0; }

    /**
     * Stores this server as the FTP account of an export format in a settings
     * file: plain FTP, the password scrambled with passwordKey, no wait between
     * tries; folder is left out when null.
     */
    void writeSettings(const QString& settingsFile,
                       const QString& section,
                       const QString& folder,
                       const QByteArray& passwordKey) const
    {
        TIniFile ini(settingsFile);
        ini.WriteString(section, QStringLiteral("ftpServer"), host);
        ini.WriteString(section, QStringLiteral("ftpPort"), QString::number(port));
        ini.WriteString(section, QStringLiteral("ftpUserName"), user);
        ini.WriteString(section, QStringLiteral("ftpPassword"), ScramblePassword(password, passwordKey));
        if (!folder.isNull()) {
            ini.WriteString(section, QStringLiteral("ftpFolder"), folder);
        }
        ini.WriteString(section, QStringLiteral("FTPTyp"), QStringLiteral("0"));
        // A fault that can pass is tried again at once: no test waits between tries.
        ini.WriteString(section, QStringLiteral("ftpRetryDelay"), QStringLiteral("0"));
    }

    /**
     * This server (or, without one, a made-up account on the standard port)
     * with one fault for the failure tests: "port" (nothing listens there),
     * "server" (no server named), "password" (a wrong one); any other fault
     * leaves the account as it is. A missing folder is the caller's, as
     * only it knows where one should be.
     */
    FtpServer withFault(const QString& fault) const
    {
        FtpServer s =
            valid()
                ? *this
                : FtpServer{
                    QStringLiteral("127.0.0.1"), 21, QStringLiteral("ftpuser"), QStringLiteral("Geheim-7391"), {}, {}};
        if (fault == QLatin1String("port")) {
            s.port = 1; // nothing listens there on loopback
        } else if (fault == QLatin1String("server")) {
            s.host.clear();
        } else if (fault == QLatin1String("password")) {
            s.password = QStringLiteral("falsch-123");
        }
        return s;
    }

    /** A new empty folder on the server that its user may write into; returns its server path ("/t…"). */
    QString makeFolder() const { return QStringLiteral("/") + MakeOpenFolder(root); }

    static FtpServer fromEnvironment()
    {
        FtpServer s;
        ReadEnvironmentFacts([&s](const QByteArray& name, const QString& value) { s.set(name, value); });
        return s;
    }

    static FtpServer fromFactsFile(const QString& path)
    {
        QFile f(path);
        FtpServer s;
        if (f.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : f.readAll().split('\n')) {
                const qsizetype eq = line.indexOf('=');
                s.set(line.left(eq), QString::fromUtf8(line.mid(eq + 1)));
            }
        }
        return s;
    }

private:
    void set(const QByteArray& key, const QString& value)
    {
        if (key == "PORTELO_FTP_HOST") {
            host = value;
        } else if (key == "PORTELO_FTP_PORT") {
            port = value.toInt();
        } else if (key == "PORTELO_FTP_USER") {
            user = value;
        } else if (key == "PORTELO_FTP_PASSWORD") {
            password = value;
        } else if (key == "PORTELO_FTP_ROOT") {
            root = value;
        } else if (key == "PORTELO_FTP_CA") {
            ca = value;
        }
    }
};

/**
 * Skips the calling test function when no FTP test server is named. A macro,
 * because QSKIP in a helper function would only leave the helper. For test
 * files, which include QTest themselves.
 */
#define SKIP_WITHOUT_FTP_SERVER(server)                                                                                \
    do {                                                                                                               \
        if (!(server).valid()) {                                                                                       \
            QSKIP("no FTP test server (PORTELO_FTP_HOST is not set; scripts/test starts one)");                        \
        }                                                                                                              \
    } while (false)
