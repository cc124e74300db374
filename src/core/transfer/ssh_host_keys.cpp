/*
 * Converts SSH host keys between the wire-format blob, its base64 text and the SHA-256
 * fingerprint, and appends trusted keys to a known_hosts file. FromBase64 decodes text and hands
 * the bytes to FromBlob. FromBlob reads the type name from the blob's leading length-prefixed
 * field and returns a null key on any malformed input, which callers detect with isNull.
 * AddKnownHost builds its entry with KnownHostsLine, which names the host through KnownHostsName,
 * then rewrites the whole file as the old content plus that line.
 */
#include "transfer/ssh_host_keys.h"

#include "app/app_error.h"
#include "app/messages.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

QString SshHostKey::Fingerprint() const
{
    // A SHA-256 digest is 32 bytes, which base64 turns into 44 characters ending in one '='.
    // Dropping the pad leaves 43 characters after the prefix.
    const QByteArray hash = QCryptographicHash::hash(blob, QCryptographicHash::Sha256);
    return QStringLiteral("SHA256:")
           + QString::fromLatin1(hash.toBase64(QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals));
}

QString SshHostKey::Description() const
{
    return QString::fromLatin1(type) + QLatin1Char(' ') + Fingerprint();
}

SshHostKey SshHostKey::FromBlob(const QByteArray& blob)
{
    // The blob starts with the type name as an SSH string: a 32-bit big-endian length, then the bytes.
    if (blob.size() < 4) {
        return {};
    }
    const auto* p = reinterpret_cast<const unsigned char*>(blob.constData());
    // The four prefix bytes are read big-endian, so 00 00 00 0B gives 11, the length of
    // "ssh-ed25519".
    const quint32 length = (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
    // blob.size() is at least 4 here, so the subtraction cannot go negative. A zero length, one
    // over 64, or one running past the end of the blob gives a null key.
    if (length == 0 || length > 64 || length > quint32(blob.size() - 4)) {
        return {};
    }
    // Only the name is copied into type. The key keeps the whole input as its blob, length prefix
    // included.
    const QByteArray type = blob.mid(4, static_cast<qsizetype>(length));
    for (const char c : type) {
        // Type names are printable ASCII without blanks ("ssh-ed25519", "ecdsa-sha2-nistp256").
        if (c <= ' ' || c > '~') {
            return {};
        }
    }
    return SshHostKey{type, blob};
}

SshHostKey SshHostKey::FromBase64(const QByteArray& base64)
{
    // With AbortOnBase64DecodingErrors, a character outside base64 gives a failed result rather
    // than partly decoded bytes. Surrounding blanks and a line end are trimmed first.
    const auto decoded = QByteArray::fromBase64Encoding(base64.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return {};
    }
    return FromBlob(*decoded);
}

QString KnownHostsName(const QString& host, int port)
{
    // A non-default port is bracketed, so host "files" on port 2222 becomes "[files]:2222".
    return port == 22 ? host : QStringLiteral("[%1]:%2").arg(host).arg(port);
}

QByteArray KnownHostsLine(const QString& host, int port, const SshHostKey& key)
{
    // Host name, type and base64 are separated by single blanks, and the blob is encoded with its
    // padding.
    return KnownHostsName(host, port).toUtf8() + ' ' + key.type + ' ' + key.blob.toBase64() + '\n';
}

void AddKnownHost(const QString& path, const QString& host, int port, const SshHostKey& key)
{
    // A null key is refused before the folder or file is touched.
    if (key.isNull()) {
        throw AppError(MessageText("msgSftpNoHostKeyToSave"));
    }
    const QFileInfo info(path);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(info.absolutePath())) {
        throw AppError(MessageText("msgSftpKnownHostsFolderFailed", QDir::toNativeSeparators(info.absolutePath())));
    }
    QByteArray content;
    QFile existing(path);
    if (existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly)) {
            throw AppError(MessageText("msgSftpKnownHostsUnreadable",
                                       QVariantList{QDir::toNativeSeparators(path), existing.errorString()}));
        }
        content = existing.readAll();
        existing.close();
        // Without this the new entry would be glued onto the last line of a file that lacks a
        // final line end.
        if (!content.isEmpty() && !content.endsWith('\n')) {
            content += '\n';
        }
    }
    content += KnownHostsLine(host, port, key);
    QSaveFile file(path);
    // QSaveFile writes beside the target and replaces it only on commit. If the open or write
    // fails, commit is skipped by short-circuit, so the old file stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
        throw AppError(MessageText("msgSftpKnownHostsUnwritable",
                                   QVariantList{QDir::toNativeSeparators(path), file.errorString()}));
    }
}
