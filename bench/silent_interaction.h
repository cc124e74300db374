/*
 * Lets benchmarks run code that talks to the user without any dialog appearing: messages go to
 * standard output, questions return the answer chosen at construction, save prompts cancel,
 * recovery prompts restore, and every file, folder or server pick reports that nothing was picked.
 */
#pragma once

#include "app/user_interaction.h"

#include <cstdio>

/** The benchmarks' user interaction: messages are printed, questions get one fixed answer, choices are cancelled. */
class SilentInteraction : public UserInteraction
{
public:
    /* Defaults to No, so a benchmark that passes nothing declines every question. */
    explicit SilentInteraction(DialogResult answer = DialogResult::No)
        : m_answer(answer)
    {
    }

    void ShowInfoMessage(const QString& text) override { std::printf("info: %s\n", qPrintable(text)); }
    void ShowErrorMessage(const QString& text) override { std::printf("error: %s\n", qPrintable(text)); }
    DialogResult AskQuestion(const QString&) override { return m_answer; }
    SaveChangesAnswer AskSaveChanges(const QString&) override { return SaveChangesAnswer::Cancel; }
    /* Unlike the other prompts this says yes, so a recovery offer goes ahead. */
    RecoveryAnswer AskRecovery(const QString&) override { return RecoveryAnswer::Restore; }
    bool SelectFolder(const QString&, QString&) override { return false; }
    bool SelectOpenFile(const QString&, const QString&, QString&) override { return false; }
    bool SelectOpenFiles(const QString&, const QString&, QStringList&) override { return false; }
    bool SelectSaveFile(QString&, const QString&, const QString&) override { return false; }
    bool AskDbServer(const std::function<bool(const QString&)>&, QString&) override { return false; }

private:
    DialogResult m_answer;
};
