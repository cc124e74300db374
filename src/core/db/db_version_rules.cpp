/*
 * Each DbFeatures answer compares the stored version with the first version that has the feature,
 * so a default-made value, at the newest known version, has every feature; only the change dates
 * also depend on the variant: with version 283, variant 3 has them (and its own stock procedure)
 * while any other variant does not before 284.
 */
#include "db/db_version_rules.h"

namespace {

// The first version with each feature.
constexpr int kStockProcedureParameterFrom = 191;
constexpr int kEbayFrom = 213;
constexpr int kStockYardsFrom = 214;
constexpr int kLongModelNameFrom = 215;
constexpr int kSpecialShippingFrom = 225;
constexpr int kVehicleListFrom = 227;
constexpr int kChangeDatesFrom = 284;
// Variant 3 got its own stock procedure, and the change dates with it, one version earlier.
constexpr int kEcVariant = 3;
constexpr int kEcStockProcedureFrom = 283;

} // namespace

bool DbFeatures::Usable() const
{
    return m_version >= 0;
}

bool DbFeatures::StockProcedureTakesFilter() const
{
    return m_version >= kStockProcedureParameterFrom;
}

bool DbFeatures::UsesEcStockProcedure() const
{
    return m_appId == kEcVariant && m_version >= kEcStockProcedureFrom;
}

bool DbFeatures::HasEBay() const
{
    return m_version >= kEbayFrom;
}

bool DbFeatures::HasStockYards() const
{
    return m_version >= kStockYardsFrom;
}

bool DbFeatures::LongModelName() const
{
    return m_version >= kLongModelNameFrom;
}

int DbFeatures::ModelNameWidth() const
{
    // Example: version 215 or later gives 30, version 214 gives 15.
    return LongModelName() ? 30 : 15;
}

bool DbFeatures::HasSpecialShipping() const
{
    return m_version >= kSpecialShippingFrom;
}

bool DbFeatures::HasVehicleList() const
{
    return m_version >= kVehicleListFrom;
}

bool DbFeatures::HasChangeDates() const
{
    // Example: appId 3 needs 283, every other appId needs 284.
    return m_version >= (m_appId == kEcVariant ? kEcStockProcedureFrom : kChangeDatesFrom);
}
