#include "export/image_packer.h"

#include "app/app_error.h"
#include "app/messages.h"
#include "app/output_target.h"
#include "app/paths.h"
#include "app/write_error.h"
#include "db/data_mod.h"
#include "images/image_files.h"
#include "table/dataset.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <utility>
#include <zip.h>

QString TDataModImageSource::GetDbImageFileNames(int stockNo, int maxCount)
{
    return m_dataMod.GetDbImageFileNames(stockNo, maxCount);
}

void TDataModImageSource::SaveImagesFromDb(int stockNo, const QString& folder, int count)
{
    m_dataMod.SaveImagesFromDb(stockNo, folder, count);
}

namespace {

/**
 * Looks picture names up in one folder the way Windows would: the exact
 * spelling first, otherwise without regard to case. The folder is listed at
 * most once, on the first name that is not there as spelled, so a large
 * image folder with a few missing pictures is not listed per record.
 */
class FolderLookup
{
public:
    /** keepAlive is called now and then while the folder is listed (it may throw to stop). */
    FolderLookup(QString folder, std::function<void()> keepAlive)
        : m_folder(withSeparator(std::move(folder)))
        , m_keepAlive(std::move(keepAlive))
    {
    }

    /** The full path of the existing file of that name, or empty. */
    QString find(const QString& name)
    {
        const QString exact = m_folder + name;
        if (QFileInfo(exact).isFile()) {
            return exact;
        }
        if (!m_listed) {
            m_listed = true;
            QDirIterator entries(m_folder, QDir::Files | QDir::Hidden | QDir::System);
            for (int n = 1; entries.hasNext(); ++n) {
                entries.next();
                const QString entry = entries.fileName();
                m_byFoldedName.insert(entry.toCaseFolded(), entry);
                if (n % 1024 == 0) {
                    m_keepAlive();
                }
            }
        }
        const auto it = m_byFoldedName.constFind(name.toCaseFolded());
        if (it == m_byFoldedName.constEnd()) {
            return {};
        }
        const QString path = m_folder + it.value();
        return QFileInfo(path).isFile() ? path : QString();
    }

private:
    QString m_folder;
    std::function<void()> m_keepAlive;
    bool m_listed = false;
    QHash<QString, QString> m_byFoldedName;
};

/** Owns an open archive until it is written; discarding leaves the file system untouched. */
class ZipArchive
{
public:
    ZipArchive() = default;
    ~ZipArchive()
    {
        if (m_zip) {
            zip_discard(m_zip);
        }
    }
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    zip_t* get() const { return m_zip; }
    void reset(zip_t* zip) { m_zip = zip; }
    zip_t* release() { return std::exchange(m_zip, nullptr); }

private:
    zip_t* m_zip = nullptr;
};

[[noreturn]] void throwPackError(const QString& zipFile, const QString& reason, bool diskFull = false)
{
    throw WriteError(MessageText("msgZipNotMade", QVariantList{zipFile, reason}), zipFile, diskFull);
}

/** Whether libzip stopped because the disk had no room left (it keeps the system's error number). */
bool zipDiskFull(zip_error_t* error)
{
    return zip_error_system_type(error) == ZIP_ET_SYS && IsDiskFullCode(zip_error_code_system(error));
}

QString libzipText(const char* text)
{
    return QString::fromLocal8Bit(text);
}

/** Copies a finished archive into a device or pipe, which cannot take a renamed file. */
void copyInto(const QString& archive, const QString& device, const QString& zipFile)
{
    QFile from(archive);
    QFile to(device);
    if (!from.open(QIODevice::ReadOnly)) {
        throwPackError(zipFile, from.errorString());
    }
    if (!to.open(QIODevice::WriteOnly)) {
        throwPackError(zipFile, to.errorString());
    }
    QByteArray block(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 got = from.read(block.data(), block.size());
        if (got < 0) {
            throwPackError(zipFile, from.errorString());
        }
        if (got == 0) {
            break;
        }
        if (to.write(block.constData(), got) != got) {
            throwPackError(zipFile, to.errorString(), NoRoomFor(device, got));
        }
    }
    if (!to.flush()) {
        throwPackError(zipFile, to.errorString(), NoRoomFor(device, block.size()));
    }
}

} // namespace

TImagePacker::TImagePacker(Dataset& dataset)
    : m_dataset(dataset)
{
}

QString TImagePacker::ZipFileName(const QString& exportFile)
{
    // Only the file name part has an extension; a dot in a folder name does not count.
    const qsizetype nameStart =
        std::max(exportFile.lastIndexOf(QLatin1Char('/')), exportFile.lastIndexOf(QLatin1Char('\\'))) + 1;
    const qsizetype dot = exportFile.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot >= nameStart ? exportFile.left(dot) : exportFile;
    return stem + QStringLiteral(".ZIP");
}

