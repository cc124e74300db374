#pragma once

#include <QDateTime>
#include <QString>

/** What an output file was before a run: enough to tell afterwards whether the run changed it. */
struct TFileState
{
    bool exists = false;
    qint64 size = 0;
    QDateTime modified;

    static TFileState Of(const QString& file);
    bool operator==(const TFileState&) const = default;
};

/** What became of the export file of a run that did not finish (it failed or was cancelled). */
enum class OutputFate
{
    /** There was no file and there is none. */
    NotCreated,
    /** The file of an earlier run is there as it was. */
    Unchanged,
    /** The export file was made; the ZIP archive that was to hold it was not. */
    MadeWithoutArchive,
    /** The file was changed and may hold part of the run only (a device or pipe written into directly). */
    Changed,
};

/**
 * The fate of the export file from its state before and after the run;
 * exportFileMade tells that the run had put a complete export file in place
 * before it stopped (while packing its archive).
 */
OutputFate DecideOutputFate(const TFileState& before, const TFileState& after, bool exportFileMade);

/** The message key that tells the user a fate; its text has one "%s" for the file. */
QString OutputFateMessageKey(OutputFate fate);
