#include "export/line_output.h"

#include "app/app_error.h"
#include "app/win1252.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>

namespace {

constexpr qsizetype kBlockSize = 1 << 16;

AppError cannotWrite(const QString& fileName)
{
    return AppError(QStringLiteral("In %1 kann nicht geschrieben werden").arg(fileName));
}

// Puts from in the place of to at once where the system can (POSIX rename
// replaces an existing file); elsewhere the old file is removed first.
bool replaceFile(const QString& from, const QString& to)
{
#ifdef Q_OS_WIN
    QFile::remove(to);
    return QFile::rename(from, to);
#else
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#endif
}

} // namespace

TLineOutput::TLineOutput() = default;

TLineOutput::~TLineOutput() = default;

void TLineOutput::Open(const QString& fileName, bool direct)
{
    Abort();
    m_fileName = fileName;
    m_file = std::make_unique<QFile>(fileName);
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        const QString error = m_file->errorString();
        m_file.reset();
        throw AppError(QStringLiteral("Die Datei %1 kann nicht angelegt werden: %2").arg(fileName, error));
    }
    if (!direct) {
        // Beside the file, so the final rename stays on one file system.
        const QFileInfo info(fileName);
        m_buffer = std::make_unique<QTemporaryFile>(info.absolutePath() + QStringLiteral("/.") + info.fileName()
                                                    + QStringLiteral(".XXXXXX"));
        if (!m_buffer->open()) {
            const QString error = m_buffer->errorString();
            Abort();
            throw AppError(QStringLiteral("Die Datei %1 kann nicht angelegt werden: %2").arg(fileName, error));
        }
    }
    m_block = std::make_unique<char[]>(kBlockSize);
    m_used = 0;
}

QFile& TLineOutput::sink()
{
    return m_buffer ? *m_buffer : *m_file;
}

void TLineOutput::writeBytes(const char* data, qint64 size)
{
    if (sink().write(data, size) != size) {
        throw cannotWrite(m_fileName);
    }
}

void TLineOutput::WriteLine(const QString& text)
{
    if (!m_file) {
        return;
    }
    const qsizetype needed = text.size() + 2;
    if (m_used + needed > kBlockSize) {
        flush();
    }
    if (needed > kBlockSize) {
        // A line longer than the block goes to the file on its own.
        QByteArray line = encodeWin1252(text);
        line += "\r\n";
        writeBytes(line.constData(), line.size());
        return;
    }
    char* dst = m_block.get() + m_used;
    const qsizetype n = writeWin1252(text, dst);
    dst[n] = '\r';
    dst[n + 1] = '\n';
    m_used += n + 2;
}

void TLineOutput::flush()
{
    if (m_used > 0) {
        writeBytes(m_block.get(), m_used);
        m_used = 0;
    }
}

void TLineOutput::Finish(bool keep)
{
    if (!m_file) {
        return;
    }
    try {
        flush();
        if (m_buffer) {
            if (!m_buffer->flush()) {
                throw cannotWrite(m_fileName);
            }
            if (keep) {
                // The temporary file takes the place of the empty one, with its permissions.
                m_buffer->setPermissions(m_file->permissions());
                m_buffer->close();
                m_file->close();
                if (!replaceFile(m_buffer->fileName(), m_fileName)) {
                    throw cannotWrite(m_fileName);
                }
                m_buffer->setAutoRemove(false);
            }
        }
    } catch (...) {
        Abort();
        throw;
    }
    m_buffer.reset();
    const bool written = !m_file->isOpen() || m_file->flush();
    m_file->close();
    m_file.reset();
    m_block.reset();
    if (!written) {
        throw cannotWrite(m_fileName);
    }
}

void TLineOutput::Abort()
{
    m_buffer.reset(); // removes the temporary file
    m_file.reset();
    m_block.reset();
    m_used = 0;
}
