#pragma once

#include <QLatin1String>
#include <QStringView>

#include <array>

// The keys of section [Confirm] of the settings file: one switch per action that
// asks the user first. A switch that is absent or unreadable is on, so a fresh
// installation asks before every one of these actions.

inline constexpr QLatin1String kConfirmSection("Confirm");

namespace ConfirmKey {

inline constexpr QLatin1String AppExit("AppExit");                         // closing the main window
inline constexpr QLatin1String DsDeleteSearch("DsDeleteSearch");           // deleting a search-result row
inline constexpr QLatin1String DsDeleteExport("DsDeleteExport");           // deleting an export-list row
inline constexpr QLatin1String ClearExportTable("ClearExportTable");       // emptying the export list
inline constexpr QLatin1String OverWriteDataFile("OverWriteDataFile");     // overwriting an export list file
inline constexpr QLatin1String OverWriteExportFile("OverWriteExportFile"); // overwriting an export file

} // namespace ConfirmKey

struct ConfirmSwitch
{
    QLatin1String key;
    bool defaultValue;
};

/** Every switch with its default, in the order the settings dialog shows and writes them. */
inline constexpr std::array<ConfirmSwitch, 6> kConfirmSwitches = {{
    {ConfirmKey::AppExit, true},
    {ConfirmKey::DsDeleteSearch, true},
    {ConfirmKey::DsDeleteExport, true},
    {ConfirmKey::OverWriteDataFile, true},
    {ConfirmKey::OverWriteExportFile, true},
    {ConfirmKey::ClearExportTable, true},
}};

/** The default of a switch (keys compare without regard to case); true for a name outside the table. */
inline bool ConfirmDefault(QStringView key)
{
    for (const ConfirmSwitch& entry : kConfirmSwitches) {
        if (key.compare(entry.key, Qt::CaseInsensitive) == 0) {
            return entry.defaultValue;
        }
    }
    return true;
}
