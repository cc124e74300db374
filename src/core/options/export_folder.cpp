/*
 * Decides which export folder a format section uses. LoadExportFolder reads the stored path for
 * display, reporting one that no longer exists and falling back to the default. SecureExportFolder
 * picks the folder to store, creating the default when needed. The two SaveExportFolder overloads
 * write that choice either straight to the settings file or into a batch. ProposedOutputFile and
 * UsableExportFolder build on these for the export run.
 */
#include "options/export_folder.h"

#include "app/format.h"
#include "app/ini_file.h"
#include "app/messages.h"
#include "app/paths.h"
#include "app/user_interaction.h"
#include "options/format_registry.h"

#include <QDir>
#include <QFileInfo>

// An empty path never counts as an existing folder, whatever the current directory is.
bool exportFolderExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

QString LoadExportFolder(const QString& settingsFile,
                         const QString& dataFolder,
                         const QString& section,
                         UserInteraction& ui,
                         const QString& messageFile)
{
    const QString fallback = defaultExportFolder(dataFolder, section);
    const QString stored = TIniFile(settingsFile).ReadString(section, QString::fromUtf8(FormatKeys::ExportPath), {});
    // Nothing stored (a fresh installation, or "ExportPath="): the default is
    // simply shown; telling the user that the default stands in for itself
    // would only puzzle. The save creates it.
    if (stored.isEmpty()) {
        return fallback;
    }
    if (exportFolderExists(stored)) {
        return stored;
    }
    // The not-found text gets the stored path filled in and is followed by the to-default text,
    // joined by a space.
    const QString text = FormatText(GetMessageText(messageFile, QStringLiteral("msgFolderNotFound")), stored)
                         + QLatin1Char(' ') + GetMessageText(messageFile, QStringLiteral("msgFolderToDefault"));
    ui.ShowInfoMessage(text);
    return fallback;
}

QString SecureExportFolder(const QString& value, const QString& dataFolder, const QString& section, QString* error)
{
    if (error) {
        error->clear();
    }
    // The settings file trims values on reading, so the trimmed text is what counts.
    const QString folder = value.trimmed();
    // A value that names an existing folder is kept, trimmed; anything else, empty included, gives
    // the default.
    if (exportFolderExists(folder)) {
        return folder;
    }
    const QString fallback = defaultExportFolder(dataFolder, section);
    // The default is returned whether or not it could be created. A failure is reported only when
    // error is given.
    if (!QDir().mkpath(fallback) && error) {
        *error = MessageText("msgExportFolderNotCreated", QDir::toNativeSeparators(fallback));
    }
    return fallback;
}

QString SaveExportFolder(const QString& settingsFile,
                         const QString& section,
                         const QString& value,
                         const QString& dataFolder,
                         QString* error)
{
    // This overload writes to the settings file at once; the one below only queues the write in
    // the batch.
    const QString folder = SecureExportFolder(value, dataFolder, section, error);
    TIniFile(settingsFile).WriteString(section, QString::fromUtf8(FormatKeys::ExportPath), folder);
    return folder;
}

QString SaveExportFolder(
    TIniBatch& batch, const QString& section, const QString& value, const QString& dataFolder, QString* error)
{
    const QString folder = SecureExportFolder(value, dataFolder, section, error);
    batch.WriteString(section, QString::fromUtf8(FormatKeys::ExportPath), folder);
    return folder;
}

QString ProposedOutputFile(const QString& settingsFile,
                           const QString& dataFolder,
                           const QString& section,
                           UserInteraction& ui,
                           const QString& messageFile)
{
    const FormatSettings format = readFormatSettings(settingsFile, dataFolder, section);
    const QString defaultFolder = defaultExportFolder(dataFolder, section);
    const QString stored = readStoredExportPath(settingsFile, dataFolder, section);
    // When the stored path is empty or names the default, LoadExportFolder is skipped, so no
    // message appears even if the default does not exist yet.
    const QString folder = stored.isEmpty() || withSeparator(stored) == defaultFolder
                               ? defaultFolder
                               : withSeparator(LoadExportFolder(settingsFile, dataFolder, section, ui, messageFile));
    // The proposed name is "unbenannt." plus the format's default extension, placed in the chosen
    // folder.
    return folder + QStringLiteral("unbenannt.") + format.defaultExt;
}

QString
UsableExportFolder(const QString& settingsFile, const QString& dataFolder, const QString& section, QString* error)
{
    if (error) {
        error->clear();
    }
    const QString stored = readStoredExportPath(settingsFile, dataFolder, section).trimmed();
    if (exportFolderExists(stored)) {
        return withSeparator(stored);
    }
    // The stored folder is missing here, so the default is written to the settings file at once
    // and created where possible.
    return withSeparator(SaveExportFolder(settingsFile, section, stored, dataFolder, error));
}
