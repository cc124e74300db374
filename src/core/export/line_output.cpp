#include "export/line_output.h"

#include "app/app_error.h"
#include "app/win1252.h"

#include <QFile>

namespace {

constexpr qsizetype kWriteChunk = 1 << 16;

} // namespace

TLineOutput::TLineOutput() = default;

TLineOutput::~TLineOutput() = default;

void TLineOutput::Open(const QString& fileName, bool direct)
{
    m_file = std::make_unique<QFile>(fileName);
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        const QString error = m_file->errorString();
        m_file.reset();
        throw AppError(QStringLiteral("Die Datei %1 kann nicht angelegt werden: %2").arg(fileName, error));
    }
    m_direct = direct;
    m_buffered.clear();
    m_pending.clear();
}

void TLineOutput::WriteLine(const QString& text)
{
    // Lines are appended to one growing block, not kept one allocation each.
    QByteArray& target = (m_direct && m_file) ? m_pending : m_buffered;
    appendWin1252(target, text);
    target += "\r\n";
    if (&target == &m_pending && m_pending.size() >= kWriteChunk) {
        flush();
    }
}

void TLineOutput::flush()
{
    if (!m_file || m_pending.isEmpty()) {
        return;
    }
    if (m_file->write(m_pending) != m_pending.size()) {
        throw AppError(QStringLiteral("In %1 kann nicht geschrieben werden").arg(m_file->fileName()));
    }
    m_pending.clear();
}

void TLineOutput::Finish(bool keep)
{
    if (!m_file) {
        return;
    }
    try {
        flush();
        if (keep && !m_direct) {
            m_pending.swap(m_buffered);
            flush();
        }
    } catch (...) {
        Abort();
        throw;
    }
    m_buffered.clear();
    const QString name = m_file->fileName();
    const bool written = m_file->flush();
    m_file->close();
    m_file.reset();
    if (!written) {
        throw AppError(QStringLiteral("In %1 kann nicht geschrieben werden").arg(name));
    }
}

void TLineOutput::Abort()
{
    m_file.reset();
    m_buffered.clear();
    m_pending.clear();
}
