#pragma once

#include <QLatin1String>

// The keys of section [Settings] of the settings file that the main window
// reads at start and after the settings dialog closes, with their defaults.
// The two folders default to places under the data folder (see
// MainSettingsDefaultFolder); the others are plain values.

inline constexpr QLatin1String kSettingsSection("Settings");

namespace SettingsKey {

inline constexpr QLatin1String DataPath("DataPath");           // folder of the export lists
inline constexpr QLatin1String ImagePath("ImagePath");         // folder of the part pictures
inline constexpr QLatin1String MinPrice("minPrice");           // integer: only parts dearer than this; 0 no limit
inline constexpr QLatin1String BruttoPrice("bruttoPrice");     // the limit applies to the price with VAT
inline constexpr QLatin1String InStockOnly("InStockOnly");     // only parts removed from their vehicle
inline constexpr QLatin1String ImagesFromDB("ImagesFromDB");   // pictures from the image database
inline constexpr QLatin1String ForceWrite("ForceWrite");       // export records written straight to the file
inline constexpr QLatin1String ShowImageInfo("ShowImageInfo"); // show whether a part has pictures

} // namespace SettingsKey

namespace SettingsDefault {

inline constexpr QLatin1String DataFolder("Daten/");         // under the data folder
inline constexpr QLatin1String ImageFolder("Daten/Bilder/"); // under the data folder
inline constexpr int MinPrice = 0;
inline constexpr bool BruttoPrice = false;
inline constexpr bool InStockOnly = false;
inline constexpr bool ImagesFromDB = false;
inline constexpr bool ForceWrite = false;
inline constexpr bool ShowImageInfo = false;

} // namespace SettingsDefault
