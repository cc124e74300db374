#pragma once

#include "app/setting_key.h"

#include <QLatin1String>

#include <array>

// Section [Settings] of the settings file: every key with the default the
// settings dialog shows when it is missing. The settings dialog writes them;
// the main window, the export run, the catalogue writer, the export helpers
// and the FTP engine read them through this table. A reader whose default
// differs says so where it reads the key.

inline constexpr QLatin1String kSettingsSection("Settings");

namespace SettingsKey {

inline constexpr FlagKey FirstStart{"FirstStart", true}; // address still to be taken from the parts database

// Address of the user's business
inline constexpr TextKey Name{"Name", ""};
inline constexpr TextKey Zusatz{"Zusatz", ""};
inline constexpr TextKey Street{"Street", ""}; // street and house number
inline constexpr TextKey Country{"Country", ""};
inline constexpr TextKey Zip{"Zip", ""};
inline constexpr TextKey City{"City", ""};
inline constexpr TextKey Tel{"Tel", ""};
inline constexpr TextKey Fax{"Fax", ""};
inline constexpr TextKey Mail{"Mail", ""};

inline constexpr TextKey ExportFormat{"ExportFormat", ""}; // caption of the default format; empty: the first

// Criterion ids (KRIT_ID as text, empty for none) whose property value is the
// engine code, gearbox code, OE number, control-unit number and part maker.
inline constexpr TextKey MotorCode{"MotorCode", ""};
inline constexpr TextKey GetriebeCode{"GetriebeCode", ""};
inline constexpr TextKey OENr{"OENr", ""};
inline constexpr TextKey SteuergeraeteCode{"SteuergeraeteCode", ""};
inline constexpr TextKey Ersatzteilhersteller{"Ersatzteilhersteller", ""};

inline constexpr TextKey Language{"Language", "deu"};
inline constexpr TextKey Currency{"Currency", "eur"};
inline constexpr IntKey MinPrice{"minPrice", 0};            // only parts dearer than this; 0 no limit
inline constexpr FlagKey BruttoPrice{"bruttoPrice", false}; // the limit applies to the price with VAT
inline constexpr FlagKey InStockOnly{"InStockOnly", false}; // only parts removed from their vehicle
inline constexpr FlagKey ImagesFromDB{"ImagesFromDB", false};
inline constexpr FlagKey ShowImageInfo{"ShowImageInfo", false};
inline constexpr FlagKey ForceWrite{"ForceWrite", false}; // export records written straight to the file
inline constexpr TextKey DeepLink{"DeepLink", ""};        // link to the user's own web shop

inline constexpr FlagKey Proxy{"Proxy", false};
inline constexpr TextKey ProxyServer{"ProxyServer", ""};
inline constexpr IntKey ProxyPort{"ProxyPort", 21};
inline constexpr TextKey ProxyUserName{"ProxyUserName", ""};
inline constexpr TextKey ProxyPassword{"ProxyPassword", ""}; // stored scrambled (password_scrambler.h)

// The folders default to places under the data folder (SettingsDefault below);
// the empty default here means "not set".
inline constexpr TextKey ImagePath{"ImagePath", ""}; // folder of the part pictures
inline constexpr TextKey DataPath{"DataPath", ""};   // folder of the export lists

/** The five criterion keys in the order the settings dialog shows them. */
inline constexpr std::array<TextKey, 5> kCriterionKeys = {
    MotorCode, GetriebeCode, OENr, SteuergeraeteCode, Ersatzteilhersteller};

} // namespace SettingsKey

namespace SettingsDefault {

inline constexpr QLatin1String DataFolder("Daten/");         // under the data folder
inline constexpr QLatin1String ImageFolder("Daten/Bilder/"); // under the data folder

} // namespace SettingsDefault
