#include "transfer/ssh_host_keys.h"

#include "app/app_error.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

QString SshHostKey::Fingerprint() const
{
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
    const quint32 length = (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
    if (length == 0 || length > 64 || length > quint32(blob.size() - 4)) {
        return {};
    }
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
    const auto decoded = QByteArray::fromBase64Encoding(base64.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return {};
    }
    return FromBlob(*decoded);
}

QString KnownHostsName(const QString& host, int port)
{
    return port == 22 ? host : QStringLiteral("[%1]:%2").arg(host).arg(port);
}

QByteArray KnownHostsLine(const QString& host, int port, const SshHostKey& key)
{
    return KnownHostsName(host, port).toUtf8() + ' ' + key.type + ' ' + key.blob.toBase64() + '\n';
}

void AddKnownHost(const QString& path, const QString& host, int port, const SshHostKey& key)
{
    if (key.isNull()) {
        throw AppError(QStringLiteral("Es liegt kein Hostschlüssel vor, der gespeichert werden könnte."));
    }
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        throw AppError(QStringLiteral("Der Ordner %1 für die bekannten SSH-Server kann nicht angelegt werden.")
                           .arg(QDir::toNativeSeparators(info.absolutePath())));
    }
    QByteArray content;
    QFile existing(path);
    if (existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly)) {
            throw AppError(QStringLiteral("Die Datei %1 der bekannten SSH-Server kann nicht gelesen werden: %2")
                               .arg(QDir::toNativeSeparators(path), existing.errorString()));
        }
        content = existing.readAll();
        existing.close();
        if (!content.isEmpty() && !content.endsWith('\n')) {
            content += '\n';
        }
    }
    content += KnownHostsLine(host, port, key);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
        throw AppError(QStringLiteral("Die Datei %1 der bekannten SSH-Server kann nicht geschrieben werden: %2")
                           .arg(QDir::toNativeSeparators(path), file.errorString()));
    }
}
