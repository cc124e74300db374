/*
 * The user interaction of the command-line exporter. Every message goes as one line to standard
 * error, and every question or choice prints the text with the fixed answer it got, so a log shows
 * what was decided without anyone at the screen.
 */
#include "terminal_interaction.h"

#include "app/messages.h"
#include "export/export_session.h"

#include <cstdio>

void printLine(const QString& text)
{
    // Converted to the terminal's encoding, and written with an explicit length so the bytes are
    // not cut at an embedded zero.
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fputc('\n', stderr);
    // Flushed after each line so it is out before the next step of the export runs.
    std::fflush(stderr);
}

void printReport(const SessionReport& report)
{
    if (!report.headline.isEmpty() && report.kind != SessionReport::Kind::Error) {
        printLine(report.headline);
    }
    // The paragraphs are printed even when the headline is empty or left out for an error.
    for (const QString& paragraph : report.paragraphs) {
        printLine(paragraph);
    }
}

void TerminalInteraction::ShowInfoMessage(const QString& text)
{
    printLine(text);
}

void TerminalInteraction::ShowErrorMessage(const QString& text)
{
    printLine(MessageText("msgErrorLine", text));
}

DialogResult TerminalInteraction::AskQuestion(const QString& text)
{
    // The question is printed together with the "no" it is given.
    printLine(MessageText("msgAnsweredNo", text));
    return DialogResult::No;
}

SaveChangesAnswer TerminalInteraction::AskSaveChanges(const QString& text)
{
    printLine(MessageText("msgAnsweredCancel", text));
    return SaveChangesAnswer::Cancel;
}

RecoveryAnswer TerminalInteraction::AskRecovery(const QString& text)
{
    printLine(MessageText("msgAnsweredRestore", text));
    // A recovery question is answered by restoring the copy, unlike the other questions, which
    // decline.
    return RecoveryAnswer::Restore;
}

bool TerminalInteraction::SelectFolder(const QString& initialFolder, QString& folder)
{
    // The folder stays as the caller passed it; false tells the caller that the choice was
    // cancelled.
    Q_UNUSED(folder)
    printLine(MessageText("msgFolderChoiceRefused", initialFolder));
    return false;
}

bool TerminalInteraction::SelectOpenFile(const QString& initialFolder, const QString& filter, QString& fileName)
{
    Q_UNUSED(filter)
    Q_UNUSED(fileName)
    printLine(MessageText("msgFileChoiceRefused", initialFolder));
    return false;
}

bool TerminalInteraction::SelectOpenFiles(const QString& initialFolder, const QString& filter, QStringList& files)
{
    Q_UNUSED(filter)
    Q_UNUSED(files)
    printLine(MessageText("msgFileChoiceRefused", initialFolder));
    return false;
}

bool TerminalInteraction::SelectSaveFile(QString& fileName, const QString& initialFolder, const QString& filter)
{
    Q_UNUSED(initialFolder)
    Q_UNUSED(filter)
    printLine(MessageText("msgSaveChoiceRefused", fileName));
    return false;
}

bool TerminalInteraction::AskDbServer(const std::function<bool(const QString& server)>& test, QString& server)
{
    // The test callback is never called, because no server is asked for.
    Q_UNUSED(test)
    Q_UNUSED(server)
    printLine(MessageText("msgServerChoiceRefused"));
    return false;
}
