/*
 * Reads the main window's values from section [Settings] of the settings file. ReadMainSettings
 * resolves the data folder and then the image folder through readFolder, which may show an info
 * message and write the default back to the settings file. Both calls add to one shared list of
 * default folders that could not be made usable, so a single error message names them all. Only
 * after both folders are settled does it open the file again to read the price limit and the
 * flags.
 */
#include "search/main_settings.h"

#include "app/app_error.h"
#include "app/app_mod.h"
#include "app/ini_file.h"
#include "app/paths.h"
#include "app/settings_keys.h"
#include "app/user_interaction.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

/**
 * One folder setting: the stored folder when it exists, else the default,
 * created and written back. Folders that could not be made usable are added
 * to failed.
 */
QString readFolder(
    const TAppMod& app, UserInteraction& ui, const TextKey& key, const QString& defaultFolder, QStringList& failed)
{
    const TIniFile ini(app.SettingsFile());
    const QString stored = ReadKey(ini, kSettingsSection, key);
    // An empty stored value means the default, which is used as given; a stored value gets its
    // separators normalised and a separator at its end before the existence test.
    const QString folder = stored.isEmpty() ? defaultFolder : withSeparator(normalizeSeparators(stored));
    if (folderExists(folder)) {
        // An existing folder is returned in the letter case the file system resolves it to, again
        // ending in a separator.
        return withSeparator(resolvePathCaseInsensitive(folder));
    }
    // The info message appears only when a non-empty stored folder is missing; an unset key falls
    // back to the default silently.
    if (!stored.isEmpty()) {
        ui.ShowInfoMessage(app.MessageWithValue("msgFolderNotFound", stored) + QLatin1Char(' ')
                           + app.GetMessageText(QStringLiteral("msgFolderToDefault")));
    }
    // usable holds only when mkpath succeeds and the path is afterwards a directory.
    bool usable = QDir().mkpath(defaultFolder) && QFileInfo(defaultFolder).isDir();
    // A failed write-back marks the default unusable but is not passed on, so reading continues.
    try {
        TIniFile(app.SettingsFile()).WriteString(kSettingsSection, key.Name(), defaultFolder);
    } catch (const AppError&) {
        usable = false;
    }
    // The default is returned whether or not it is usable; the caller only learns of failures
    // through failed.
    if (!usable) {
        failed << defaultFolder;
    }
    return defaultFolder;
}

} // namespace

MainSettings ReadMainSettings(const TAppMod& app, UserInteraction& ui)
{
    MainSettings s;
    QStringList failed;
    s.dataPath = readFolder(app, ui, SettingsKey::DataPath, app.DataFolder() + SettingsDefault::DataFolder, failed);
    s.imagePath = readFolder(app, ui, SettingsKey::ImagePath, app.DataFolder() + SettingsDefault::ImageFolder, failed);
    // Two failed folders give one message whose value is "first, second", joined with a comma and
    // a blank.
    if (!failed.isEmpty()) {
        ui.ShowErrorMessage(app.MessageWithValue("msgDefaultFolderFailed", failed.join(QStringLiteral(", "))));
    }

    const TIniFile ini(app.SettingsFile());
    s.minPrice = ReadKey(ini, kSettingsSection, SettingsKey::MinPrice);
    s.bruttoPrice = ReadKey(ini, kSettingsSection, SettingsKey::BruttoPrice);
    s.inStockOnly = ReadKey(ini, kSettingsSection, SettingsKey::InStockOnly);
    s.imagesFromDb = ReadKey(ini, kSettingsSection, SettingsKey::ImagesFromDB);
    s.forceWrite = ReadKey(ini, kSettingsSection, SettingsKey::ForceWrite);
    s.showImageInfo = ReadKey(ini, kSettingsSection, SettingsKey::ShowImageInfo);
    return s;
}
