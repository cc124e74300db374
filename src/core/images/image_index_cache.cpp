/*
 * Keeps one TImageFileIndex for a folder and builds it again on a worker thread only when the
 * folder's stamp changes, that is, its absolute path, whether it is a directory, or its
 * modification time. Prepare compares stamps and starts the listing with std::async. Index calls
 * Prepare, waits for the listing and takes its result. Clear and the destructor wait for a listing
 * under way before anything it uses goes away.
 */
#include "images/image_index_cache.h"

#include "app/progress_sink.h"
#include "images/image_files.h"

#include <QFileInfo>

#include <chrono>

TImageIndexCache::TImageIndexCache() = default;

TImageIndexCache::~TImageIndexCache()
{
    if (m_listing.valid()) {
        m_listing.wait();
    }
}

// A missing folder gets isDir false and a null time, so asking again for the same missing path
// matches the stamp and does not list again.
TImageIndexCache::Stamp TImageIndexCache::stampOf(const QString& folder)
{
    const QFileInfo info(folder);
    return {QFileInfo(folder).absoluteFilePath(), info.isDir(), info.isDir() ? info.lastModified() : QDateTime()};
}

void TImageIndexCache::Prepare(const QString& folder)
{
    // The stamp is taken before the listing: a change while it runs makes the next call list again.
    const Stamp stamp = stampOf(folder);
    // m_valid is false after Clear or a failed listing, so the same stamp still lists again.
    if (m_valid && stamp == m_stamp) {
        return;
    }
    if (m_listing.valid()) {
        m_listing.wait(); // the thread must not outlive what it lists for
    }
    m_index.reset();
    m_stamp = stamp;
    m_valid = true;
    ++m_listings;
    m_listing = std::async(std::launch::async, [folder] { return std::make_unique<TImageFileIndex>(folder); });
}

const TImageFileIndex& TImageIndexCache::Index(const QString& folder, ProgressSink* progress)
{
    Prepare(folder);
    if (m_listing.valid()) {
        using namespace std::chrono_literals;
        // The 20 ms polling lets the progress sink keep the window responsive while the worker
        // lists.
        while (m_listing.wait_for(20ms) != std::future_status::ready) {
            if (progress != nullptr) {
                progress->KeepResponsive();
            }
        }
        // get() rethrows what the listing threw. Clearing m_valid keeps the next call from
        // returning the reset, empty index.
        try {
            m_index = m_listing.get();
        } catch (...) {
            m_valid = false;
            throw;
        }
    }
    return *m_index;
}

void TImageIndexCache::Clear()
{
    if (m_listing.valid()) {
        m_listing.wait();
        m_listing = {};
    }
    m_index.reset();
    m_valid = false;
}
