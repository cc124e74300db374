#include "search/whole_stock_source.h"

#include "app/progress_sink.h"
#include "db/connection_settings.h"
#include "db/data_mod.h"
#include "db/fb_database.h"
#include "db/fb_query.h"
#include "images/image_index_cache.h"
#include "search/search_tables.h"
#include "search/whole_stock_values.h"
#include "table/read_ahead_dataset.h"

#include <exception>

TWholeStockSource::TWholeStockSource(TDataMod& data)
    : m_data(data)
{
}

TWholeStockSource::~TWholeStockSource()
{
    Close();
}

Dataset& TWholeStockSource::Open(const Options& options)
{
    Close();
    m_data.SetStockFilter(options.filter);
    // The picture folder is listed on the other core while the stock is
    // counted. (Not earlier: a second thread during the connection makes the
    // engine's start slower than the listing takes.)
    TImageIndexCache* images = nullptr;
    if (!options.imageFolder.isEmpty() && !options.imagesFromDb) {
        if (options.images == nullptr) {
            m_ownImages = std::make_unique<TImageIndexCache>();
        }
        images = options.images != nullptr ? options.images : m_ownImages.get();
        images->Prepare(options.imageFolder);
    }
    // Counted before the stock is read: the percentages are right from the
    // first record, and the count does not run beside the fetch (two scans of
    // one database at the same time slow each other down in the engine more
    // than running one after the other).
    m_recordCount = m_data.CountStock(options.filter);

    TFbQuery* source = &m_data.qryStore();
    try {
        m_readDb = std::make_unique<TFbDatabase>();
        TFbConnectionSettings::Of(m_data.IbDb()).ApplyTo(*m_readDb);
        m_readDb->Connect();
        if (options.afterConnect) {
            options.afterConnect();
        }
        m_readQuery = m_data.NewStockQuery(*m_readDb, options.filter);
        source = m_readQuery.get();
    } catch (const std::exception&) {
        // Read ahead over the main connection then.
        m_readQuery.reset();
        m_readDb.reset();
    }
    source->Open();
    const auto takeImages =
        [images, folder = options.imageFolder, progress = options.progress]() -> const TImageFileIndex* {
        return images != nullptr ? &images->Index(folder, progress) : nullptr;
    };
    m_readAhead = std::make_unique<TReadAheadDataset>(*source, TWholeStockValues(takeImages));
    if (options.progress != nullptr) {
        // The packer walks the stock again, which runs the query again: the window waits with events served.
        m_readAhead->SetWaitHook([progress = options.progress] { progress->KeepResponsive(); });
    }
    return *m_readAhead;
}

void TWholeStockSource::Close()
{
    // The worker stops before the query it reads goes away.
    m_readAhead.reset();
    m_readQuery.reset();
    m_readDb.reset();
    m_data.qryStore().Close();
}
