#pragma once

#include <QString>

class ProgressSink;
class TDataMod;
class TMemTable;
class UserInteraction;

// Saved export lists ("lager.dat"): the export list's own binary image, so a
// list collected over several searches survives the end of the program.

/** The name proposed when saving, and the filter of the file dialogs. */
inline constexpr char kExportListFileName[] = "lager.dat";
inline constexpr char kExportListFilter[] = "Lagerdaten (*.dat)|*.dat";

/**
 * Saves the export list to file (chosen by the caller), replacing an
 * existing file atomically. An empty list saves nothing. When file exists and
 * confirmOverwrite (switch OverWriteDataFile) is on, questionFormat
 * (msgFileOwerWrite) formatted with the file name is asked first and anything
 * but yes leaves the file untouched. Returns whether the file was written;
 * a write error throws AppError. With a progress display, progressText is
 * shown and each row written is a step.
 */
bool SaveExportList(TMemTable& exportList,
                    const QString& file,
                    bool confirmOverwrite,
                    UserInteraction& ui,
                    const QString& questionFormat,
                    ProgressSink* progress = nullptr,
                    const QString& progressText = QString());

/**
 * Replaces the export list by the list in file and checks it against the
 * stock: every row whose LAGER_NR is no longer available ("select lager_nr
 * from lager where ( (anzahl <> 0) and (ausgebucht = 0))") is removed, with
 * checkText (msgLagerCheck) on the progress display and one step per row.
 * Returns how many rows the check removed.
 *
 * The file is read into a separate table first: a missing or damaged file
 * throws AppError naming the file and the fault and leaves the export list as
 * it was. A database error during the check propagates after the rows
 * already found missing were removed; the rest stay. The before-delete event
 * of the list is detached during the check, its display updates are off, and
 * the first row is current afterwards.
 */
int OpenExportList(
    TDataMod& data, const QString& file, TMemTable& exportList, ProgressSink& progress, const QString& checkText);
