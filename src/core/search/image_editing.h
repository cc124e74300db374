#pragma once

#include <QString>
#include <QStringList>

class ProgressSink;
class TMemTable;

// Changes the main window makes to the rows of the shown table before an
// export: the picture names of every row from the image folder, the picture
// names of one row from files the user picked, and part designations.

/** Width of the column ImageFileName: the picture names joined by ";". */
inline constexpr int kImageNamesWidth = 512;

/**
 * The longest leading part of a ";"-joined list of names that fits into
 * maxLength characters, made of whole names only (a name is never cut).
 * The names that do not fit are appended to leftOut when it is given.
 */
QString LimitImageNames(const QString& names, int maxLength, QStringList* leftOut = nullptr);

/**
 * Fills ImageFileName of every row with the picture files of its LAGER_NR
 * found in imageFolder. Nothing happens without a folder; a row without files
 * (or without a stock number) keeps its value; a list longer than the column
 * keeps as many whole names as fit. The folder is listed once for the whole
 * table. Display updates of the table are off during the loop and on again
 * afterwards, also after an error; the cursor ends on the first row.
 */
void InsertImages(TMemTable& table, const QString& imageFolder, ProgressSink& progress, const QString& progressText);

/** The picture names of one row from the files the user picked. */
struct TChosenImages
{
    /** The bare names of the usable files in the order picked, joined by ";" (no trailing ";"). */
    QString names;
    /** Files left out because their names would make the text longer than the column. */
    QStringList tooLong;
    /**
     * Files left out because they do not lie directly in the image folder
     * (or there is no image folder, or the name holds ";", which the list
     * cannot carry): the export looks for pictures in the image folder only.
     */
    QStringList outsideFolder;
};

/** Sorts the picked files (full paths) into the names to store and those left out, see TChosenImages. */
TChosenImages ChosenImageNames(const QStringList& files, const QString& imageFolder);

/**
 * Whether two designations are the same without regard to letter case,
 * umlauts included ("ÖLWANNE" and "ölwanne").
 */
bool SameDesignation(const QString& a, const QString& b);

/**
 * Sets ETEIL_BEZ to newText in every row (allRows) or in every row whose
 * designation is the same as oldText (SameDesignation). Display updates of
 * the table are off during the loop and on again afterwards, also when a row
 * cannot be written; rows changed before such an error stay changed.
 */
void ReplaceDesignations(TMemTable& table, const QString& oldText, const QString& newText, bool allRows);
