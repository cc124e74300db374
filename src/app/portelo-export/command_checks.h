#pragma once

#include <QString>

class TAppMod;

// Checks of the installation and of the command's files, each printing why it
// refuses; shared by the export and the password commands.

/** The settings file must be there: without it every format reads as unknown. */
bool SettingsFileFound(const TAppMod& app);

/** The section must be a registered export format. */
bool FormatKnown(const TAppMod& app, const QString& section);

/** A saved list must be a readable file; a folder or a pipe is named as what it is. */
bool ListFileUsable(const QString& list);
