#pragma once

#include <QDateTime>
#include <QString>

/** One upload attempt as the upload log keeps it. */
struct UploadLogEntry
{
    QDateTime time;     // when the attempt began; it also picks the month's file
    QString section;    // the export format
    QString server;     // "host:port"
    QString remotePath; // folder and name on the server
    qint64 bytes = 0;   // bytes sent
    qint64 milliseconds = 0;
    QString result; // "OK", "OK ungeprüft", "Fehler", "Abbruch"
    QString message;
};

/**
 * The upload log: one line per upload attempt in
 * "Logs/upload-YYYY-MM.log" under the data folder, the fields separated by
 * tabs (time, format, server, remote path, bytes, seconds, result, message).
 * Each line is appended with a single write to a file opened for appending,
 * so lines of two programs uploading at once never mix.
 */
class TUploadLog
{
public:
    explicit TUploadLog(const QString& dataFolder);

    /** The log file of the month of time. */
    QString FileFor(const QDateTime& time) const;

    /** The line of entry, without its line end; tabs and line breaks inside a field become blanks. */
    static QByteArray Line(const UploadLogEntry& entry);

    /** Appends the line of entry to its month's file, creating the folder; throws AppError when it cannot. */
    void Append(const UploadLogEntry& entry) const;

private:
    QString m_folder;
};
