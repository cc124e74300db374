/*
 * Loads and saves one format's shipping choices in its settings section, and derives which
 * controls of the shipping page take input. Decimal values pass through ReadKey and WriteKey,
 * which cope with either decimal separator. Loading and saving follow the same branches, so only
 * the keys the current choice uses are read or written.
 */
#include "options/shipping_options.h"

#include "app/ini_file.h"
#include "app/typed_number.h"
#include "table/display_format.h"

#include <cmath>

double ReadKey(const TIniFile& ini, const QString& section, const DecimalKey& key)
{
    // The file may have been written under another locale: "," and "." both
    // separate the decimals, and a value is never read with thousands grouping.
    constexpr TypedNumberRule stored{15, 1e15, true};
    const QString text = ini.ReadString(section, key.Name(), QString()).trimmed();
    const TypedNumber value = ParseTypedNumber(text, stored);
    // Empty or unparsable text gives the key's default.
    return value.Accepted() ? *value.value : key.defaultValue;
}

void WriteKey(TIniBatch& batch, const QString& section, const DecimalKey& key, double value)
{
    QString text;
    // For example, 12.0 is written "12"; 2.5 becomes "2.5" and then "2,5" where the system
    // separator is a comma. The 1e15 bound keeps the qint64 cast in range.
    if (value == std::trunc(value) && std::fabs(value) < 1e15) {
        text = QString::number(static_cast<qint64>(value));
    } else {
        text = QString::number(value, 'g', 15).replace(QLatin1Char('.'), SystemDecimalSeparator());
    }
    batch.WriteString(section, key.Name(), text);
}

ShippingOptions LoadShippingOptions(const TIniFile& ini, const QString& section)
{
    ShippingOptions o;
    o.onlyPartsWithShippingCosts = ReadKey(ini, section, ShippingKeys::OnlyPartsWithShippingCosts);
    // The fields not read keep their defaults.
    if (o.onlyPartsWithShippingCosts) {
        return o;
    }
    o.noShippingCosts = ReadKey(ini, section, ShippingKeys::NoShippingCosts);
    // With NoShippingCosts set only PriceUpdatePercent is read; ShippingCostsPercent stays 0.
    if (o.noShippingCosts) {
        o.priceUpdatePercent = ReadKey(ini, section, ShippingKeys::PriceUpdatePercent);
    } else {
        o.shippingCostsPercent = ReadKey(ini, section, ShippingKeys::ShippingCostsPercent);
    }
    return o;
}

void SaveShippingOptions(TIniBatch& batch, const QString& section, const ShippingOptions& options)
{
    WriteKey(batch, section, ShippingKeys::OnlyPartsWithShippingCosts, options.onlyPartsWithShippingCosts);
    // Mirrors the load: the other keys keep what the file held.
    if (options.onlyPartsWithShippingCosts) {
        return;
    }
    WriteKey(batch, section, ShippingKeys::NoShippingCosts, options.noShippingCosts);
    if (options.noShippingCosts) {
        WriteKey(batch, section, ShippingKeys::PriceUpdatePercent, options.priceUpdatePercent);
    } else {
        WriteKey(batch, section, ShippingKeys::ShippingCostsPercent, options.shippingCostsPercent);
    }
}

ShippingControlStates ShippingControlsFor(const ShippingOptions& options)
{
    ShippingControlStates s;
    // For example, all parts exported without free shipping enables the group and the shipping
    // percentage only.
    s.noShippingGroup = !options.onlyPartsWithShippingCosts;
    s.priceUpdatePercent = options.noShippingCosts;
    s.shippingCostsPercent = !options.noShippingCosts;
    return s;
}
