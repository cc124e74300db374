/*
 * Preflight checks used by the commands: each returns true when its condition holds, and otherwise
 * prints one message naming the settings file, section or list and returns false, so the caller
 * only has to choose an exit code.
 */
#include "command_checks.h"

#include "app/app_mod.h"
#include "app/messages.h"
#include "options/format_registry.h"
#include "terminal_interaction.h"

#include <QFileInfo>

bool SettingsFileFound(const TAppMod& app)
{
    if (QFileInfo(app.SettingsFile()).isFile()) {
        return true;
    }
    printLine(MessageText("msgSettingsFileMissing", app.SettingsFile()));
    return false;
}

bool FormatKnown(const TAppMod& app, const QString& section)
{
    if (app.GetFormatNumber(section) != FormatNone) {
        return true;
    }
    printLine(MessageText("msgUnknownFormat", QVariantList{section, app.SettingsFile()}));
    return false;
}

bool ListFileUsable(const QString& list)
{
    const QFileInfo info(list);
    if (!info.exists()) {
        printLine(MessageText("msgFileNotFound", list));
        return false;
    }
    if (info.isDir()) {
        printLine(MessageText("msgListIsFolder", list));
        return false;
    }
    // Reached when the path exists and is not a folder but is still not a regular file, such as a
    // pipe or a device.
    if (!info.isFile()) {
        printLine(MessageText("msgListNotAFile", list));
        return false;
    }
    return true;
}
