#pragma once

#include "db/db_version_rules.h"

#include <QList>
#include <QString>

class ProgressSink;
class TDataMod;
class TImageIndexCache;
class TMemTable;
class UserInteraction;
struct MainSettings;

// The main window's two tables of stock rows: the search result (tblSearch)
// and the export list (tblExport), what fills them, moves rows between them
// and deletes from them. Shared by the desktop window and the command-line
// exporter; the window only gathers the settings and answers and shows the
// tables.

/** The window state that decides the derived values of a row entering the search result. */
struct SearchRowSettings
{
    QString imageFolder;       ///< ImagePath; empty when no folder is set
    bool imagesFromDb = false; ///< ImagesFromDB
    bool showImageInfo = false;

    static SearchRowSettings Of(const MainSettings& settings);
};

/**
 * The search result's columns on a closed table: those of the export list
 * as the parts database's features shape them (EBAY, SONDERVERSAND, the width
 * of MOTARTBEZ), but LAST_MODIFIED computed whenever a row is read: INS_DATE,
 * or UPD_DATE when that is set.
 */
void DefineSearchTable(TMemTable& table, const DbFeatures& features);
/** The export list's columns on a closed table (features as above); LAST_MODIFIED is stored. */
void DefineExportList(TMemTable& table, const DbFeatures& features);

/**
 * Fills tblSearch (opened when closed, emptied first) with the stock rows the
 * filter selects: the stock query with the filter as its condition (empty:
 * the whole stock), CountStock for the progress total, progressText
 * (msgLoadingSearchData) on the display. Every query column whose name the
 * table has and whose kind it can take is copied; then each new row gets its
 * derived values: HasImages 0, or -1 when pictures come from the image
 * database, the image info is shown and the database has pictures of it; the
 * picture names from the image folder when one is set and pictures do not
 * come from the image database; VKPREIS as the gross price p × (UST_SATZ /
 * 100 + 1) and VKPREIS_GEW as the trade price (100 − RABATT_SATZ) / 100 × p of
 * the net price p; BJ "Bj <year of EZL>" when EZL is set.
 *
 * Errors propagate; the rows loaded before stay, the query is closed and the
 * progress display ended on every path. The display updates of tblSearch are
 * off while rows arrive and its first row is current afterwards.
 */
void RunSearch(TDataMod& data,
               const QString& filter,
               TMemTable& tblSearch,
               const SearchRowSettings& settings,
               TImageIndexCache& images,
               ProgressSink& progress,
               const QString& progressText);

/**
 * "Übernehmen": appends every row of tblSearch whose LAGER_NR the export list
 * does not hold yet (all same-named columns but RecId; LAST_MODIFIED gets its
 * computed value) and empties tblSearch. A row already listed keeps its
 * values, edits included. progressText (msgCopySearchResult) is shown, the
 * bar stands still. The before-delete event of tblSearch is detached during
 * the copy and attached again on every path. Returns the number of rows
 * appended. After an error the rows not yet handled stay in tblSearch.
 */
int CopySearchResult(TMemTable& tblSearch, TMemTable& tblExport, ProgressSink& progress, const QString& progressText);

/**
 * The status-bar note after "Übernehmen": copiedFormat (msgPartsCopied) with
 * the number of parts that went into the export list, and, when some were
 * listed already, ", " and alreadyFormat (msgPartsAlreadyListed) with their
 * number.
 */
QString CopyResultNote(int copied, int alreadyListed, const QString& copiedFormat, const QString& alreadyFormat);

/**
 * Deletes the rows at these view positions of a table shown in the grid.
 * With confirm (the switch DsDeleteSearch or DsDeleteExport) one question
 * covers the whole deletion; any answer but yes deletes nothing. Returns the
 * number deleted; no positions, no question.
 */
int DeleteRows(TMemTable& table, const QList<int>& rows, bool confirm, UserInteraction& ui, const QString& question);

/**
 * Where the cursor goes after the rows at these positions (of rowCount rows)
 * were deleted: to the row that followed the first deleted one, or to the new
 * last row when nothing followed; -1 when no row is left.
 */
int RowAfterDeletion(const QList<int>& deleted, int rowCount);

/**
 * The before-delete event of a table the user deletes single rows from:
 * asks question when confirm is on and throws EAbort unless the answer is
 * yes. Bulk deletions (DeleteRows) ask once themselves and skip the event.
 */
void ConfirmRowDelete(bool confirm, UserInteraction& ui, const QString& question);

/**
 * "Tabelle leeren": empties tblExport; with confirmSwitch (ClearExportTable)
 * only after yes to question (msgClearExportTable). Returns whether it emptied.
 */
bool ClearExportTable(TMemTable& tblExport, bool confirmSwitch, UserInteraction& ui, const QString& question);
