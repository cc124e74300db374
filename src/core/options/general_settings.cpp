/*
 * Turns the settings file into the values of the settings dialog's general page and back into a
 * write batch. LoadGeneralSettings reads [Settings] and [Confirm]. While FirstStart is set it
 * takes the address from the database, and it checks criterion ids against the list LoadCriteria
 * returned, so LoadCriteria runs first. It reports stored folders that are missing and lets
 * ApplyDefaultFolders fill the empty ones. SaveGeneralSettings applies the same folder defaults
 * and the same proxy port rule, then writes FirstStart as false, so the database address is read
 * only until the first save. The proxy keys pass through LoadProxySettings and SaveProxySettings,
 * so the password is scrambled only in the file.
 */
#include "options/general_settings.h"

#include "app/app_mod.h"
#include "app/ini_file.h"
#include "app/paths.h"
#include "app/settings_keys.h"
#include "app/user_interaction.h"
#include "db/data_mod.h"
#include "db/fb_query.h"
#include "options/ftp_settings.h"
#include "options/part_properties.h"
#include "table/mem_table.h"

#include <QDir>

namespace {

// Only the row with id 1 is asked for, and loadAddressFromDatabase reads just its first record.
const QString kMandantSql = QStringLiteral("select * from mandant where id = 1");

// Reads a column of the current record as text.
QString text(const TFbQuery& query, const char* column)
{
    return query.FieldByName(QLatin1String(column)).AsString();
}

void loadAddressFromDatabase(TDataMod& data, GeneralSettings& s)
{
    const std::unique_ptr<TFbQuery> query = data.NewQuery(kMandantSql);
    query->Open();
    if (query->Eof()) {
        return; // no row 1: the fields stay empty
    }
    s.name = text(*query, "MAND_NAME1");
    s.zusatz = text(*query, "MAND_NAME2");
    // Street and house number are joined with one space. For example, "Hauptstr" and "5" become
    // "Hauptstr 5".
    s.street = text(*query, "MAND_STRASSE") + QLatin1Char(' ') + text(*query, "MAND_HNR");
    s.country = text(*query, "MAND_LAND");
    s.zip = text(*query, "MAND_PLZ");
    s.city = text(*query, "MAND_ORT");
    s.tel = text(*query, "MAND_TEL");
    s.fax = text(*query, "MAND_FAX");
    s.mail = text(*query, "MAND_EMAIL");
}

// After the first save, the address comes from the [Settings] keys that SaveGeneralSettings wrote.
void loadAddressFromSettings(const TIniFile& ini, GeneralSettings& s)
{
    s.name = ReadKey(ini, kSettingsSection, SettingsKey::Name);
    s.zusatz = ReadKey(ini, kSettingsSection, SettingsKey::Zusatz);
    s.street = ReadKey(ini, kSettingsSection, SettingsKey::Street);
    s.country = ReadKey(ini, kSettingsSection, SettingsKey::Country);
    s.zip = ReadKey(ini, kSettingsSection, SettingsKey::Zip);
    s.city = ReadKey(ini, kSettingsSection, SettingsKey::City);
    s.tel = ReadKey(ini, kSettingsSection, SettingsKey::Tel);
    s.fax = ReadKey(ini, kSettingsSection, SettingsKey::Fax);
    s.mail = ReadKey(ini, kSettingsSection, SettingsKey::Mail);
}

/** A stored folder that exists, else empty after telling the user (an empty value is no news). */
QString loadFolder(const TAppMod& app, UserInteraction& ui, const TIniFile& ini, const TextKey& key)
{
    // An empty value needs no message: the caller's ApplyDefaultFolders replaces it with the
    // default.
    const QString stored = ReadKey(ini, kSettingsSection, key);
    if (stored.isEmpty()) {
        return QString();
    }
    // Separators are normalised and a trailing one is added before the check, so a returned folder
    // always ends in a separator.
    const QString folder = withSeparator(normalizeSeparators(stored));
    if (folderExists(folder)) {
        return folder;
    }
    // The stored text is quoted as it was written. The empty result then sends this field to its
    // default folder.
    ui.ShowInfoMessage(app.MessageWithValue("msgFolderNotFound", stored) + QLatin1Char(' ')
                       + app.GetMessageText(QStringLiteral("msgFolderToDefault")));
    return QString();
}

// The id text is trimmed and parsed as an integer. Empty or non-numeric text is no criterion. For
// example, " 7 " matches a criterion with id 7, and the caller then keeps "7".
bool isCriterion(const QList<Criterion>& criteria, const QString& idText)
{
    bool ok = false;
    const int id = idText.trimmed().toInt(&ok);
    if (!ok) {
        return false;
    }
    for (const Criterion& c : criteria) {
        if (c.id == id) {
            return true;
        }
    }
    return false;
}

// below is appended as it stands to the data folder.
QString defaultFolder(const TAppMod& app, QLatin1String below)
{
    return app.DataFolder() + below;
}

} // namespace

