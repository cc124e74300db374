#include "options/shipping_options.h"

#include "app/ini_file.h"
#include "table/display_format.h"

#include <cmath>

double ReadKey(const TIniFile& ini, const QString& section, const DecimalKey& key)
{
    QString text = ini.ReadString(section, key.Name(), QString()).trimmed();
    if (text.isEmpty()) {
        return key.defaultValue;
    }
    text.replace(SystemDecimalSeparator(), QLatin1Char('.'));
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? value : key.defaultValue;
}

void WriteKey(TIniBatch& batch, const QString& section, const DecimalKey& key, double value)
{
    QString text;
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
    if (o.onlyPartsWithShippingCosts) {
        return o;
    }
    o.noShippingCosts = ReadKey(ini, section, ShippingKeys::NoShippingCosts);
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
    s.noShippingGroup = !options.onlyPartsWithShippingCosts;
    s.priceUpdatePercent = options.noShippingCosts;
    s.shippingCostsPercent = !options.noShippingCosts;
    return s;
}
