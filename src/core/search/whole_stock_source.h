#pragma once

#include <QString>

#include <functional>
#include <memory>

class Dataset;
class TDataMod;
class TFbDatabase;
class TFbQuery;
class TImageIndexCache;
class TReadAheadDataset;
class ProgressSink;

/**
 * The whole stock as an export reads it: the stock query under a filter made
 * from the settings, its matching records counted for the progress, and each
 * row given its derived values (TWholeStockValues) as it comes up.
 *
 * The rows are fetched on a worker thread through a connection of its own,
 * so the writer's lookups on the main connection never wait for the fetch;
 * when that connection cannot be made, the main connection's stock query is
 * read ahead instead. The picture folder is listed on another thread while
 * the stock is counted. The desktop program and the command-line exporter
 * read the stock through this one class.
 */
class TWholeStockSource
{
public:
    struct Options
    {
        QString filter;      // the whole-stock filter (WholeStockFilter), never outside text
        QString imageFolder; // empty: no picture names
        bool imagesFromDb = false;
        TImageIndexCache* images = nullptr; // the caller's picture index, kept across exports
        /** Keeps a window alive while rows wait for the picture listing or the database; may be null. */
        ProgressSink* progress = nullptr;
        /** Called after the reading connection is made (the exporter catches its stop signals again). */
        std::function<void()> afterConnect;
    };

    explicit TWholeStockSource(TDataMod& data);
    ~TWholeStockSource();
    TWholeStockSource(const TWholeStockSource&) = delete;
    TWholeStockSource& operator=(const TWholeStockSource&) = delete;

    /** Counts the matching records and opens the stock; database errors throw. */
    Dataset& Open(const Options& options);
    /** The number of matching records counted by Open. */
    int RecordCount() const { return m_recordCount; }
    /** Stops the fetch and closes the queries; also done by the destructor. */
    void Close();

private:
    TDataMod& m_data;
    std::unique_ptr<TImageIndexCache> m_ownImages;
    std::unique_ptr<TFbDatabase> m_readDb;
    std::unique_ptr<TFbQuery> m_readQuery;
    std::unique_ptr<TReadAheadDataset> m_readAhead;
    int m_recordCount = 0;
};
