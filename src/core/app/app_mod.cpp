#include "app/app_mod.h"

#include "app/app_error.h"
#include "app/confirm_keys.h"
#include "app/current_user.h"
#include "app/format.h"
#include "app/ini_file.h"
#include "app/messages.h"
#include "app/password_scrambler.h"
#include "app/paths.h"
#include "app/recovery_copy.h"
#include "app/settings_keys.h"
#include "app/win1252.h"
#include "images/image_files.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

const QString kInstallSection = QStringLiteral("Install");
const QString kUsePrgFolderKey = QStringLiteral("UsePrgFolder");
const QString kPasswordKeyKey = QStringLiteral("PasswordKey");
const QString kExportFormatSection = QStringLiteral("ExportFormat");
const QString kImageKey = QStringLiteral("IMAGE");

// An installed file or folder: the installation may come from a Windows machine
// where "SYS" and "Sys" are the same name, so an existing entry is looked up
// without regard to case. The name as given when nothing exists.
QString installedEntry(const QString& folder, const QString& name)
{
    const QString found = findEntryCaseInsensitive(folder, name);
    return found.isEmpty() ? folder + name : found;
}

} // namespace

TAppMod::TAppMod(const QString& programFolder, const QString& commonDataFolder)
    : m_programFolder(withSeparator(normalizeSeparators(programFolder)))
{
    m_sysIniFile = installedEntry(m_programFolder, QStringLiteral("sys.ini"));
    if (TIniFile(m_sysIniFile).ReadBool(kInstallSection, kUsePrgFolderKey, true)) {
        m_dataFolder = m_programFolder;
    } else {
        m_dataFolder = withSeparator(normalizeSeparators(commonDataFolder)) + QStringLiteral("Portelo/");
    }
    m_sysFolder = withSeparator(installedEntry(m_programFolder, QStringLiteral("Sys")));
    m_messageFile = installedEntry(m_programFolder, QStringLiteral("hvPTLStr.ini"));
    m_settingsFile = m_dataFolder + QStringLiteral("hvPTL.ini");
    m_gridLayoutFile = m_dataFolder + QStringLiteral("hvPTLgui.ini");
    m_dialogLayoutFile = m_dataFolder + QStringLiteral("hvPTLDlg.ini");
    m_recoveryFolder = RecoveryFolderFor(m_dataFolder, m_programFolder, CurrentUserName());
}

TAppMod TAppMod::ForRunningProgram()
{
    return TAppMod(QCoreApplication::applicationDirPath(), CommonAppDataFolder());
}

QString TAppMod::CommonAppDataFolder()
{
    const QString overridden = qEnvironmentVariable("PORTELO_COMMON_DATA");
    if (!overridden.isEmpty()) {
        return normalizeSeparators(overridden);
    }
#ifdef Q_OS_WIN
    const QString programData = qEnvironmentVariable("ProgramData");
    if (!programData.isEmpty()) {
        return normalizeSeparators(programData);
    }
#endif
    // Qt lists the user's own folder first and the system-wide ones after it
    // (Linux: XDG_DATA_DIRS, by default /usr/local/share then /usr/share;
    // macOS: /Library/Application Support). The last entry is the most
    // general, all-users folder, which is what the data folder shared by every
    // user of the machine means.
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    return folders.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) : folders.last();
}

int TAppMod::GetFormatNumber(const QString& section) const
{
    return TIniFile(m_settingsFile).ReadInteger(kExportFormatSection, section, 0);
}

int TAppMod::GetSettingsInteger(const QString& key) const
{
    return TIniFile(m_settingsFile).ReadInteger(kSettingsSection, key, 0);
}

bool TAppMod::ConfirmEnabled(const QString& name) const
{
    return TIniFile(m_settingsFile).ReadBool(kConfirmSection, name, ConfirmDefault(name));
}

QString TAppMod::GetMessageText(const QString& key) const
{
    return ::GetMessageText(m_messageFile, key);
}

QString TAppMod::MessageWithValue(const char* key, const QString& value) const
{
    const QString text = GetMessageText(QLatin1String(key));
    try {
        return FormatText(text, value);
    } catch (const AppError&) {
        return text + QLatin1Char(' ') + value;
    }
}

QString TAppMod::FormatImageFile(const QString& section) const
{
    const QString name = TIniFile(m_settingsFile).ReadString(section, kImageKey, QString());
    if (!IsBareFileName(name)) {
        return {};
    }
    const QString path = resolvePathCaseInsensitive(m_programFolder + QStringLiteral("Images/") + name);
    return QFileInfo(path).isFile() ? path : QString();
}

QByteArray TAppMod::PasswordKey() const
{
    const QByteArray key =
        encodeWin1252(TIniFile(m_sysIniFile).ReadString(kInstallSection, kPasswordKeyKey, QString()));
    return IsValidScrambleKey(key) ? key : DefaultScrambleKey();
}
