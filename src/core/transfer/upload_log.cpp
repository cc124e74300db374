/*
 * Keeps the upload log: one tab-separated text line per attempt, in one file per month under the
 * data folder's Logs folder. The constructor fixes the folder, and FileFor picks the month's file
 * from the entry's time. Line formats the fields, passing each free-text value through field().
 * Append creates the folder, opens the file for appending and writes the line with a CR LF end.
 * Each failure is thrown as AppError.
 */
#include "transfer/upload_log.h"

#include "app/app_error.h"
#include "app/messages.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace {

// A tab would add a field and a line break would split the line, so each becomes one blank and
// every line keeps eight fields.
QString field(QString text)
{
    for (QChar& c : text) {
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            c = QLatin1Char(' ');
        }
    }
    return text;
}

} // namespace

TUploadLog::TUploadLog(const QString& dataFolder)
    : m_folder(QDir(dataFolder).filePath(QStringLiteral("Logs")))
{
}

QString TUploadLog::FileFor(const QDateTime& time) const
{
    // Only year and month enter the name, so every entry of a month lands in the same file, judged
    // by the time as the entry holds it.
    return QDir(m_folder).filePath(QStringLiteral("upload-%1.log").arg(time.toString(QStringLiteral("yyyy-MM"))));
}

QByteArray TUploadLog::Line(const UploadLogEntry& e)
{
    const QStringList fields{e.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                             field(e.section),
                             field(e.server),
                             field(e.remotePath),
                             QString::number(e.bytes),
                             QString::number(static_cast<double>(e.milliseconds) / 1000.0, 'f', 1),
                             field(e.result),
                             field(e.message)};
    return fields.join(QLatin1Char('\t')).toUtf8();
}

void TUploadLog::Append(const UploadLogEntry& entry) const
{
    if (!QDir().mkpath(m_folder)) {
        throw AppError(MessageText("msgUploadLogFolderFailed", QDir::toNativeSeparators(m_folder)));
    }
    const QString path = FileFor(entry.time);
    QFile file(path);
    // Unbuffered append: the whole line goes to the end of the file in one write.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        throw AppError(
            MessageText("msgUploadLogUnwritable", QVariantList{QDir::toNativeSeparators(path), file.errorString()}));
    }
    // The file is not opened in text mode, so every line ends in CR LF on every platform.
    const QByteArray line = Line(entry) + "\r\n";
    // A write that returns fewer bytes than the line, or -1, throws.
    if (file.write(line) != line.size()) {
        throw AppError(
            MessageText("msgUploadLogUnwritable", QVariantList{QDir::toNativeSeparators(path), file.errorString()}));
    }
}
