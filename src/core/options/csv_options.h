#pragma once

#include "app/setting_key.h"
#include "options/shipping_options.h"

#include <QString>

class TAppMod;
class TIniBatch;
class TTitleFieldList;
class UserInteraction;

// The settings of the CSV formats (Teilehaber, ATM): their option page edits
// them, the export run and the CSV writer read them. ExportPath and ImageUrl
// are keys of every format (FormatKeys).
namespace CsvKeys {

inline constexpr TextKey TraderId{"TraderId", ""};
inline constexpr FlagKey CarReference{"CarReference", false};
inline constexpr TextKey TitleFields{"TitleFields", "ETEIL_BEZ;FABBEZ;MODELLGRPBEZ"};
/** 0: the portal shows shipping costs; 1: free shipping. */
inline constexpr IntKey FreeShipping{"FreeShipping", 0};
inline constexpr FlagKey AddShippingCostToPrice{"AddShippingCostToPrice", true};
/** The key of the shipping frame: the price group's check box stands in for it with free shipping. */
inline constexpr FlagKey OnlyPartsWithShippingCosts = ShippingKeys::OnlyPartsWithShippingCosts;
// Installed or edited by hand; read by the CSV writer only.
inline constexpr IntKey ImageCount{"ImageCount", 6};
inline constexpr TextKey FieldDelimiter{"FieldDelimiter", "|"};

} // namespace CsvKeys

/** What the page of a CSV format shows. */
struct TCsvOptions
{
    QString exportPath;
    QString imageUrl;
    QString traderId;
    bool carReference = CsvKeys::CarReference.defaultValue;
    /** The title-field string; empty stands for the default. */
    QString titleFields;
    /** 0 "mit Versandkosten", 1 "kostenloser Versand". */
    int freeShipping = CsvKeys::FreeShipping.defaultValue;
    bool addShippingCostToPrice = CsvKeys::AddShippingCostToPrice.defaultValue;
    bool onlyPartsWithShippingCosts = CsvKeys::OnlyPartsWithShippingCosts.defaultValue;
};

/** Whether the page "Versand" shows the shipping frame (with shipping costs) or the price group (free shipping). */
inline bool ShippingFrameShown(int freeShipping)
{
    return freeShipping == 0;
}
inline bool PriceGroupShown(int freeShipping)
{
    return freeShipping == 1;
}

/**
 * Loads the page of a CSV format in its order: the export folder (a missing
 * one is reported and replaced by the default), ImageUrl, TraderId, the
 * available title fields of the format support folder (AppError when
 * "titlefields.dat" is missing or damaged), CarReference, TitleFields into
 * titles (pieces naming no available field are dropped), FreeShipping,
 * AddShippingCostToPrice and OnlyPartsWithShippingCosts.
 *
 * FreeShipping is 0 or 1; any other stored number counts as free shipping,
 * as the export reads it. OnlyPartsWithShippingCosts is read whatever
 * AddShippingCostToPrice holds, so a save stores what the user saw.
 */
TCsvOptions LoadCsvOptions(const TAppMod& app, const QString& section, TTitleFieldList& titles, UserInteraction& ui);

/**
 * Secures the export folder (the default is created when the stored one is
 * missing; a failure to create it is passed over) and puts the keys into the
 * batch. An empty title-field string stores the default.
 */
void SaveCsvOptions(TIniBatch& batch, const TAppMod& app, const QString& section, const TCsvOptions& options);
