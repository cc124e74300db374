#pragma once

#include "app/user_interaction.h"

/**
 * The user interaction of the command-line exporter: nobody sits at the
 * screen, so messages are printed on standard error (standard output stays
 * free for whatever a script pipes the export into), every question is
 * answered "no", a question whether to save is cancelled (nothing is thrown
 * away unasked) and every choice or dialog is cancelled, each of them saying so.
 */
class TerminalInteraction : public UserInteraction
{
public:
    void ShowInfoMessage(const QString& text) override;
    void ShowErrorMessage(const QString& text) override;
    DialogResult AskQuestion(const QString& text) override;
    SaveChangesAnswer AskSaveChanges(const QString& text) override;
    RecoveryAnswer AskRecovery(const QString& text) override;
    bool SelectFolder(const QString& initialFolder, QString& folder) override;
    bool SelectOpenFile(const QString& initialFolder, const QString& filter, QString& fileName) override;
    bool SelectOpenFiles(const QString& initialFolder, const QString& filter, QStringList& files) override;
    bool SelectSaveFile(QString& fileName, const QString& initialFolder, const QString& filter) override;
    bool AskDbServer(const std::function<bool(const QString& server)>& test, QString& server) override;
};

/** Prints a line to standard error in the terminal's encoding. */
void printLine(const QString& text);

struct SessionReport;

/**
 * How a step of the export ended, a line each. An error's general headline is
 * left out: the cause stands in the line before it, and a log is read line by line.
 */
void printReport(const SessionReport& report);
