#pragma once

#include <QString>

/**
 * The export list as the file it belongs to: the list file last opened or
 * saved (none for a list collected since the start or since it was emptied)
 * and the list's change count (TMemTable::ChangeCount) at that moment.
 */
struct ExportListDocument
{
    QString fileName;
    quint64 savedChanges = 0;

    /** The list was opened from file or saved to it: it is that file's content now. */
    void Saved(const QString& file, quint64 changeCount)
    {
        fileName = file;
        savedChanges = changeCount;
    }
    /** "Tabelle leeren": a new, empty list that belongs to no file. */
    void Emptied(quint64 changeCount)
    {
        fileName.clear();
        savedChanges = changeCount;
    }
    /**
     * The list came back from a recovery copy of work that belonged to file
     * (empty: none): its rows were loaded as changes, so it stays unsaved.
     */
    void Recovered(const QString& file) { fileName = file; }
    /**
     * Whether closing would lose work: the list has rows and changed since it
     * was opened, saved or emptied. An empty list holds nothing to save
     * (saving it does nothing).
     */
    bool Unsaved(quint64 changeCount, int rowCount) const { return rowCount > 0 && changeCount != savedChanges; }
};

/**
 * The main window's caption: the application title alone while no list file
 * belongs to the list and nothing is unsaved; else the list file's name
 * (newListName for a list never saved), "*" when unsaved, " - " and the
 * application title: "lager.dat* - Holvine Portelo".
 */
QString MainWindowTitle(const ExportListDocument& document, bool unsaved, const QString& newListName);

/** What closing the main window asks first. */
enum class ClosingQuestion
{
    None,    // it closes at once
    AppExit, // msgAppExit; only yes closes
    SaveList // save, discard or stay; it takes the place of the exit question
};

/**
 * One question at most: an unsaved export list asks whether to save it
 * (whatever the switch AppExit says, since work would be lost); otherwise
 * the switch AppExit decides whether msgAppExit is asked.
 */
ClosingQuestion ClosingQuestionFor(bool unsaved, bool confirmExit);
