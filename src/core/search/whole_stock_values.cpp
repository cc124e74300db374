/*
 * Fills the derived columns of each stock row as it becomes current. The picture index is taken
 * from the stored function once, at the first row. ImageFileName, BJ and LAST_MODIFIED are then
 * cleared and computed again. The column pointers are looked up again whenever the query object or
 * its first field changes.
 */
#include "search/whole_stock_values.h"

#include "images/image_files.h"
#include "table/dataset.h"

#include <utility>

TWholeStockValues::TWholeStockValues(std::function<const TImageFileIndex*()> images)
    : m_takeImages(std::move(images))
{
}

void TWholeStockValues::operator()(Dataset& query)
{
    // A query prepared anew has new columns.
    if (&query != m_query || query.FieldCount() == 0 || &query.Fields(0) != m_first) {
        resolve(query);
    }
    if (m_takeImages) {
        // std::exchange empties m_takeImages, so the function runs at most once per object, even
        // when it returns nullptr.
        m_images = std::exchange(m_takeImages, nullptr)();
    }
    m_imageNames->Clear();
    if (m_images != nullptr) {
        m_imageNames->SetAsString(m_images->FindImageFiles(m_stockNo->AsString()));
    }
    m_bj->Clear();
    if (!m_ezl->IsNull()) {
        m_bj->SetAsString(QStringLiteral("Bj %1").arg(m_ezl->AsDateTime().date().year()));
    }
    m_modified->Clear();
    if (m_inserted != nullptr && !m_inserted->IsNull()) {
        m_modified->SetAsTimeStamp(m_inserted->AsTimeStamp());
    }
    // When both are set, UPD_DATE overwrites INS_DATE; when neither is, LAST_MODIFIED stays
    // cleared.
    if (m_updated != nullptr && !m_updated->IsNull()) {
        m_modified->SetAsTimeStamp(m_updated->AsTimeStamp());
    }
}

void TWholeStockValues::resolve(Dataset& query)
{
    m_query = &query;
    m_first = query.FieldCount() > 0 ? &query.Fields(0) : nullptr;
    m_imageNames = &query.FieldByName(QStringLiteral("ImageFileName"));
    m_stockNo = &query.FieldByName(QStringLiteral("LAGER_NR"));
    m_bj = &query.FieldByName(QStringLiteral("BJ"));
    m_ezl = &query.FieldByName(QStringLiteral("EZL"));
    m_modified = &query.FieldByName(QStringLiteral("LAST_MODIFIED"));
    m_inserted = query.FindField(QStringLiteral("INS_DATE"));
    m_updated = query.FindField(QStringLiteral("UPD_DATE"));
}
