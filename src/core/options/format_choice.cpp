/*
 * Builds what a format chooser offers: the registry's formats in file order with their captions,
 * only those with Transfer on when asked, and the entry to preselect from [Settings] ExportFormat.
 */
#include "options/format_choice.h"

#include "app/ini_file.h"
#include "app/settings_keys.h"
#include "options/format_registry.h"

FormatChoice ReadFormatChoice(const QString& settingsFile, bool transferOnly)
{
    FormatChoice choice;
    for (const ExportFormatEntry& format : readExportFormats(settingsFile)) {
        if (transferOnly && !readFormatKey(settingsFile, format.section, FormatKeys::Transfer)) {
            continue;
        }
        choice.sections.append(format.section);
        choice.captions.append(readFormatKey(settingsFile, format.section, FormatKeys::Caption));
    }
    // With nothing offered, preselected stays -1, so callers must check it before indexing
    // captions.
    if (choice.sections.isEmpty()) {
        return choice;
    }
    const QString wanted = ReadKey(TIniFile(settingsFile), kSettingsSection, SettingsKey::ExportFormat);
    choice.preselected = 0;
    if (!wanted.isEmpty()) {
        for (int i = 0; i < choice.captions.size(); ++i) {
            // The match is against captions, not section names; when captions repeat, the first
            // match wins.
            if (choice.captions[i].compare(wanted, Qt::CaseInsensitive) == 0) {
                choice.preselected = i;
                break;
            }
        }
    }
    return choice;
}
