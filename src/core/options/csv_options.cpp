/*
 * Reads and writes the settings of one CSV format section. LoadCsvOptions builds a TCsvOptions
 * from the settings file and fills the caller's title list along the way. SaveCsvOptions secures
 * the export folder first and then puts the same keys into a batch.
 */
#include "options/csv_options.h"

#include "app/app_mod.h"
#include "app/ini_file.h"
#include "options/export_folder.h"
#include "options/format_registry.h"
#include "options/title_fields.h"

TCsvOptions LoadCsvOptions(const TAppMod& app, const QString& section, TTitleFieldList& titles, UserInteraction& ui)
{
    const TIniFile ini(app.SettingsFile());
    TCsvOptions o;
    o.exportPath = LoadExportFolder(app.SettingsFile(), app.DataFolder(), section, ui, app.MessageFile());
    o.imageUrl = ReadKey(ini, section, FormatKeys::ImageUrl);
    o.traderId = ReadKey(ini, section, CsvKeys::TraderId);
    // The available fields are loaded before the stored string is applied on the next but one
    // line, so that string has something to be matched against.
    titles.LoadAvailable(FormatSupportFolder(app.SysFolder(), section));
    o.carReference = ReadKey(ini, section, CsvKeys::CarReference);
    titles.SetFromString(ReadKey(ini, section, CsvKeys::TitleFields));
    // titleFields is read back from titles, so it holds the filtered string rather than the raw
    // stored one.
    o.titleFields = titles.ToString();
    // A stored 3, for example, becomes 1, so PriceGroupShown is true for it.
    o.freeShipping = ReadKey(ini, section, CsvKeys::FreeShipping) != 0 ? 1 : 0;
    o.addShippingCostToPrice = ReadKey(ini, section, CsvKeys::AddShippingCostToPrice);
    o.onlyPartsWithShippingCosts = ReadKey(ini, section, CsvKeys::OnlyPartsWithShippingCosts);
    return o;
}

void SaveCsvOptions(TIniBatch& batch, const TAppMod& app, const QString& section, const TCsvOptions& options)
{
    // The secured folder is stored, not options.exportPath as given, so a trimmed path or the
    // default replaces a folder that has vanished.
    const QString folder = SecureExportFolder(options.exportPath, app.DataFolder(), section);
    batch.WriteString(section, QLatin1String(FormatKeys::ExportPath), folder);
    WriteKey(batch, section, FormatKeys::ImageUrl, options.imageUrl);
    WriteKey(batch, section, CsvKeys::TraderId, options.traderId);
    WriteKey(batch, section, CsvKeys::CarReference, options.carReference);
    WriteKey(batch,
             section,
             CsvKeys::TitleFields,
             options.titleFields.isEmpty() ? CsvKeys::TitleFields.Default() : options.titleFields);
    WriteKey(batch, section, CsvKeys::FreeShipping, options.freeShipping);
    WriteKey(batch, section, CsvKeys::AddShippingCostToPrice, options.addShippingCostToPrice);
    WriteKey(batch, section, CsvKeys::OnlyPartsWithShippingCosts, options.onlyPartsWithShippingCosts);
}
