#include "terminal_interaction.h"

#include <cstdio>

void printLine(const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

void TerminalInteraction::ShowInfoMessage(const QString& text)
{
    printLine(text);
}

void TerminalInteraction::ShowErrorMessage(const QString& text)
{
    printLine(QStringLiteral("Fehler: ") + text);
}

DialogResult TerminalInteraction::AskQuestion(const QString& text)
{
    printLine(text + QStringLiteral(" – Antwort: Nein (keine Rückfragen im Kommandozeilenbetrieb)"));
    return DialogResult::No;
}

SaveChangesAnswer TerminalInteraction::AskSaveChanges(const QString& text)
{
    printLine(text + QStringLiteral(" – Antwort: Abbrechen (keine Rückfragen im Kommandozeilenbetrieb)"));
    return SaveChangesAnswer::Cancel;
}

RecoveryAnswer TerminalInteraction::AskRecovery(const QString& text)
{
    printLine(text + QStringLiteral(" – Antwort: Wiederherstellen (keine Rückfragen im Kommandozeilenbetrieb)"));
    return RecoveryAnswer::Restore;
}

bool TerminalInteraction::SelectFolder(const QString& initialFolder, QString& folder)
{
    Q_UNUSED(folder)
    printLine(QStringLiteral("Ordnerauswahl (%1) im Kommandozeilenbetrieb abgebrochen.").arg(initialFolder));
    return false;
}

bool TerminalInteraction::SelectOpenFile(const QString& initialFolder, const QString& filter, QString& fileName)
{
    Q_UNUSED(filter)
    Q_UNUSED(fileName)
    printLine(QStringLiteral("Dateiauswahl (%1) im Kommandozeilenbetrieb abgebrochen.").arg(initialFolder));
    return false;
}

bool TerminalInteraction::SelectOpenFiles(const QString& initialFolder, const QString& filter, QStringList& files)
{
    Q_UNUSED(filter)
    Q_UNUSED(files)
    printLine(QStringLiteral("Dateiauswahl (%1) im Kommandozeilenbetrieb abgebrochen.").arg(initialFolder));
    return false;
}

bool TerminalInteraction::SelectSaveFile(QString& fileName, const QString& initialFolder, const QString& filter)
{
    Q_UNUSED(initialFolder)
    Q_UNUSED(filter)
    printLine(QStringLiteral("Speichern unter (%1) im Kommandozeilenbetrieb abgebrochen.").arg(fileName));
    return false;
}

bool TerminalInteraction::AskDbServer(const std::function<bool(const QString& server)>& test, QString& server)
{
    Q_UNUSED(test)
    Q_UNUSED(server)
    printLine(QStringLiteral("Die Auswahl eines Datenbankservers ist im Kommandozeilenbetrieb nicht möglich."));
    return false;
}
