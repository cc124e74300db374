#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class Dataset;
class TDataMod;

/**
 * Where pictures kept in the image database come from: the names the packer
 * looks for and the files written into the image folder before it looks.
 */
class ImageSource
{
public:
    virtual ~ImageSource() = default;
    /** The picture file names of a stock item, at most maxCount, joined with ";". */
    virtual QString GetDbImageFileNames(int stockNo, int maxCount) = 0;
    /** Writes the first count pictures of a stock item into folder under those names. */
    virtual void SaveImagesFromDb(int stockNo, const QString& folder, int count) = 0;
};

/** The image database of the database module as an ImageSource. */
class TDataModImageSource final : public ImageSource
{
public:
    explicit TDataModImageSource(TDataMod& dataMod)
        : m_dataMod(dataMod)
    {
    }

    QString GetDbImageFileNames(int stockNo, int maxCount) override;
    void SaveImagesFromDb(int stockNo, const QString& folder, int count) override;

private:
    TDataMod& m_dataMod;
};

/**
 * Packs a finished export file and the pictures of the exported records into
 * one ZIP archive beside the export file. Pictures are stored as they are,
 * everything else is deflated; entries carry bare file names, each once.
 */
class TImagePacker
{
public:
    using InfoCallback = std::function<void(const QString& text)>;
    /** Percentage 0..100; setting the cancel flag ends the packing (PackFiles throws EAbort, the older archive stays). */
    using ProgressCallback = std::function<void(int percentage, bool& cancel)>;

    static constexpr int kDefaultMaxImages = 999;

    explicit TImagePacker(Dataset& dataset);

    /** Records of the dataset, for the progress while collecting; 0 or less shows no percentage. */
    void SetRecordCount(int count) { m_recordCount = count; }
    void SetMaxImages(int count) { m_maxImages = count; }
    /** Pictures come from the image database: saved into the image folder first, then packed. */
    void SetImagesFromDatabase(bool on) { m_imagesFromDatabase = on; }
    /** Required while ImagesFromDatabase is on; not owned. */
    void SetImageSource(ImageSource* source) { m_imageSource = source; }
    /** The pictures lie on the portal's web server: only the export file is packed. */
    void SetImagesOnWebServer(bool on) { m_imagesOnWebServer = on; }
    void SetImageFolder(const QString& folder) { m_imageFolder = folder; }
    void SetOnInfo(InfoCallback callback) { m_onInfo = std::move(callback); }
    void SetOnProgress(ProgressCallback callback) { m_onProgress = std::move(callback); }

    int RecordCount() const { return m_recordCount; }
    int MaxImages() const { return m_maxImages; }

    /**
     * Packs exportFile and the listed pictures into the export file's name
     * with the extension ".ZIP" and hands that name back in zipFile. An older
     * archive of that name is replaced only once the new one is complete; a
     * symbolic link of that name keeps pointing to its archive, which is the
     * one replaced; a device or pipe gets the archive written into it; a
     * folder of that name is refused. True when the archive was made; every
     * failure (dataset, image database, packing, writing) throws AppError
     * naming the archive and the cause, and leaves no partial archive. A
     * cancel from the progress callback throws EAbort, also leaving no
     * partial archive.
     */
    bool PackFiles(const QString& exportFile, QString& zipFile);

    /** The export file's name with its extension replaced by ".ZIP", in the same folder. */
    static QString ZipFileName(const QString& exportFile);
    /** Whether a file of this name is packed without compression (pictures, media, archives). */
    static bool IsStoredUncompressed(const QString& fileName);

private:
    QStringList collectImages(const QString& exportFile, const QString& zipFile);
    void info(const QString& text);
    void progress(int percentage);
    /** The last percentage again: lets the owner keep its window alive during a long step. */
    void keepAlive() { progress(m_percentage); }

    Dataset& m_dataset;
    ImageSource* m_imageSource = nullptr;
    QString m_imageFolder;
    InfoCallback m_onInfo;
    ProgressCallback m_onProgress;
    int m_recordCount = 0;
    int m_percentage = 0;
    int m_maxImages = kDefaultMaxImages;
    bool m_imagesFromDatabase = false;
    bool m_imagesOnWebServer = false;
};
