/*
 * Reads a password from standard input and stores it in the settings file, either as the FTP
 * password of one export format or as the proxy password. StorePassword checks the settings file
 * and the format only for the FTP case, then reads the line through ReadSecretLine, wipes the raw
 * bytes and refuses an interrupted, empty or unstorable entry before writing. Both passwords go
 * through one TIniBatch, which is committed at the end.
 */
#include "password_command.h"

#include "app/app_mod.h"
#include "app/ini_file.h"
#include "app/messages.h"
#include "app/win1252.h"
#include "command_checks.h"
#include "command_line.h"
#include "options/ftp_settings.h"
#include "platform.h"
#include "terminal_interaction.h"

#include <exception>

namespace {

/** Characters the settings file cannot hold (it is Windows-1252) or that no password contains. */
bool storable(const QString& password)
{
    for (const QChar c : password) {
        // Control characters below 0x20 are refused too; a tab (0x09) alone makes the whole
        // password unstorable.
        if (!isWin1252Char(c) || c.unicode() < 0x20) {
            return false;
        }
    }
    return true;
}

} // namespace

int StorePassword(const ExportCommand& command)
{
    const TAppMod app = TAppMod::ForRunningProgram();
    QString what = MessageText("lblProxyPassword");
    if (command.setFtpPassword) {
        // Only the FTP password belongs to a format, so only then are the settings file and the
        // section checked first.
        if (!SettingsFileFound(app) || !FormatKnown(app, command.section)) {
            return ExitUsage;
        }
        what = MessageText("lblFtpPassword", command.section);
    }
    QByteArray typed;
    const bool complete = ReadSecretLine(MessageText("lblPasswordPrompt") + QLatin1Char(' '), typed);
    const QString password = QString::fromLocal8Bit(typed);
    // Overwrites the typed bytes once they are decoded; the decoded QString still holds the
    // password.
    typed.fill('\0');
    // An interrupted read stores nothing, even if part of a line was typed.
    if (!complete) {
        printLine(MessageText("msgPasswordCancelled"));
        return ExitCancelled;
    }
    if (password.isEmpty()) {
        printLine(MessageText("msgPasswordEmpty"));
        return ExitUsage;
    }
    if (!storable(password)) {
        printLine(MessageText("msgPasswordCharacters"));
        return ExitUsage;
    }
    try {
        TIniBatch batch(app.SettingsFile());
        if (command.setFtpPassword) {
            SaveFtpPassword(batch, command.section, password, app.PasswordKey());
        } else {
            SaveProxyPassword(batch, password, app.PasswordKey());
        }
        batch.Commit();
    } catch (const std::exception& e) {
        // A failure while saving or committing ends the run with ExitExportFailed.
        printLine(QString::fromUtf8(e.what()));
        return ExitExportFailed;
    }
    printLine(MessageText("msgPasswordStored", QVariantList{what, app.SettingsFile()}));
    return ExitFileMade;
}
