#pragma once

#include <QString>
#include <QStringList>

#include <functional>

/** Dialog results as the question dialog returns them; callers treat only Yes as yes. */
enum class DialogResult
{
    Ok = 1,
    Cancel = 2,
    Yes = 6,
    No = 7
};

/** The answers to the question whether changed work is saved before it would be lost. */
enum class SaveChangesAnswer
{
    Save,    // "Speichern": save first, then go on
    Discard, // "Verwerfen": go on without saving
    Cancel   // "Abbrechen": go back; nothing happens
};

/** The answers to the question whether work kept from a run that ended unexpectedly is taken back. */
enum class RecoveryAnswer
{
    Restore, // "Wiederherstellen": the kept work comes back as unsaved changes
    Discard  // "Verwerfen": the kept copy is deleted
};

/**
 * Everything core code shows to or asks of the user. The desktop program
 * implements it with its dialogs, the command-line exporter on the terminal,
 * tests with scripted answers. Texts arrive finished (looked up and formatted
 * by the caller); the implementation formats nothing.
 */
class UserInteraction
{
public:
    virtual ~UserInteraction() = default;

    virtual void ShowInfoMessage(const QString& text) = 0;
    virtual void ShowErrorMessage(const QString& text) = 0;
    virtual DialogResult AskQuestion(const QString& text) = 0;
    /**
     * Asks whether changed work is saved before it would be lost (the export
     * list when the program closes). A question closed without an answer is
     * Cancel, so nothing is lost by accident.
     */
    virtual SaveChangesAnswer AskSaveChanges(const QString& text) = 0;
    /**
     * Asks whether the recovery copy of work that a crash or a killed program
     * left is restored. A question closed without an answer is Restore, so
     * nothing is lost by accident.
     */
    virtual RecoveryAnswer AskRecovery(const QString& text) = 0;

    /** Folder choice starting at initialFolder; false when the user cancels. */
    virtual bool SelectFolder(const QString& initialFolder, QString& folder) = 0;
    /** Choice of an existing file; filter in the "Text (*.ext)|*.ext" form. */
    virtual bool SelectOpenFile(const QString& initialFolder, const QString& filter, QString& fileName) = 0;
    /**
     * Choice of one or more existing files, full paths in the order chosen;
     * filter as for SelectOpenFile, whose first mask gives the extension
     * added to a name typed without one. False when the user cancels.
     */
    virtual bool SelectOpenFiles(const QString& initialFolder, const QString& filter, QStringList& files) = 0;
    /** Choice of a file to write; fileName holds the proposal and receives the choice. */
    virtual bool SelectSaveFile(QString& fileName, const QString& initialFolder, const QString& filter) = 0;

    /**
     * The database server dialog: the user names a server, which is offered to
     * test; the dialog closes with OK only when the test accepts it (true,
     * server holds the name) and with Cancel otherwise (false). The test shows
     * its own failure message.
     */
    virtual bool AskDbServer(const std::function<bool(const QString& server)>& test, QString& server) = 0;
};
