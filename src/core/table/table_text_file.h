#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>

class QIODevice;
class TMemTable;

// Tab-separated table files (support lists, the mapping file, the category
// file): a header line naming the columns, then one record per line, values
// separated by TAB, Windows-1252, CR LF written; CR, LF and CR LF read. A
// UTF-8 byte-order mark at the start of a file is skipped.

/**
 * Replaces the table's records by the file's. Header names are matched to
 * the table's columns without regard to case; unknown, computed and memo
 * columns are skipped with their values. An empty value leaves the column
 * empty; a TAB at the end of a line adds no value; an empty line is a record
 * of empty columns; a file without any line leaves the table as it was.
 * A value that cannot be converted, or a line with more values than the
 * header has names, throws AppError; the records read before it stay.
 */
void LoadTableFromTextFile(TMemTable& table, const QString& fileName);
void LoadTableFromText(TMemTable& table, QIODevice& device, const QString& sourceName);

/**
 * Writes the names of the stored columns, then each record's display texts.
 * The file is replaced atomically. Values are not quoted; a TAB or line
 * break inside a value would break the file, so it is written as a blank.
 */
void SaveTableToTextFile(TMemTable& table, const QString& fileName);
void SaveTableToText(TMemTable& table, QIODevice& device);

/**
 * A table file written row by row, for rows that are not held in a table of
 * their own: the header, then each row's values, cleaned and encoded as
 * SaveTableToText writes them. Commit replaces the file atomically.
 */
class TTableTextWriter
{
public:
    explicit TTableTextWriter(const QStringList& columns);

    /** The next value of the current row. */
    void AppendValue(QStringView value);
    /** Ends the current row. */
    void EndRow();

    /** The file's bytes so far. */
    const QByteArray& Bytes() const { return m_out; }
    /** Replaces fileName by the rows written; AppError when that fails, the old file then stays. */
    void Commit(const QString& fileName) const;

private:
    QByteArray m_out;
    bool m_rowStarted = false;
};