// Copies the rows of kCriteriaSql in query order. The name column holds 50 characters.
QList<Criterion> LoadCriteria(TDataMod& data)
{
    TMemTable table;
    table.AddField(QStringLiteral("KRIT_ID"), FieldType::Integer);
    table.AddField(QStringLiteral("KRIT_BEZ"), FieldType::String, 50);
    data.LoadQueryIntoTable(TPartProperties::kCriteriaSql, table);
    QList<Criterion> criteria;
    const Field& id = table.FieldByName(QStringLiteral("KRIT_ID"));
    const Field& name = table.FieldByName(QStringLiteral("KRIT_BEZ"));
    for (table.First(); !table.Eof(); table.Next()) {
        criteria.append({id.AsInteger(), name.AsString()});
    }
    return criteria;
}

GeneralSettings
LoadGeneralSettings(const TAppMod& app, TDataMod& data, UserInteraction& ui, const QList<Criterion>& criteria)
{
    GeneralSettings s;
    const TIniFile ini(app.SettingsFile());
    s.exportFormat = ReadKey(ini, kSettingsSection, SettingsKey::ExportFormat);
    s.deepLink = ReadKey(ini, kSettingsSection, SettingsKey::DeepLink);
    s.imagesFromDb = ReadKey(ini, kSettingsSection, SettingsKey::ImagesFromDB);
    s.showImageInfo = ReadKey(ini, kSettingsSection, SettingsKey::ShowImageInfo);
    s.forceWrite = ReadKey(ini, kSettingsSection, SettingsKey::ForceWrite);
    // FirstStart picks the address source. The first SaveGeneralSettings clears it, so later loads
    // use the [Settings] keys.
    if (ReadKey(ini, kSettingsSection, SettingsKey::FirstStart)) {
        loadAddressFromDatabase(data, s);
    } else {
        loadAddressFromSettings(ini, s);
    }
    // The criterion slots line up with SettingsKey::kCriterionKeys. A stored id that names no
    // current criterion loads as empty, which shows as no choice.
    for (std::size_t i = 0; i < s.criteria.size(); ++i) {
        const QString id = ReadKey(ini, kSettingsSection, SettingsKey::kCriterionKeys[i]);
        s.criteria[i] = isCriterion(criteria, id) ? id.trimmed() : QString();
    }
    // Each folder is checked on its own, so both can bring a message. An empty result is filled by
    // ApplyDefaultFolders further down.
    s.dataPath = loadFolder(app, ui, ini, SettingsKey::DataPath);
    s.imagePath = loadFolder(app, ui, ini, SettingsKey::ImagePath);
    s.language = ReadKey(ini, kSettingsSection, SettingsKey::Language);
    s.currency = ReadKey(ini, kSettingsSection, SettingsKey::Currency);
    s.minPrice = ReadKey(ini, kSettingsSection, SettingsKey::MinPrice);
    s.bruttoPrice = ReadKey(ini, kSettingsSection, SettingsKey::BruttoPrice);
    s.inStockOnly = ReadKey(ini, kSettingsSection, SettingsKey::InStockOnly);
    // LoadProxySettings has already held the port to UsableFtpPort. Here it becomes the text the
    // port field shows.
    const ProxySettings proxy = LoadProxySettings(ini, app.PasswordKey());
    s.proxy = proxy.enabled;
    s.proxyServer = proxy.server;
    s.proxyPort = QString::number(proxy.port);
    s.proxyUserName = proxy.userName;
    s.proxyPassword = proxy.password;
    // Each switch is read from [Confirm] with its own default, in the order of kConfirmSwitches,
    // which the confirm array mirrors.
    for (std::size_t i = 0; i < kConfirmSwitches.size(); ++i) {
        s.confirm[i] = ini.ReadBool(kConfirmSection, kConfirmSwitches[i].key, kConfirmSwitches[i].defaultValue);
    }
    ApplyDefaultFolders(app, s);
    return s;
}

