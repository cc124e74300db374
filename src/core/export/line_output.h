#pragma once

#include <QString>

#include <memory>

class QFile;
class QTemporaryFile;

/**
 * The output file of an export writer: Windows-1252 lines, each ended by
 * CR LF, no byte-order mark. Lines are gathered in one fixed block and handed
 * on whenever it is full, so memory stays the same whatever the file's size.
 * Direct writing hands the blocks to the file itself; buffered writing hands
 * them to a temporary file beside it that replaces the (meanwhile empty) file
 * at Finish only when the run produced something, so a run without articles
 * leaves the file empty and an interrupted run never leaves half a file. Both
 * ways give the same bytes.
 */
class TLineOutput
{
public:
    TLineOutput();
    ~TLineOutput();

    /** Creates (or truncates) the file; AppError when it cannot be created. */
    void Open(const QString& fileName, bool direct);
    void WriteLine(const QString& text);
    /** Puts the lines into the file when keep is set (buffered writing), then closes; AppError when the file cannot be
     * written. */
    void Finish(bool keep);
    /** Drops whatever is not yet in the file and closes (after an error). */
    void Abort();

private:
    void flush();
    void writeBytes(const char* data, qint64 size);
    QFile& sink();

    QString m_fileName;
    std::unique_ptr<QFile> m_file;
    std::unique_ptr<QTemporaryFile> m_buffer; // buffered writing: the lines so far
    std::unique_ptr<char[]> m_block;
    qsizetype m_used = 0;
};
