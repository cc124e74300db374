#pragma once

#include <QStringList>

/**
 * The formats a format chooser offers, from the registry in file order, with
 * their captions, and the entry chosen at first: the one whose caption is the
 * default format of [Settings] ExportFormat (letter case aside), else the
 * first; -1 when nothing is offered.
 */
struct FormatChoice
{
    QStringList sections;
    QStringList captions; // same order as sections
    int preselected = -1;
};

/** Every registered format (the export dialog), or only those with Transfer on (the FTP dialog). */
FormatChoice ReadFormatChoice(const QString& settingsFile, bool transferOnly);