void ApplyDefaultFolders(const TAppMod& app, GeneralSettings& settings)
{
    // Only a field that is empty or holds only blanks is replaced. mkpath also creates missing
    // parent folders.
    const auto apply = [&app](QString& field, QLatin1String below) {
        if (field.trimmed().isEmpty()) {
            field = defaultFolder(app, below);
            QDir().mkpath(field); // a failure shows when the folder is used
        }
    };
    apply(settings.dataPath, SettingsDefault::DataFolder);
    apply(settings.imagePath, SettingsDefault::ImageFolder);
}

// Unparseable text gives the ProxyPort default; a parsed number goes through UsableFtpPort. For
// example, "8080" gives 8080, "abc" gives the key default, and "0" or "70000" give 21.
int ProxyPortOf(const QString& text)
{
    int port = 0;
    if (!TIniFile::ParseInteger(text.trimmed(), port)) {
        return SettingsKey::ProxyPort.defaultValue;
    }
    return UsableFtpPort(port);
}

// settings is changed in place: the folders and the proxy port text are set to the values written,
// so the page shows what was stored.
void SaveGeneralSettings(const TAppMod& app, GeneralSettings& s, TIniBatch& batch)
{
    ApplyDefaultFolders(app, s);
    // The port is computed once and used both for the field text and for SaveProxySettings, so the
    // two always agree.
    const int port = ProxyPortOf(s.proxyPort);
    s.proxyPort = QString::number(port);

    const QString section = kSettingsSection;
    // FirstStart is written off so that the next load reads the address saved here.
    WriteKey(batch, section, SettingsKey::FirstStart, false);
    WriteKey(batch, section, SettingsKey::ExportFormat, s.exportFormat);
    WriteKey(batch, section, SettingsKey::DeepLink, s.deepLink);
    WriteKey(batch, section, SettingsKey::ImagesFromDB, s.imagesFromDb);
    WriteKey(batch, section, SettingsKey::ShowImageInfo, s.showImageInfo);
    WriteKey(batch, section, SettingsKey::ForceWrite, s.forceWrite);
    WriteKey(batch, section, SettingsKey::Name, s.name);
    WriteKey(batch, section, SettingsKey::Zusatz, s.zusatz);
    WriteKey(batch, section, SettingsKey::Street, s.street);
    WriteKey(batch, section, SettingsKey::Country, s.country);
    WriteKey(batch, section, SettingsKey::Zip, s.zip);
    WriteKey(batch, section, SettingsKey::City, s.city);
    WriteKey(batch, section, SettingsKey::Tel, s.tel);
    WriteKey(batch, section, SettingsKey::Fax, s.fax);
    WriteKey(batch, section, SettingsKey::Mail, s.mail);
    // Each slot is written as it is held; an empty slot stores no criterion.
    for (std::size_t i = 0; i < s.criteria.size(); ++i) {
        WriteKey(batch, section, SettingsKey::kCriterionKeys[i], s.criteria[i]);
    }
    WriteKey(batch, section, SettingsKey::DataPath, s.dataPath);
    WriteKey(batch, section, SettingsKey::ImagePath, s.imagePath);
    WriteKey(batch, section, SettingsKey::Language, s.language);
    WriteKey(batch, section, SettingsKey::Currency, s.currency);
    WriteKey(batch, section, SettingsKey::MinPrice, s.minPrice);
    WriteKey(batch, section, SettingsKey::BruttoPrice, s.bruttoPrice);
    WriteKey(batch, section, SettingsKey::InStockOnly, s.inStockOnly);
    // SaveProxySettings scrambles the password; the struct here holds it in clear.
    SaveProxySettings(
        batch, ProxySettings{s.proxy, s.proxyServer, port, s.proxyUserName, s.proxyPassword}, app.PasswordKey());
    // The switches are written in kConfirmSwitches order, the same order LoadGeneralSettings reads
    // them in.
    for (std::size_t i = 0; i < kConfirmSwitches.size(); ++i) {
        batch.WriteBool(kConfirmSection, kConfirmSwitches[i].key, s.confirm[i]);
    }
}

// The text is trimmed before the check, and the message shows the normalised folder with its
// trailing separator. An empty field is no error, because ApplyDefaultFolders fills it on save.
QString FolderFieldError(const TAppMod& app, const QString& folder)
{
    const QString trimmed = folder.trimmed();
    if (trimmed.isEmpty()) {
        return QString();
    }
    const QString withSlash = withSeparator(normalizeSeparators(trimmed));
    if (folderExists(withSlash)) {
        return QString();
    }
    return app.MessageWithValue("msgFolderNotFound", withSlash);
}
