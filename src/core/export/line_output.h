#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QFile;

/**
 * The output file of an export writer: Windows-1252 lines, each ended by
 * CR LF, no byte-order mark. Direct writing hands the lines to the file as
 * they come (in blocks, so no line stays in memory long); buffered writing
 * keeps them until Finish and writes them only when the run produced
 * something, so a run without articles leaves the file empty. Both ways give
 * the same bytes.
 */
class TLineOutput
{
public:
    TLineOutput();
    ~TLineOutput();

    /** Creates (or truncates) the file; AppError when it cannot be created. */
    void Open(const QString& fileName, bool direct);
    void WriteLine(const QString& text);
    /** Writes the buffered lines when keep is set, then closes; AppError when the file cannot be written. */
    void Finish(bool keep);
    /** Drops whatever is buffered and closes (after an error). */
    void Abort();

private:
    void flush();

    std::unique_ptr<QFile> m_file;
    bool m_direct = false;
    QByteArray m_buffered; // buffered writing: every line so far, in one block
    QByteArray m_pending;  // direct writing: bytes not yet handed to the file
};
