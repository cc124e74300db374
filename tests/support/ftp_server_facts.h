#pragma once

#include <QFile>
#include <QProcessEnvironment>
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

    static FtpServer fromEnvironment()
    {
        const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        FtpServer s;
        for (const QString& key : env.keys()) {
            s.set(key.toUtf8(), env.value(key));
        }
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
