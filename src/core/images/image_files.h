#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// Picture files of stock items lie in one image folder, named after the stock
// number: "<number>.jpg" and "<number>_<index>.jpg", the number either as is or
// left-padded with "0" to 10 digits, depending on the parts database.

/**
 * The file name of picture index (from 1) of a stock item: "4711_002.jpg", or
 * with zeroPad "0000004711_002.jpg". Padding never cuts a longer number.
 */
QString MakeImageFileName(int stockNo, int index, bool zeroPad);

/**
 * The picture files of a stock item directly in folder, as bare names joined
 * with ";" in directory-listing order, each once; empty when there are none.
 * A file belongs to the item when its name matches, without regard to case,
 * one of "<text>.JPG", "<text>_???.JPG", "<padded>.JPG", "<padded>_???.JPG",
 * where <padded> is the text left-padded with "0" to 10 characters and "?"
 * stands for one character ("*" in the text for any run of characters).
 * Subfolders are not searched; an empty or missing folder gives empty.
 */
QString FindImageFiles(const QString& stockNo, const QString& folder);

/** Whether name is a bare file name: not empty, no folder part, not "." or "..". */
bool IsBareFileName(const QString& name);

class TImageIndexStore;

/**
 * FindImageFiles for many stock numbers over one folder: the folder is listed
 * once, and each lookup answers from the list with exactly the result of the
 * per-call form. Use it for an operation that looks up every row of a table;
 * build it anew for the next operation, since the folder may have changed.
 *
 * The names are kept back to back in one block with a sorted hash table, some
 * 50 bytes per file. Image folders of large stocks hold millions of files, so
 * once the index would pass its memory budget it moves to temporary files and
 * answers from there: memory stays bounded whatever the folder holds.
 */
class TImageFileIndex
{
public:
    static constexpr qsizetype kDefaultMemoryBudget = qsizetype(16) << 20;

    TImageFileIndex();
    explicit TImageFileIndex(const QString& folder, qsizetype memoryBudget = kDefaultMemoryBudget);
    ~TImageFileIndex();
    TImageFileIndex(const TImageFileIndex&) = delete;
    TImageFileIndex& operator=(const TImageFileIndex&) = delete;

    /** Lists folder (empty or missing: no files). */
    void Build(const QString& folder);

    QString FindImageFiles(const QString& stockNo) const;

    qsizetype FileCount() const;
    /** Whether the index went to temporary files. */
    bool InTemporaryFiles() const { return m_store != nullptr; }

private:
    // One way a file answers a stem: "<stem>.jpg" or "<stem>_???.jpg".
    struct Entry
    {
        quint32 hash;     // of the case-folded stem
        quint32 position; // the file's place in the listing; the top bit marks "_???.jpg"
    };

    void addInMemory(const QString& fileName);
    qsizetype memoryUse() const;
    void moveToStore();
    QStringView name(quint32 position) const;
    // Names of the files answering a stock number, in listing order, ";"-joined.
    void collect(QStringView plain, QStringView padded, QString& joined) const;

    qsizetype m_memoryBudget = kDefaultMemoryBudget;
    QString m_names;                  // every file name, back to back, in listing order
    std::vector<quint32> m_starts{0}; // where each name begins in m_names, plus the end
    std::vector<Entry> m_entries;     // sorted by hash, then position
    std::vector<quint32> m_buckets;   // where the entries of each top-16-bit hash value begin, plus the end
    std::unique_ptr<TImageIndexStore> m_store;
};
