#pragma once

#include "app/user_interaction.h"

#include <QList>
#include <QString>
#include <QStringList>

/**
 * UserInteraction for tests: records every message and question in the order
 * shown and answers from scripts queued beforehand. A question or choice with
 * no answer left fails loudly (answers No / cancels and records it), so a test
 * sees an unexpected dialog instead of hanging.
 */
class ScriptedUserInteraction : public UserInteraction
{
public:
    struct Shown
    {
        enum Kind
        {
            Info,
            Error,
            Question,
            SaveQuestion,
            RecoveryQuestion,
            FolderChoice,
            OpenFileChoice,
            OpenFilesChoice,
            SaveFileChoice,
            ServerChoice
        } kind;
        QString text; // message text, or the initial folder of a choice
    };

    void ShowInfoMessage(const QString& text) override;
    void ShowErrorMessage(const QString& text) override;
    DialogResult AskQuestion(const QString& text) override;
    /** Answers with the next queued save answer (queueSaveAnswer); none left: Cancel, counted as unanswered. */
    SaveChangesAnswer AskSaveChanges(const QString& text) override;
    /** Answers with the next queued recovery answer; none left: Restore, counted as unanswered. */
    RecoveryAnswer AskRecovery(const QString& text) override;
    bool SelectFolder(const QString& initialFolder, QString& folder) override;
    bool SelectOpenFile(const QString& initialFolder, const QString& filter, QString& fileName) override;
    /** Answers with the next queued file list (queueFiles); an empty list means the user cancels. */
    bool SelectOpenFiles(const QString& initialFolder, const QString& filter, QStringList& files) override;
    bool SelectSaveFile(QString& fileName, const QString& initialFolder, const QString& filter) override;
    /** Offers the queued server names to the test in order; cancels when none is accepted. */
    bool AskDbServer(const std::function<bool(const QString& server)>& test, QString& server) override;

    void queueServers(const QStringList& servers) { m_servers.append(servers); }

    void queueAnswer(DialogResult answer) { m_answers.append(answer); }
    void queueSaveAnswer(SaveChangesAnswer answer) { m_saveAnswers.append(answer); }
    void queueRecoveryAnswer(RecoveryAnswer answer) { m_recoveryAnswers.append(answer); }
    /** The next folder or file choice returns this path; an empty path means the user cancels. */
    void queueChoice(const QString& path) { m_choices.append(path); }
    /** The next multi-file choice returns these files; an empty list means the user cancels. */
    void queueFiles(const QStringList& files) { m_fileLists.append(files); }

    const QList<Shown>& shown() const { return m_shown; }
    /** Texts of the info and error messages, in order. */
    QStringList messages() const;
    QStringList questions() const;
    /** Texts of the questions whether to save, in order. */
    QStringList saveQuestions() const;
    /** Texts of the questions whether to restore a recovery copy, in order. */
    QStringList recoveryQuestions() const;
    /** Dialogs that found no scripted answer. */
    int unanswered() const { return m_unanswered; }
    void clear();

private:
    bool nextChoice(QString& path);

    QList<Shown> m_shown;
    QList<DialogResult> m_answers;
    QList<SaveChangesAnswer> m_saveAnswers;
    QList<RecoveryAnswer> m_recoveryAnswers;
    QStringList m_choices;
    QList<QStringList> m_fileLists;
    QStringList m_servers;
    int m_unanswered = 0;
};
