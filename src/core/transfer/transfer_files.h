#pragma once

#include <QString>
#include <QStringList>

// The files the FTP dialog offers for upload: what an export of a format left
// in its export folder.

/**
 * The extension of a format's upload files, without the dot: "ZIP" when the
 * format packs its exports into ZIP archives (Zip), else its DefaultExt
 * ("xml" when missing). A leading dot of a stored DefaultExt is dropped.
 */
QString transferFileExtension(const QString& settingsFile, const QString& section);

/**
 * The regular files directly in folder (no subfolders, nothing from below
 * them) whose name ends in "." + extension, letter case aside; full paths,
 * ordered by name (letter case aside) so the list does not depend on the
 * order in which the file system lists them. A missing folder or an empty
 * extension gives no files.
 */
QStringList findTransferFiles(const QString& folder, const QString& extension);
