/*
 * Reads and writes the settings of one 3x-Autoteile section of the settings file. Loading fills a
 * TXAutoteileOptions key by key and ends with the export folder. Saving secures the export folder
 * before putting anything into the batch, so a failure there leaves the batch unchanged. Both
 * directions pass the three line identifiers through NormalizeLineIdentifier, so stored and used
 * identifiers are upper case.
 */
#include "options/xautoteile_options.h"

#include "app/app_error.h"
#include "app/app_mod.h"
#include "app/ini_file.h"
#include "options/export_folder.h"
#include "options/format_registry.h"

QString NormalizeLineIdentifier(const QString& text)
{
    // "a" becomes "A"; text without letters stays as it is.
    return text.toUpper();
}

TXAutoteileOptions LoadXAutoteileOptions(const TAppMod& app, const QString& section, UserInteraction& ui)
{
    using namespace XAutoteileKeys;
    // The settings file is only read here; writing goes through the batch in
    // SaveXAutoteileOptions.
    const TIniFile ini(app.SettingsFile());
    TXAutoteileOptions o;
    o.fieldDelimiter = ReadKey(ini, section, FieldDelimiter);
    o.fieldQualifier = ReadKey(ini, section, FieldQualifier);
    o.headerFieldCount = ReadKey(ini, section, HeaderFieldCount);
    o.carFieldCount = ReadKey(ini, section, CarFieldCount);
    o.partFieldCount = ReadKey(ini, section, PartFieldCount);
    // An identifier stored in lower case is corrected on reading, so a hand-edited "b" is used as
    // "B".
    o.lineIndifierA = NormalizeLineIdentifier(ReadKey(ini, section, LineIndifierA));
    o.lineIndifierB = NormalizeLineIdentifier(ReadKey(ini, section, LineIndifierB));
    o.lineIndifierC = NormalizeLineIdentifier(ReadKey(ini, section, LineIndifierC));
    // The export folder is read last; a missing one is reported through ui and replaced by the
    // default folder.
    o.exportPath = LoadExportFolder(app.SettingsFile(), app.DataFolder(), section, ui, app.MessageFile());
    return o;
}

void SaveXAutoteileOptions(TIniBatch& batch,
                           const TAppMod& app,
                           const QString& section,
                           const TXAutoteileOptions& options)
{
    using namespace XAutoteileKeys;
    QString error;
    // The error text comes back through the pointer; non-empty text means the folder could not be
    // secured, and the throw happens before any key is written.
    const QString folder = SecureExportFolder(options.exportPath, app.DataFolder(), section, &error);
    if (!error.isEmpty()) {
        throw AppError(error);
    }
    WriteKey(batch, section, FieldDelimiter, options.fieldDelimiter);
    WriteKey(batch, section, FieldQualifier, options.fieldQualifier);
    WriteKey(batch, section, HeaderFieldCount, options.headerFieldCount);
    WriteKey(batch, section, CarFieldCount, options.carFieldCount);
    WriteKey(batch, section, PartFieldCount, options.partFieldCount);
    WriteKey(batch, section, LineIndifierA, NormalizeLineIdentifier(options.lineIndifierA));
    WriteKey(batch, section, LineIndifierB, NormalizeLineIdentifier(options.lineIndifierB));
    WriteKey(batch, section, LineIndifierC, NormalizeLineIdentifier(options.lineIndifierC));
    // The folder returned by SecureExportFolder is stored, not options.exportPath as given.
    batch.WriteString(section, QLatin1String(FormatKeys::ExportPath), folder);
}
