#pragma once

#include <functional>

class Dataset;
class Field;
class TImageFileIndex;

/**
 * The derived values of a stock row while the whole stock is exported,
 * computed whenever a row of the stock query becomes current: ImageFileName
 * from the picture index (when there is one), BJ "Bj <year of EZL>" or empty,
 * LAST_MODIFIED as INS_DATE, or UPD_DATE when that is set. Prices stay as the
 * database has them (net). The columns are looked up once per query, not once
 * per row.
 */
class TWholeStockValues
{
public:
    /**
     * images is asked for the picture index when the first row comes up, so
     * the stock can be fetched while the picture folder is still being
     * listed; it may return nullptr (no picture names then). An empty
     * function means no picture names.
     */
    explicit TWholeStockValues(std::function<const TImageFileIndex*()> images = {});

    void operator()(Dataset& query);

private:
    void resolve(Dataset& query);

    std::function<const TImageFileIndex*()> m_takeImages;
    const TImageFileIndex* m_images = nullptr;
    const Dataset* m_query = nullptr;
    const Field* m_first = nullptr;
    Field* m_imageNames = nullptr;
    const Field* m_stockNo = nullptr;
    Field* m_bj = nullptr;
    const Field* m_ezl = nullptr;
    Field* m_modified = nullptr;
    const Field* m_inserted = nullptr;
    const Field* m_updated = nullptr;
};
