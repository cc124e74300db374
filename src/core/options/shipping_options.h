#pragma once

#include "app/setting_key.h"

#include <QString>

class TIniBatch;
class TIniFile;

/** A decimal setting: written in the system's notation, read with "," or "." as decimal separator. */
struct DecimalKey
{
    const char* name;
    double defaultValue;

    QString Name() const { return QString::fromUtf8(name); }
};

// How a format deals with parts without shipping costs: the shipping page of
// the format's options edits these keys, the export run reads them. The
// defaults are the page's; where the export run reads a key with another
// default it says so where it reads it.
namespace ShippingKeys {

inline constexpr FlagKey OnlyPartsWithShippingCosts{"OnlyPartsWithShippingCosts", true};
inline constexpr FlagKey NoShippingCosts{"NoShippingCosts", true}; // true: ship free, raise the price
inline constexpr DecimalKey PriceUpdatePercent{"PriceUpdatePercent", 0};
inline constexpr DecimalKey ShippingCostsPercent{"ShippingCostsPercent", 0};

} // namespace ShippingKeys

/** A missing value, or one that is no number with "," or "." as decimal separator, gives the key's default. */
double ReadKey(const TIniFile& ini, const QString& section, const DecimalKey& key);
/** Whole numbers as plain digits, other values with the system's decimal separator. */
void WriteKey(TIniBatch& batch, const QString& section, const DecimalKey& key, double value);

/** The shipping choices of one format as the shipping page shows them. */
struct ShippingOptions
{
    bool onlyPartsWithShippingCosts = ShippingKeys::OnlyPartsWithShippingCosts.defaultValue;
    bool noShippingCosts = ShippingKeys::NoShippingCosts.defaultValue;
    double priceUpdatePercent = ShippingKeys::PriceUpdatePercent.defaultValue;
    double shippingCostsPercent = ShippingKeys::ShippingCostsPercent.defaultValue;

    bool operator==(const ShippingOptions&) const = default;
};

/**
 * Reads OnlyPartsWithShippingCosts always; only when all parts are exported
 * also NoShippingCosts, then the percentage that choice uses. What is not
 * read keeps the page's initial value.
 */
ShippingOptions LoadShippingOptions(const TIniFile& ini, const QString& section);

/**
 * Writes OnlyPartsWithShippingCosts; only when all parts are exported also
 * NoShippingCosts and the percentage of the choice taken. Keys not written
 * keep their stored values.
 */
void SaveShippingOptions(TIniBatch& batch, const QString& section, const ShippingOptions& options);

/** Which controls of the shipping page take input for a choice. */
struct ShippingControlStates
{
    bool noShippingGroup = false;      // the group for parts without shipping costs: only when all parts are exported
    bool priceUpdatePercent = true;    // the raise of the price: only when they ship free
    bool shippingCostsPercent = false; // the shipping percentage: only when it is derived from the price
};

ShippingControlStates ShippingControlsFor(const ShippingOptions& options);
