/*
 * Implements the dialog interface for tests without showing anything: each dialog call first
 * appends a Shown record of its kind to one ordered list, then takes the next answer from the
 * queue of its kind. For questions and file or folder choices, an empty queue counts as unanswered
 * and gives a fixed reply, while a queued empty value is a deliberate cancel. The getters filter
 * the record by kind; clear resets record, queues and count together.
 */
#include "scripted_user_interaction.h"

void ScriptedUserInteraction::ShowInfoMessage(const QString& text)
{
    m_shown.append({Shown::Info, text});
}

void ScriptedUserInteraction::ShowErrorMessage(const QString& text)
{
    m_shown.append({Shown::Error, text});
}

DialogResult ScriptedUserInteraction::AskQuestion(const QString& text)
{
    m_shown.append({Shown::Question, text});
    // No answer left gives No, and the dialog is counted so a test can check that unanswered() is
    // zero.
    if (m_answers.isEmpty()) {
        ++m_unanswered;
        return DialogResult::No;
    }
    return m_answers.takeFirst();
}

SaveChangesAnswer ScriptedUserInteraction::AskSaveChanges(const QString& text)
{
    m_shown.append({Shown::SaveQuestion, text});
    if (m_saveAnswers.isEmpty()) {
        ++m_unanswered;
        return SaveChangesAnswer::Cancel;
    }
    return m_saveAnswers.takeFirst();
}

RecoveryAnswer ScriptedUserInteraction::AskRecovery(const QString& text)
{
    m_shown.append({Shown::RecoveryQuestion, text});
    if (m_recoveryAnswers.isEmpty()) {
        ++m_unanswered;
        return RecoveryAnswer::Restore;
    }
    return m_recoveryAnswers.takeFirst();
}

// Folder, open-file and save-file choices all draw from this one queue, so choices must be queued
// in the order the code under test asks for them; a cancel leaves path unchanged.
bool ScriptedUserInteraction::nextChoice(QString& path)
{
    if (m_choices.isEmpty()) {
        ++m_unanswered;
        return false;
    }
    const QString choice = m_choices.takeFirst();
    // A queued empty path is a scripted cancel and is not counted as unanswered.
    if (choice.isEmpty()) {
        return false;
    }
    path = choice;
    return true;
}

bool ScriptedUserInteraction::SelectFolder(const QString& initialFolder, QString& folder)
{
    m_shown.append({Shown::FolderChoice, initialFolder});
    return nextChoice(folder);
}

bool ScriptedUserInteraction::SelectOpenFile(const QString& initialFolder, const QString&, QString& fileName)
{
    m_shown.append({Shown::OpenFileChoice, initialFolder});
    return nextChoice(fileName);
}

bool ScriptedUserInteraction::SelectOpenFiles(const QString& initialFolder, const QString&, QStringList& files)
{
    m_shown.append({Shown::OpenFilesChoice, initialFolder});
    // Same rules as nextChoice, with the separate list queue.
    if (m_fileLists.isEmpty()) {
        ++m_unanswered;
        return false;
    }
    const QStringList choice = m_fileLists.takeFirst();
    if (choice.isEmpty()) {
        return false;
    }
    files = choice;
    return true;
}

bool ScriptedUserInteraction::SelectSaveFile(QString& fileName, const QString& initialFolder, const QString&)
{
    m_shown.append({Shown::SaveFileChoice, initialFolder});
    return nextChoice(fileName);
}

// Candidates the test rejects are used up; with {"a", "b"} queued and only "b" accepted, server
// becomes "b" and the queue is empty. Running out is a cancel and, unlike the other dialogs, is
// not counted as unanswered.
bool ScriptedUserInteraction::AskDbServer(const std::function<bool(const QString&)>& test, QString& server)
{
    m_shown.append({Shown::ServerChoice, QString()});
    while (!m_servers.isEmpty()) {
        const QString candidate = m_servers.takeFirst();
        if (test(candidate)) {
            server = candidate;
            return true;
        }
    }
    return false; // the user cancels
}

QStringList ScriptedUserInteraction::messages() const
{
    QStringList out;
    for (const Shown& s : m_shown) {
        if (s.kind == Shown::Info || s.kind == Shown::Error) {
            out.append(s.text);
        }
    }
    return out;
}

QStringList ScriptedUserInteraction::questions() const
{
    QStringList out;
    for (const Shown& s : m_shown) {
        if (s.kind == Shown::Question) {
            out.append(s.text);
        }
    }
    return out;
}

QStringList ScriptedUserInteraction::saveQuestions() const
{
    QStringList out;
    for (const Shown& s : m_shown) {
        if (s.kind == Shown::SaveQuestion) {
            out.append(s.text);
        }
    }
    return out;
}

QStringList ScriptedUserInteraction::recoveryQuestions() const
{
    QStringList out;
    for (const Shown& s : m_shown) {
        if (s.kind == Shown::RecoveryQuestion) {
            out.append(s.text);
        }
    }
    return out;
}

// Drops answers still queued as well as the record, so a test reusing the object starts from an
// empty script.
void ScriptedUserInteraction::clear()
{
    m_shown.clear();
    m_answers.clear();
    m_saveAnswers.clear();
    m_recoveryAnswers.clear();
    m_choices.clear();
    m_fileLists.clear();
    m_servers.clear();
    m_unanswered = 0;
}
