#include "export/line_output.h"

#include "app/app_error.h"
#include "app/messages.h"
#include "app/output_target.h"
#include "app/win1252.h"
#include "app/write_error.h"

#include <QFile>
#include <QSaveFile>

#include <chrono>
#include <exception>
#include <future>

namespace {

constexpr qsizetype kBlockSize = 1 << 16;

// target is where the bytes go: the free space there tells whether the disk is full.
WriteError cannotWrite(const QString& fileName, const QString& target, const QString& reason, qint64 bytes)
{
    return WriteError(
        MessageText("msgCannotWriteInReason", QVariantList{fileName, reason}), target, NoRoomFor(target, bytes));
}

WriteError cannotCreate(const QString& fileName, const QString& target, const QString& reason)
{
    return WriteError(MessageText("msgFileNotCreatedReason", QVariantList{fileName, reason}), target, NoRoomFor(target, 1));
}

} // namespace

TLineOutput::TLineOutput() = default;

// Without Finish the temporary file goes with it and the output stays as it was.
TLineOutput::~TLineOutput() = default;

void TLineOutput::Open(const QString& fileName, bool direct)
{
    Abort();
    const OutputTarget target = resolveOutputTarget(fileName);
    const QString refusal = target.refusal();
    if (!refusal.isEmpty()) {
        throw AppError(refusal);
    }
    m_fileName = fileName;
    m_target = target.path;
    m_direct = direct;
    // QSaveFile writes beside the target (one file system, so the final
    // rename is atomic) and gives the result the target's permissions.
    std::unique_ptr<QFileDevice> file;
    if (target.replaced()) {
        file = std::make_unique<QSaveFile>(target.path);
    } else {
        file = std::make_unique<QFile>(target.path);
    }
    if (!file->open(QIODevice::WriteOnly)) {
        throw cannotCreate(fileName, target.path, file->errorString());
    }
    m_file = std::move(file);
    m_block = std::make_unique<char[]>(kBlockSize);
    m_used = 0;
}

// A disk that fills up takes part of a block without an error; only the
// next write reports why. So the rest is written until all of it is taken
// or the device names its error.
void TLineOutput::writeBytes(const char* data, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const qint64 written = m_file->write(data + done, size - done);
        if (written <= 0) {
            throw cannotWrite(m_fileName, m_target, m_file->errorString(), size - done);
        }
        done += written;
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

void TLineOutput::commit(const std::function<void()>& whileWaiting)
{
    if (auto* save = qobject_cast<QSaveFile*>(m_file.get())) {
        bool committed = false;
        if (whileWaiting) {
            // The commit syncs the file to the disk, which takes a while for a large file.
            auto done = std::async(std::launch::async, [save] { return save->commit(); });
            std::exception_ptr hookError;
            using namespace std::chrono_literals;
            while (done.wait_for(20ms) != std::future_status::ready) {
                if (!hookError) {
                    try {
                        whileWaiting();
                    } catch (...) {
                        hookError = std::current_exception();
                    }
                }
            }
            committed = done.get();
            if (hookError) {
                std::rethrow_exception(hookError);
            }
        } else {
            committed = save->commit();
        }
        if (!committed) {
            throw cannotWrite(m_fileName, m_target, save->errorString(), kBlockSize);
        }
        return;
    }
    const bool written = m_file->flush();
    const QString error = m_file->errorString();
    m_file->close();
    if (!written) {
        throw cannotWrite(m_fileName, m_target, error, kBlockSize);
    }
}

void TLineOutput::Finish(bool keep, const std::function<void()>& whileWaiting)
{
    if (!m_file) {
        return;
    }
    try {
        if (!keep && !m_direct && qobject_cast<QSaveFile*>(m_file.get()) != nullptr) {
            // A run that exported nothing leaves an empty file, put in place like any other result.
            m_used = 0;
            m_file = std::make_unique<QSaveFile>(m_target);
            if (!m_file->open(QIODevice::WriteOnly)) {
                throw cannotCreate(m_fileName, m_target, m_file->errorString());
            }
        } else {
            flush();
        }
        commit(whileWaiting);
    } catch (...) {
        Abort();
        throw;
    }
    m_file.reset();
    m_block.reset();
}

void TLineOutput::Abort()
{
    m_file.reset(); // an uncommitted QSaveFile removes its temporary file
    m_block.reset();
    m_used = 0;
}
