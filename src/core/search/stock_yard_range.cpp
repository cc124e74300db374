#include "search/stock_yard_range.h"

#include "app/messages.h"
#include "db/combo_utils.h"

#include <exception>

namespace {

const QString kLocationsSql = QStringLiteral("SELECT DISTINCT(LP_BEZ1) AS LP_BEZ1 FROM LAGER_PLAETZE"
                                             " WHERE (LP_KFZ <> :kind) ORDER BY LP_BEZ1");
// The location is bound, not pasted: a name with a quote finds its places like any other.
const QString kPlacesSql = QStringLiteral("SELECT LP_ID, LP_BEZ2 FROM LAGER_PLAETZE"
                                          " WHERE (LP_BEZ1 = :location) AND (LP_KFZ <> :kind) ORDER BY LP_BEZ2");

} // namespace

TStockYardRange::TStockYardRange(TDataMod& data)
    : m_data(data)
{
}

TStockYardLabels TStockYardRange::LabelsFor(int kind)
{
    if (kind == 0) {
        return {MessageText("lblYardPlace"),
                MessageText("lblYardRow"),
                MessageText("lblYardNumber"),
                MessageText("lblPlaceTo")};
    }
    return {MessageText("lblStockPlace"),
            MessageText("lblStockShelf"),
            MessageText("lblStockPlaceFrom"),
            MessageText("lblPlaceTo")};
}

void TStockYardRange::SetPlaceKind(int kind)
{
    m_placeKind = kind;
    FillStringList(m_locations, m_data.IbDb(), kLocationsSql, {{QStringLiteral("kind"), kind}}, false, true);
}

bool TStockYardRange::SetStorageLocation(const QString& location)
{
    m_storageLocation = location;
    FillLookupItems(m_places,
                    m_data.IbDb(),
                    kPlacesSql,
                    {{QStringLiteral("location"), location}, {QStringLiteral("kind"), m_placeKind}},
                    true);
    if (m_places.isEmpty()) {
        return false;
    }
    // Choosing the first place is a convenience: when it fails the earlier place stays, without a message.
    bool isNumber = false;
    const int id = m_places.constFirst().value.toInt(&isNumber);
    if (!isNumber) {
        return false;
    }
    try {
        SetStockYardID(id);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void TStockYardRange::SetStockYardID(int id)
{
    // Read first, then store: a failed read leaves the earlier place and range as they were.
    int lowest = 0;
    int highest = 0;
    const bool found = m_data.GetStockYardRange(id, lowest, highest);
    m_stockYardId = id;
    m_lowest = lowest;
    m_highest = highest;
    m_hasRange = found;
}

int TStockYardRange::ClampPlaceNumber(int value, bool& valid) const
{
    valid = true;
    if (!m_hasRange) {
        return value;
    }
    if (value < m_lowest) {
        valid = false;
        return m_lowest;
    }
    if (value > m_highest) {
        valid = false;
        return m_highest;
    }
    return value;
}
