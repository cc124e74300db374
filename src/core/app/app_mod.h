#pragma once

#include <QByteArray>
#include <QString>

/**
 * The application module: where the program's files live, and the settings
 * lookups that many windows share. Core only; the windows load pictures and
 * keep their placement themselves.
 *
 * The folders are resolved once by the constructor and never change; every
 * folder value ends in "/". Nothing is created on disk: the data folder is
 * expected to exist, and the settings files are created by their first write.
 * Every settings lookup reads SettingsFile afresh, so a value written anywhere
 * is seen by the next call.
 */
class TAppMod
{
public:
    /**
     * Resolves the folders for a program installed in programFolder. sys.ini
     * there ([Install] UsePrgFolder, default on) decides whether the user's
     * files stay beside the program or go to "Portelo/" in commonDataFolder.
     */
    TAppMod(const QString& programFolder, const QString& commonDataFolder);

    /** The module of the running program (its executable's folder, the machine's common data folder). */
    static TAppMod ForRunningProgram();

    /**
     * The machine's folder for application data of all users: the environment
     * variable PORTELO_COMMON_DATA when set, %ProgramData% on Windows, the
     * system-wide data folder elsewhere.
     */
    static QString CommonAppDataFolder();

    const QString& ProgramFolder() const { return m_programFolder; }
    const QString& DataFolder() const { return m_dataFolder; }
    const QString& SysFolder() const { return m_sysFolder; }
    const QString& MessageFile() const { return m_messageFile; }
    const QString& SettingsFile() const { return m_settingsFile; }
    const QString& GridLayoutFile() const { return m_gridLayoutFile; }
    const QString& DialogLayoutFile() const { return m_dialogLayoutFile; }
    /** This installation's recovery copies of the logged-in user's unsaved work (RecoveryFolderFor). */
    const QString& RecoveryFolder() const { return m_recoveryFolder; }

    /** [ExportFormat] / section: the format number of an export format, 0 when unknown. */
    int GetFormatNumber(const QString& section) const;
    /** [Settings] / key as an integer, default 0. */
    int GetSettingsInteger(const QString& key) const;
    /** [Confirm] / name: whether the action asks first; true when absent or unreadable. */
    bool ConfirmEnabled(const QString& name) const;
    /** The text of a message key from MessageFile. */
    QString GetMessageText(const QString& key) const;
    /**
     * The text of a message key with value put into its placeholder. A text
     * whose placeholders do not fit is given with the value after it, so the
     * user still learns what the message is about.
     */
    QString MessageWithValue(const char* key, const QString& value) const;

    /**
     * The logo picture of an export format: "Images/" in the program folder
     * plus the section's IMAGE value, when that file exists; empty otherwise.
     * Only a bare file name is used, since the value comes from an editable
     * file: one with a folder part gives empty.
     */
    QString FormatImageFile(const QString& section) const;

    /**
     * The key that scrambles the passwords stored in the settings file: the
     * installation setting [Install] PasswordKey of sys.ini, or the built-in
     * key when that is absent or no valid key (nine lowercase letters).
     * Changing it makes the passwords stored under the former key unreadable.
     */
    QByteArray PasswordKey() const;

private:
    QString m_programFolder;
    QString m_dataFolder;
    QString m_sysFolder;
    QString m_sysIniFile;
    QString m_messageFile;
    QString m_settingsFile;
    QString m_gridLayoutFile;
    QString m_dialogLayoutFile;
    QString m_recoveryFolder;
};
