#pragma once

#include <QString>

#include <functional>
#include <memory>

class QFileDevice;

/**
 * The output file of an export writer: Windows-1252 lines, each ended by
 * CR LF, no byte-order mark. Lines are gathered in one fixed block and handed
 * on whenever it is full, so memory stays the same whatever the file's size.
 *
 * The blocks go to a temporary file beside the output, which takes the
 * output's place (with its permissions) only when the run ends with Finish:
 * a failed or cancelled run leaves an existing file exactly as it was, never
 * half a file. A symbolic link keeps pointing to its file, which is the one
 * replaced; a device or a pipe (/dev/null, /dev/stdout) is written into
 * directly; a folder is refused. Direct and buffered writing give the same
 * bytes and differ only for a run without result (see Finish).
 */
class TLineOutput
{
public:
    TLineOutput();
    ~TLineOutput();

    /** Starts a new file (the output itself is not touched yet); AppError when it cannot be created. */
    void Open(const QString& fileName, bool direct);
    void WriteLine(const QString& text);
    /**
     * Ends a run that was not cancelled: with keep the lines replace the
     * output. Without keep (the run exported nothing) the output becomes an
     * empty file, or with direct writing holds the lines written so far.
     * AppError when the file cannot be written; the output is then unchanged.
     * Putting the file in place waits for the disk; meanwhile whileWaiting,
     * when given, is called about every 20 ms (the writing happens on
     * another thread then).
     */
    void Finish(bool keep, const std::function<void()>& whileWaiting = {});
    /** Ends a failed or cancelled run: the output stays as it was and the temporary file is removed. */
    void Abort();

private:
    void flush();
    void writeBytes(const char* data, qint64 size);
    void commit(const std::function<void()>& whileWaiting);

    QString m_fileName; // as given, for messages
    QString m_target;   // the file replaced at the end
    bool m_direct = false;
    std::unique_ptr<QFileDevice> m_file; // the temporary file, or the device written into
    std::unique_ptr<char[]> m_block;
    qsizetype m_used = 0;
};
