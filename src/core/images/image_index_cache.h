#pragma once

#include <QDateTime>
#include <QString>

#include <future>
#include <memory>

class ProgressSink;
class TImageFileIndex;

/**
 * The picture index of the image folder, kept between searches: listing a
 * folder of hundreds of thousands of pictures takes longer than a search
 * should wait, so the list is made again only when the folder is another one
 * or its modification time changed (a picture added, removed or renamed).
 * Prepare starts the listing on another thread, so it runs while the
 * database works; Index waits for it.
 */
class TImageIndexCache
{
public:
    TImageIndexCache();
    ~TImageIndexCache();
    TImageIndexCache(const TImageIndexCache&) = delete;
    TImageIndexCache& operator=(const TImageIndexCache&) = delete;

    /** Starts listing folder when the index held is not of it or out of date. */
    void Prepare(const QString& folder);
    /**
     * The index of folder (Prepare first when needed), waiting for a listing
     * under way; progress, when given, keeps the window responsive meanwhile.
     */
    const TImageFileIndex& Index(const QString& folder, ProgressSink* progress = nullptr);
    /** Forgets the index (the next use lists the folder again). */
    void Clear();
    /** How many listings were started: lets callers and tests see that a current index was reused. */
    int Listings() const { return m_listings; }

private:
    struct Stamp
    {
        QString folder;
        bool exists = false;
        QDateTime modified;
        bool operator==(const Stamp&) const = default;
    };
    static Stamp stampOf(const QString& folder);

    Stamp m_stamp;
    bool m_valid = false;
    std::unique_ptr<TImageFileIndex> m_index;
    std::future<std::unique_ptr<TImageFileIndex>> m_listing;
    int m_listings = 0;
};
