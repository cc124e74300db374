/*
 * Builds the server URLs, URL paths and command arguments of FTP and SFTP uploads, and reads a
 * file size from a LIST reply. Every path helper first strips the folder's trailing slashes. Each
 * then percent-encodes in its protocol's way, so libcurl sends the folder as configured.
 * FtpServerUrl throws AppError on a bad host or port rather than returning a partial URL.
 */
#include "transfer/ftp_paths.h"

#include "app/app_error.h"
#include "app/messages.h"

#include <QStringList>
#include <QUrl>

namespace {

// A lone "/" is kept so the root stays distinct from an empty folder. For example, "pub//" becomes
// "pub" and "/" stays "/".
QString withoutTrailingSlashes(QString folder)
{
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) {
        folder.chop(1);
    }
    return folder;
}

} // namespace

QString FtpServerUrl(const QString& host, int port, const QString& scheme)
{
    QUrl url;
    url.setScheme(scheme);
    url.setHost(host.trimmed(), QUrl::StrictMode);
    // The host is checked before the port. An empty or blank host is refused even if QUrl would
    // accept it.
    if (host.trimmed().isEmpty() || !url.isValid() || url.host().isEmpty()) {
        throw AppError(MessageText("msgFtpServerNameInvalid", host));
    }
    if (port < 1 || port > 65535) {
        throw AppError(MessageText("msgFtpPortInvalid", QVariantList{QString::number(port), host}));
    }
    url.setPort(port);
    return url.toString(QUrl::FullyEncoded);
}

QString FtpRemotePath(QString folder, const QString& fileName)
{
    folder = withoutTrailingSlashes(folder);
    // Examples: ("pub/", "a.txt") gives "pub/a.txt", ("/", "a.txt") gives "/a.txt" and ("",
    // "a.txt") gives "a.txt".
    return (folder.isEmpty() || folder == QLatin1String("/") ? folder : folder + QLatin1Char('/')) + fileName;
}

QString FtpUploadPath(QString folder, const QString& fileName)
{
    folder = withoutTrailingSlashes(folder);
    const QString name = QString::fromLatin1(QUrl::toPercentEncoding(fileName));
    if (folder.isEmpty()) {
        return QStringLiteral("/") + name;
    }
    // Slashes inside the folder are encoded too, so the folder forms one segment. For example,
    // "/pub/in" gives "/%2Fpub%2Fin/a.txt", and libcurl sends a single CWD for it.
    return QStringLiteral("/") + QString::fromLatin1(QUrl::toPercentEncoding(folder)) + QLatin1Char('/') + name;
}

QString SftpUploadPath(QString folder, const QString& fileName)
{
    folder = withoutTrailingSlashes(folder);
    const QString name = QString::fromLatin1(QUrl::toPercentEncoding(fileName));
    if (folder.isEmpty()) {
        return QStringLiteral("/~/") + name;
    }
    // Each folder of the path is encoded on its own; the separators stay.
    QString path = QString::fromLatin1(QUrl::toPercentEncoding(folder, "/"));
    // A relative folder "in/x" gives "/~/in/x/a.txt", which sits under the login's home.
    if (!folder.startsWith(QLatin1Char('/'))) {
        path.prepend(QStringLiteral("/~/"));
    } else if (path == QLatin1String("/")) {
        path.clear();
    }
    return path + QLatin1Char('/') + name;
}

QByteArray SftpQuoted(const QString& path)
{
    // Backslashes are escaped before quotes, so the quote escapes added next are not doubled. For
    // example, `/~/in/a"b` gives `"in/a\"b"`.
    QByteArray bytes = (path.startsWith(QLatin1String("/~/")) ? path.mid(3) : path).toUtf8();
    bytes.replace('\\', "\\\\");
    bytes.replace('"', "\\\"");
    return '"' + bytes + '"';
}

qint64 SizeInFtpListing(const QByteArray& listing, const QString& name)
{
    for (const QByteArray& raw : listing.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The name is the rest of the line after the time field (it may hold blanks itself).
        if (fields.size() < 9 || !line.endsWith(QLatin1Char(' ') + name) || line.startsWith(QLatin1Char('d'))) {
            continue;
        }
        bool ok = false;
        // In "-rw-r--r-- 1 u g 1234 … a.txt" the field at index 4 is 1234. A line whose size field
        // is not a number is skipped.
        const qint64 size = fields.at(4).toLongLong(&ok);
        if (ok) {
            return size;
        }
    }
    // Returned when no line matches the name or none carries a numeric size.
    return -1;
}
