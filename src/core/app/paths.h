#pragma once

#include <QString>

// Paths inside the program use "/" (Qt's convention, valid on Windows too).
// Folder values end in the separator.

/** The folder with a trailing separator; the empty text stays empty. */
QString withSeparator(const QString& folder);

/** Turns "\" into "/" so paths typed the Windows way work everywhere. */
QString normalizeSeparators(const QString& path);

/**
 * The existing entry of folder whose name equals name without regard to case,
 * as a full path; the exact spelling wins when both exist. Empty when there is
 * no such entry. Linux file systems are case-sensitive, while the installed
 * tree and user files are named the Windows way ("Sys" and "SYS").
 */
QString findEntryCaseInsensitive(const QString& folder, const QString& name);

/**
 * path with every component looked up without regard to case, when the path
 * as given does not exist. Components that cannot be found stay as given, so
 * the result names the file to create when nothing matches. The
 * "//server/share" of a network path is kept as given.
 */
QString resolvePathCaseInsensitive(const QString& path);

/** Whether an existing folder has this name (case-insensitive per component). */
bool folderExists(const QString& path);
/** Whether an existing file has this name (case-insensitive per component). */
bool fileExists(const QString& path);
