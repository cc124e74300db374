#pragma once

#include <QByteArray>
#include <QString>

/** The public host key of an SSH server, as the server presented it or a known_hosts line holds it. */
struct SshHostKey
{
    QByteArray type; // the key's own type name, e.g. "ssh-ed25519", "ecdsa-sha2-nistp256", "ssh-rsa"
    QByteArray blob; // the key in the SSH wire format (what base64 encodes in a known_hosts line)

    bool isNull() const { return blob.isEmpty(); }

    /** "SHA256:" and the unpadded base64 of the blob's SHA-256, as OpenSSH shows a fingerprint. */
    QString Fingerprint() const;

    /** "type fingerprint", e.g. "ssh-ed25519 SHA256:…", for messages. */
    QString Description() const;

    bool operator==(const SshHostKey&) const = default;

    /**
     * The key of a blob in the SSH wire format; the type is read from the
     * blob's first field. A null key when the blob is not well formed.
     */
    static SshHostKey FromBlob(const QByteArray& blob);

    /** FromBlob of the base64 text of a known_hosts line. */
    static SshHostKey FromBase64(const QByteArray& base64);
};

/** How a host appears in a known_hosts file: "host" on port 22, "[host]:port" on any other. */
QString KnownHostsName(const QString& host, int port);

/** The known_hosts line that trusts key for host and port, with its line end. */
QByteArray KnownHostsLine(const QString& host, int port, const SshHostKey& key);

/**
 * Appends the line that trusts key for host and port to the known_hosts file
 * at path, creating the file and its folder when missing. The file is
 * replaced as a whole (written beside it, then renamed), so an interrupted
 * write never leaves a cut line or loses earlier entries. Throws AppError
 * when the file cannot be written.
 */
void AddKnownHost(const QString& path, const QString& host, int port, const SshHostKey& key);