bool TImagePacker::IsStoredUncompressed(const QString& fileName)
{
    static const QSet<QString> kStored = {
        QStringLiteral("jpg"),
        QStringLiteral("jpeg"),
        QStringLiteral("gif"),
        QStringLiteral("png"),
        QStringLiteral("zip"),
        QStringLiteral("gz"),
        QStringLiteral("tgz"),
        QStringLiteral("rar"),
        QStringLiteral("cab"),
        QStringLiteral("jar"),
        QStringLiteral("7z"),
        QStringLiteral("mp3"),
        QStringLiteral("avi"),
        QStringLiteral("wmv"),
        QStringLiteral("wma"),
    };
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && kStored.contains(fileName.mid(dot + 1).toLower());
}

void TImagePacker::info(const QString& text)
{
    if (m_onInfo) {
        m_onInfo(text);
    }
}

void TImagePacker::progress(int percentage)
{
    m_percentage = percentage;
    if (m_onProgress) {
        // A cancel ends the packing: the older archive, if any, stays as it was.
        bool cancel = false;
        m_onProgress(percentage, cancel);
        if (cancel) {
            throw EAbort();
        }
    }
}

QStringList TImagePacker::collectImages(const QString& exportFile, const QString& zipFile)
{
    QStringList paths;
    // Entries are named by their bare file name, so two files of the same name
    // (in different case, or the export file named like a picture) would
    // collide; the first one wins.
    QSet<QString> entryNames{QFileInfo(exportFile).fileName().toCaseFolded()};
    const QString zipName = QFileInfo(zipFile).absoluteFilePath();

    m_dataset.First();
    if (m_imagesOnWebServer) {
        return paths;
    }
    info(MessageText("lblAddingImages"));
    // An empty image folder would mean the program's working folder: nothing is looked up there.
    const QString folder = resolvePathCaseInsensitive(normalizeSeparators(m_imageFolder));
    FolderLookup lookup(folder, [this] { keepAlive(); });
    Field* stockNoField = m_imagesFromDatabase ? &m_dataset.FieldByName(QStringLiteral("LAGER_NR")) : nullptr;
    Field* imageField = m_imagesFromDatabase ? nullptr : &m_dataset.FieldByName(QStringLiteral("ImageFileName"));
    if (m_imagesFromDatabase && !m_imageSource) {
        throw AppError(MessageText("msgImageDbNotConnected"));
    }

    qint64 n = 0;
    while (!m_dataset.Eof()) {
        QString nameList;
        if (!folder.isEmpty()) {
            if (m_imagesFromDatabase) {
                const int stockNo = stockNoField->AsInteger();
                m_imageSource->SaveImagesFromDb(stockNo, folder, m_maxImages);
                nameList = m_imageSource->GetDbImageFileNames(stockNo, m_maxImages);
            } else if (!imageField->IsNull()) {
                nameList = imageField->AsString();
            }
        }
        if (!nameList.isEmpty()) {
            const QStringList names = nameList.split(QLatin1Char(';'));
            for (qsizetype i = 0; i < names.size() && i < m_maxImages; ++i) {
                // Names come from editable cells: a folder part or ".." could
                // reach files outside the image folder.
                if (!IsBareFileName(names[i])) {
                    continue;
                }
                const QString path = lookup.find(names[i]);
                if (path.isEmpty() || QFileInfo(path).absoluteFilePath() == zipName) {
                    continue;
                }
                const QString key = QFileInfo(path).fileName().toCaseFolded();
                if (!entryNames.contains(key)) {
                    entryNames.insert(key);
                    paths.append(path);
                }
            }
        }
        m_dataset.Next();
        ++n;
        progress(m_recordCount > 0 ? static_cast<int>(std::min<qint64>(100, 100 * n / m_recordCount)) : 0);
    }
    return paths;
}

