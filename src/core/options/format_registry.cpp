/*
 * Reads the format registry and the keys common to every format section from the settings file.
 * Each function builds its own TIniFile and keeps no state between calls. readFormatSettings
 * gathers the common keys one by one through readFormatKey. The export path goes through
 * readStoredExportPath, so its default is composed for that format.
 */
#include "options/format_registry.h"

#include "app/ini_file.h"
#include "app/paths.h"

namespace {

QString registrySection()
{
    return QString::fromUtf8(kExportFormatSection);
}

} // namespace

QList<ExportFormatEntry> readExportFormats(const QString& settingsFile)
{
    const TIniFile ini(settingsFile);
    QList<ExportFormatEntry> formats;
    for (const QString& key : ini.ReadSection(registrySection())) {
        // Only the text before the first ";" names the section, trimmed. For key "Motoso;old" the
        // section is "Motoso", and its number is then read from key "Motoso", not from
        // "Motoso;old". Without such a key the number is FormatNone.
        const qsizetype semicolon = key.indexOf(QLatin1Char(';'));
        const QString section = (semicolon < 0 ? key : key.left(semicolon)).trimmed();
        // A key that starts with ";" names no section: that is how a format is
        // commented out by hand, and it would only show as an empty item.
        if (section.isEmpty()) {
            continue;
        }
        // Keys that reduce to the same section are each appended, so the list can hold that
        // section twice.
        formats.append({section, ini.ReadInteger(registrySection(), section, FormatNone)});
    }
    return formats;
}

int readFormatNumber(const QString& settingsFile, const QString& section)
{
    return TIniFile(settingsFile).ReadInteger(registrySection(), section, FormatNone);
}

QString FormatSupportFolder(const QString& sysFolder, const QString& section)
{
    // The trailing "/" is added before the case lookup, so the result names a folder and ends in a
    // separator.
    return resolvePathCaseInsensitive(withSeparator(sysFolder) + section + QLatin1Char('/'));
}

QString findSupportFile(const QString& folder, const QString& fileName)
{
    return resolvePathCaseInsensitive(withSeparator(folder) + fileName);
}

QString defaultExportFolder(const QString& dataFolder, const QString& section)
{
    // Unlike the support folder, the default export folder is not resolved by case. It is composed
    // exactly, keeping the rule that export folder names are checked as spelt.
    return withSeparator(dataFolder) + QStringLiteral("Export/") + section + QLatin1Char('/');
}

QString readFormatKey(const QString& settingsFile, const QString& section, const FormatKeys::Text& key)
{
    return TIniFile(settingsFile).ReadString(section, QString::fromUtf8(key.name), QString::fromUtf8(key.defaultValue));
}

bool readFormatKey(const QString& settingsFile, const QString& section, const FormatKeys::Flag& key)
{
    return TIniFile(settingsFile).ReadBool(section, QString::fromUtf8(key.name), key.defaultValue);
}

QString readStoredExportPath(const QString& settingsFile, const QString& dataFolder, const QString& section)
{
    // The default is only the fallback for the read. The stored text is not checked against the
    // disk here.
    return TIniFile(settingsFile)
        .ReadString(section, QString::fromUtf8(FormatKeys::ExportPath), defaultExportFolder(dataFolder, section));
}

FormatSettings readFormatSettings(const QString& settingsFile, const QString& dataFolder, const QString& section)
{
    FormatSettings s;
    s.caption = readFormatKey(settingsFile, section, FormatKeys::Caption);
    s.image = readFormatKey(settingsFile, section, FormatKeys::Image);
    s.defaultExt = readFormatKey(settingsFile, section, FormatKeys::DefaultExt);
    s.fileFilter = readFormatKey(settingsFile, section, FormatKeys::FileFilter);
    s.exportPath = readStoredExportPath(settingsFile, dataFolder, section);
    s.zip = readFormatKey(settingsFile, section, FormatKeys::Zip);
    s.transfer = readFormatKey(settingsFile, section, FormatKeys::Transfer);
    s.imageUrl = readFormatKey(settingsFile, section, FormatKeys::ImageUrl);
    s.webImages = readFormatKey(settingsFile, section, FormatKeys::WebImages);
    s.kritList = readFormatKey(settingsFile, section, FormatKeys::KritList);
    return s;
}
