#pragma once

#include "server_facts.h"

#include <QDir>
#include <QFile>
#include <QString>

/**
 * Where the test SSH server listens and how to log in, as scripts/ssh-server
 * writes it to its facts file and scripts/test exports it (PORTELO_SSH_*).
 */
struct SshServer
{
    QString host;
    int port = 0;
    QString user;
    QString password;
    QString key;        // private client key the server accepts (no passphrase)
    QString wrongKey;   // private client key the server does not accept
    QString root;       // local path of the SFTP start folder (the login's home on the server)
    QString hostKeyPub; // the server's public host key file: "type base64 comment"

    bool valid() const { return !host.isEmpty() && port > 0; }

    /** The known_hosts line that trusts this server's host key. */
    QByteArray knownHostsLine() const { return knownHostsLineFor(hostKeyPub); }

    /** A known_hosts line for this server's host and port with the public key of pubFile ("type base64 …"). */
    QByteArray knownHostsLineFor(const QString& pubFile) const
    {
        QFile f(pubFile);
        if (!f.open(QIODevice::ReadOnly)) {
            return {};
        }
        const QList<QByteArray> fields = f.readAll().trimmed().split(' ');
        if (fields.size() < 2) {
            return {};
        }
        const QByteArray name =
            port == 22 ? host.toUtf8() : QByteArray("[") + host.toUtf8() + "]:" + QByteArray::number(port);
        return name + ' ' + fields.at(0) + ' ' + fields.at(1) + '\n';
    }

    /** A new empty folder in the start folder that the server's user may write into; returns its name. */
    QString makeFolder() const { return MakeOpenFolder(root); }

    static SshServer fromEnvironment()
    {
        SshServer s;
        ReadEnvironmentFacts([&s](const QByteArray& name, const QString& value) { s.set(name, value); });
        return s;
    }

private:
    void set(const QByteArray& name, const QString& value)
    {
        if (name == "PORTELO_SSH_HOST") {
            host = value;
        } else if (name == "PORTELO_SSH_PORT") {
            port = value.toInt();
        } else if (name == "PORTELO_SSH_USER") {
            user = value;
        } else if (name == "PORTELO_SSH_PASSWORD") {
            password = value;
        } else if (name == "PORTELO_SSH_KEY") {
            key = value;
        } else if (name == "PORTELO_SSH_WRONG_KEY") {
            wrongKey = value;
        } else if (name == "PORTELO_SSH_ROOT") {
            root = value;
        } else if (name == "PORTELO_SSH_HOSTKEY_PUB") {
            hostKeyPub = value;
        }
    }
};

/**
 * Skips the calling test function when no SSH test server is named. A macro,
 * because QSKIP in a helper function would only leave the helper. For test
 * files, which include QTest themselves.
 */
#define SKIP_WITHOUT_SSH_SERVER(server)                                                                                \
    do {                                                                                                               \
        if (!(server).valid()) {                                                                                       \
            QSKIP("no SSH test server (PORTELO_SSH_HOST is not set; scripts/test starts one)");                        \
        }                                                                                                              \
    } while (false)