bool TImagePacker::PackFiles(const QString& exportFile, QString& zipFile)
{
    const QString target = ZipFileName(exportFile);
    // A folder in the way is refused before anything is collected; a link
    // leads to the archive it names, which is the one replaced.
    const OutputTarget output = resolveOutputTarget(target);
    if (!output.refusal().isEmpty()) {
        throwPackError(target, output.refusal());
    }
    const QStringList images = collectImages(exportFile, target);

    info(MessageText("lblPackingFiles"));
    progress(0);
    const QFileInfo exportInfo(exportFile);
    if (!exportInfo.isFile()) {
        throwPackError(
            target,
            exportInfo.exists()
                ? QStringLiteral("%1 ist keine gewöhnliche Datei und kann nicht gepackt werden.").arg(exportFile)
                : MessageText("msgFileMissing", exportFile));
    }

    // ZIP_TRUNCATE starts a new archive instead of updating an older one.
    // libzip writes into a temporary file beside the archive and renames it
    // over the older archive only when everything was written, so a failure
    // keeps the older archive and leaves no partial file. A device or pipe
    // gets the archive copied in once it is complete.
    std::unique_ptr<QTemporaryDir> scratch;
    QString archivePath = output.path;
    if (!output.replaced()) {
        scratch = std::make_unique<QTemporaryDir>();
        if (!scratch->isValid()) {
            throwPackError(target, scratch->errorString());
        }
        archivePath = scratch->filePath(QStringLiteral("archive.zip"));
    }
    int errorCode = 0;
    ZipArchive archive;
    archive.reset(zip_open(QFile::encodeName(archivePath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &errorCode));
    if (!archive.get()) {
        zip_error_t error;
        zip_error_init_with_code(&error, errorCode);
        const QString reason = libzipText(zip_error_strerror(&error));
        const bool diskFull = zipDiskFull(&error);
        zip_error_fini(&error);
        throwPackError(target, reason, diskFull);
    }

    QStringList files{exportFile};
    files += images;
    qsizetype added = 0;
    for (const QString& path : files) {
        // Adding opens every file: with many pictures that takes a while, so the owner hears from us meanwhile.
        if (++added % 256 == 0) {
            keepAlive();
        }
        zip_source_t* source = zip_source_file(archive.get(), QFile::encodeName(path).constData(), 0, -1);
        if (!source) {
            throwPackError(target, QStringLiteral("%1: %2").arg(path, libzipText(zip_strerror(archive.get()))));
        }
        const QString entryName = QFileInfo(path).fileName();
        const zip_int64_t index = zip_file_add(archive.get(), entryName.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            throwPackError(target, QStringLiteral("%1: %2").arg(path, libzipText(zip_strerror(archive.get()))));
        }
        // zlib's usual level 6: nearly the size of level 9 at a good deal less time for large export files.
        const bool store = IsStoredUncompressed(entryName);
        if (zip_set_file_compression(
                archive.get(), static_cast<zip_uint64_t>(index), store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, store ? 0 : 6)
            != 0) {
            throwPackError(target, libzipText(zip_strerror(archive.get())));
        }
    }

    // The files are read and the archive is written only in zip_close, which
    // takes a while for many pictures or a large export file: it runs on a
    // thread of its own. Each progress step of libzip waits there until this
    // thread has handed it to the owner, whose handler may throw (EAbort for
    // a cancel) and so stop the writing at libzip's next block; between
    // steps this thread keeps the owner alive about every 20 ms. An archive
    // stopped that way is never put in place; the older one stays.
    struct CloseState
    {
        std::mutex mutex;
        std::condition_variable changed;
        int pending = -1; // a percentage waiting for the owner
        bool finished = false;
        std::atomic<bool> cancel{false};
    } state;
    zip_register_progress_callback_with_state(
        archive.get(),
        0.01,
        [](zip_t*, double done, void* data) {
            auto* closing = static_cast<CloseState*>(data);
            std::unique_lock lock(closing->mutex);
            closing->pending = static_cast<int>(done * 100.0);
            closing->changed.notify_all();
            closing->changed.wait(lock, [closing] { return closing->pending < 0; });
        },
        nullptr,
        &state);
    zip_register_cancel_callback_with_state(
        archive.get(),
        [](zip_t*, void* data) { return static_cast<CloseState*>(data)->cancel.load() ? 1 : 0; },
        nullptr,
        &state);
    auto closing = std::async(std::launch::async, [zip = archive.get(), &state] {
        const int result = zip_close(zip);
        const std::lock_guard lock(state.mutex);
        state.finished = true;
        state.changed.notify_all();
        return result;
    });
    std::exception_ptr stopped;
    const auto tell = [&](const std::function<void()>& call) {
        if (stopped) {
            return;
        }
        try {
            call();
        } catch (...) {
            stopped = std::current_exception();
            state.cancel = true;
        }
    };
    {
        using namespace std::chrono_literals;
        std::unique_lock lock(state.mutex);
        while (!state.finished) {
            const bool news =
                state.changed.wait_for(lock, 20ms, [&state] { return state.finished || state.pending >= 0; });
            if (state.finished) {
                break;
            }
            const int percentage = news ? state.pending : -1;
            lock.unlock();
            tell([&] { news ? progress(percentage) : keepAlive(); });
            lock.lock();
            if (news) {
                state.pending = -1;
                state.changed.notify_all();
            }
        }
    }
    const int closed = closing.get();
    if (closed == 0) {
        archive.release(); // zip_close freed it
    }
    if (stopped) {
        std::rethrow_exception(stopped);
    }
    if (closed != 0) {
        throwPackError(target, libzipText(zip_strerror(archive.get())), zipDiskFull(zip_get_error(archive.get())));
    }
    if (scratch) {
        copyInto(archivePath, output.path, target);
    }
    zipFile = target;
    return true;
}
