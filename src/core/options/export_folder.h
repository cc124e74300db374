#pragma once

#include <QString>

class TIniBatch;
class UserInteraction;

// The export folder of a format (key ExportPath of its section) as every option
// frame loads and saves it. The default is dataFolder + "Export/" + section +
// "/" (defaultExportFolder()); a folder the user gave is kept as given, with or
// without a trailing separator. Folder names are checked as spelt: a folder the
// user typed is the user's, and case matters on the file systems we run on.

/** Whether path names an existing folder (an empty path names none). */
bool exportFolderExists(const QString& path);

/**
 * The folder a frame shows on load: the stored ExportPath when that folder
 * exists. A stored folder that is gone is reported by an information message
 * (msgFolderNotFound with the stored folder, a blank, msgFolderToDefault) and
 * the default is returned. Without a stored value (missing or empty) the
 * default is returned silently. The default is not created here.
 * A message text whose placeholder does not fit throws AppError.
 */
QString LoadExportFolder(const QString& settingsFile,
                         const QString& dataFolder,
                         const QString& section,
                         UserInteraction& ui,
                         const QString& messageFile);

/**
 * The folder to store on save: value when it names an existing folder, else the
 * default, which is created with all missing parents. A failure to create it
 * does not change the result: it is put into *error (empty on success) for the
 * one frame that reports it, and ignored by every other.
 */
QString
SecureExportFolder(const QString& value, const QString& dataFolder, const QString& section, QString* error = nullptr);

/**
 * SecureExportFolder, then writes the result under ExportPath and returns it.
 * A settings file that cannot be written throws AppError.
 */
QString SaveExportFolder(const QString& settingsFile,
                         const QString& section,
                         const QString& value,
                         const QString& dataFolder,
                         QString* error = nullptr);

/**
 * SecureExportFolder, then puts the result under ExportPath into batch (the
 * option pages' form: the settings dialog writes all pages at once) and
 * returns it.
 */
QString SaveExportFolder(TIniBatch& batch,
                         const QString& section,
                         const QString& value,
                         const QString& dataFolder,
                         QString* error = nullptr);

/**
 * The export dialog's proposal for the output file of a format: its export
 * folder + "unbenannt." + its file extension. The default folder is used
 * without a message (the export makes it when missing); only a folder the
 * user stored that is gone is reported, as LoadExportFolder does.
 */
QString ProposedOutputFile(const QString& settingsFile,
                           const QString& dataFolder,
                           const QString& section,
                           UserInteraction& ui,
                           const QString& messageFile);

/**
 * The export folder as the export and FTP dialogs use it, ending in a
 * separator: the stored ExportPath when that folder exists. Otherwise (also
 * when the key is missing or empty) the default folder is created with its
 * missing parents and written back under ExportPath, without a message. A
 * default that cannot be created is returned all the same (the dialogs then
 * find no folder to write into or to list); *error names the cause.
 * A settings file that cannot be written throws AppError.
 */
QString UsableExportFolder(const QString& settingsFile,
                           const QString& dataFolder,
                           const QString& section,
                           QString* error = nullptr);
