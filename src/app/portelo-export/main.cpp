// portelo-export: the whole stock or a saved export list into one marketplace
// file, with the settings, support files, database connection and export run
// of the desktop program, for nightly runs without anyone at the screen.

#include "app/app_error.h"
#include "app/app_mod.h"
#include "app/format.h"
#include "app/ini_file.h"
#include "app/output_target.h"
#include "app/password_scrambler.h"
#include "app/paths.h"
#include "app/progress_sink.h"
#include "app/setting_key.h"
#include "app/settings_keys.h"
#include "app/win1252.h"
#include "command_line.h"
#include "db/data_mod.h"
#include "db/fb_environment.h"
#include "export/export_run.h"
#include "export/image_packer.h"
#include "export/output_fate.h"
#include "options/export_folder.h"
#include "options/format_registry.h"
#include "search/export_list_file.h"
#include "search/search_filter.h"
#include "search/search_tables.h"
#include "search/whole_stock_source.h"
#include "table/mem_table.h"
#include "terminal_interaction.h"
#include "transfer/ftp_transfer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <termios.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void onInterrupt(int)
{
    g_interrupted = 1;
}

/**
 * Ctrl+C and SIGTERM (what service managers and timeout send) cancel the run
 * at the next record. The embedded engine puts handlers of its own on both
 * signals when it starts, which shut the engine down under the running
 * export; so this is called again after every connection is made.
 */
void catchStopSignals()
{
    struct sigaction stop
    {
    };
    stop.sa_handler = onInterrupt;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGINT, &stop, nullptr);
    sigaction(SIGTERM, &stop, nullptr);
}

/**
 * After a failed run: what became of the output, so nobody uploads a file
 * believing it new. The decision is the export dialog's.
 */
void reportUnmadeFile(const TAppMod& app, const TExportRun& run, const QString& file, const TFileState& before)
{
    const OutputFate fate = DecideOutputFate(before, TFileState::Of(file), run.ExportFileMade());
    printLine(FormatText(app.GetMessageText(OutputFateMessageKey(fate)), file));
}

/** The settings file must be there: without it every format reads as unknown. */
bool settingsFileFound(const TAppMod& app)
{
    if (QFileInfo(app.SettingsFile()).isFile()) {
        return true;
    }
    printLine(QStringLiteral("Die Einstellungsdatei %1 fehlt.").arg(app.SettingsFile()));
    return false;
}

/** A saved list must be a readable file; a folder or a pipe is named as what it is. */
bool listFileUsable(const TAppMod& app, const QString& list)
{
    const QFileInfo info(list);
    if (!info.exists()) {
        printLine(FormatText(app.GetMessageText(QStringLiteral("msgFileNotFound")), list));
        return false;
    }
    if (info.isDir()) {
        printLine(QStringLiteral("%1 ist ein Ordner, keine gespeicherte Exportliste.").arg(list));
        return false;
    }
    if (!info.isFile()) {
        printLine(QStringLiteral("%1 ist keine gewöhnliche Datei (z. B. eine Pipe oder ein Gerät) und kann nicht als "
                                 "Exportliste gelesen werden.")
                      .arg(list));
        return false;
    }
    return true;
}

/** The window state the export commands read from the settings. */
struct StockSettings
{
    QString imageFolder;
    bool imagesFromDb = false;
    bool forceWrite = false;
    int minPrice = 0;
    bool bruttoPrice = false;
    bool inStockOnly = false;

    explicit StockSettings(const TAppMod& app)
    {
        const TIniFile ini(app.SettingsFile());
        imageFolder = ReadKey(ini, kSettingsSection, SettingsKey::ImagePath);
        if (!imageFolder.isEmpty()) {
            imageFolder = withSeparator(imageFolder);
        }
        imagesFromDb = ReadKey(ini, kSettingsSection, SettingsKey::ImagesFromDB);
        forceWrite = ReadKey(ini, kSettingsSection, SettingsKey::ForceWrite);
        minPrice = ReadKey(ini, kSettingsSection, SettingsKey::MinPrice);
        bruttoPrice = ReadKey(ini, kSettingsSection, SettingsKey::BruttoPrice);
        inStockOnly = ReadKey(ini, kSettingsSection, SettingsKey::InStockOnly);
    }

    /** The filter of the whole-stock export: built from the settings only, never from outside text. */
    QString wholeStockFilter() const { return WholeStockFilter(minPrice, bruttoPrice, inStockOnly); }
};

/** The percentage on standard error: one line updated in place on a terminal, plain lines otherwise. */
class ProgressPrinter
{
public:
    ProgressPrinter()
        : m_terminal(isatty(fileno(stderr)) != 0)
    {
    }

    /** The percentage, with a text after it (the upload's speed and remaining time). */
    void show(int percentage, const QString& text = QString())
    {
        // Plain lines (a log file) only every tenth percent, so a nightly log stays short.
        if (!m_terminal && (percentage == m_last || percentage % 10 != 0)) {
            return;
        }
        if (m_terminal && percentage == m_last && text == m_lastText) {
            return;
        }
        m_last = percentage;
        m_lastText = text;
        QByteArray line = QStringLiteral("%1 %").arg(percentage, m_terminal ? 3 : 0).toLocal8Bit();
        if (!text.isEmpty()) {
            line += "  " + text.toLocal8Bit();
        }
        if (m_terminal) {
            // Blanks over the rest of a longer line shown before.
            const qsizetype shown = line.size();
            if (shown < m_width) {
                line += QByteArray(m_width - shown, ' ');
            }
            m_width = shown;
            std::fprintf(stderr, "\r%s", line.constData());
            m_open = true;
        } else {
            std::fprintf(stderr, "%s\n", line.constData());
        }
        std::fflush(stderr);
    }

    /** Ends the line updated in place before any other text is printed. */
    void endLine()
    {
        if (m_open) {
            std::fputc('\n', stderr);
            std::fflush(stderr);
            m_open = false;
            m_width = 0;
        }
    }

private:
    bool m_terminal;
    bool m_open = false;
    int m_last = -1;
    QString m_lastText;
    qsizetype m_width = 0;
};

/**
 * The check of an opened list on the terminal: its text as one line, and
 * Ctrl+C ends it at the next row.
 */
class ListCheckProgress : public ProgressSink
{
public:
    void SetProgress(const QString& text, bool show, int) override
    {
        if (show) {
            printLine(text);
        }
    }
    void StepProgress() override
    {
        if (g_interrupted != 0) {
            throw EAbort();
        }
    }
};

/**
 * Loads a saved export list and removes every part that is no longer
 * available, as opening a list in the desktop program does. False when the
 * check was interrupted.
 */
bool loadExportList(TDataMod& data, const TAppMod& app, const QString& file, TMemTable& list)
{
    DefineExportList(list, data.Features());
    list.Open();
    ListCheckProgress progress;
    try {
        OpenExportList(data, file, list, progress, app.GetMessageText(QStringLiteral("msgLagerCheck")));
    } catch (const EAbort&) {
        return false;
    }
    return true;
}

/**
 * One line from standard input, without its CR/LF; on a terminal the prompt
 * goes to standard error and the typed text is not echoed. False when Ctrl+C
 * interrupted the input.
 */
bool readSecretLine(const QString& prompt, QByteArray& line)
{
    const bool terminal = isatty(STDIN_FILENO) != 0;
    termios saved{};
    bool echoOff = false;
    if (terminal) {
        std::fputs(prompt.toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        if (tcgetattr(STDIN_FILENO, &saved) == 0) {
            termios quiet = saved;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            echoOff = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        }
    }
    // Ctrl+C must end the read instead of restarting it, so the echo comes back.
    struct sigaction interrupt
    {
    };
    struct sigaction previous
    {
    };
    interrupt.sa_handler = onInterrupt;
    sigemptyset(&interrupt.sa_mask);
    sigaction(SIGINT, &interrupt, &previous);
    line.clear();
    for (;;) {
        char c = 0;
        const ssize_t got = ::read(STDIN_FILENO, &c, 1);
        if (got < 0 && errno == EINTR && g_interrupted == 0) {
            continue;
        }
        if (got <= 0 || c == '\n') {
            break;
        }
        line.append(c);
    }
    sigaction(SIGINT, &previous, nullptr);
    if (echoOff) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    }
    if (terminal) {
        std::fputc('\n', stderr);
    }
    while (line.endsWith('\r') || line.endsWith('\n')) {
        line.chop(1);
    }
    return g_interrupted == 0;
}

/** --set-ftp-password / --set-proxy-password: a password from standard input, stored scrambled. */
int storePassword(const ExportCommand& command)
{
    const TAppMod app = TAppMod::ForRunningProgram();
    QString section = kSettingsSection;
    QString key = SettingsKey::ProxyPassword.Name();
    QString what = QStringLiteral("Das Passwort des FTP-Proxys");
    if (command.setFtpPassword) {
        if (!settingsFileFound(app)) {
            return ExitUsage;
        }
        if (app.GetFormatNumber(command.section) == FormatNone) {
            printLine(QStringLiteral("Unbekanntes Exportformat: %1 (siehe Abschnitt [ExportFormat] in %2).")
                          .arg(command.section, app.SettingsFile()));
            return ExitUsage;
        }
        section = command.section;
        key = FtpKeys::Password.Name();
        what = QStringLiteral("Das FTP-Passwort des Exportformats %1").arg(section);
    }
    QByteArray typed;
    const bool complete = readSecretLine(QStringLiteral("Passwort: "), typed);
    const QString password = QString::fromLocal8Bit(typed);
    typed.fill('\0');
    if (!complete) {
        printLine(QStringLiteral("Abgebrochen; das Passwort wurde nicht geändert."));
        return ExitCancelled;
    }
    if (password.isEmpty()) {
        printLine(QStringLiteral("Es wurde kein Passwort eingegeben; das Passwort wurde nicht geändert."));
        return ExitUsage;
    }
    for (const QChar c : password) {
        if (!isWin1252Char(c) || c.unicode() < 0x20) {
            printLine(QStringLiteral("Das Passwort enthält Zeichen, die die Einstellungen nicht speichern können "
                                     "(erlaubt sind die Zeichen des westeuropäischen Zeichensatzes Windows-1252); "
                                     "das Passwort wurde nicht geändert."));
            return ExitUsage;
        }
    }
    try {
        TIniFile(app.SettingsFile()).WriteString(section, key, ScramblePassword(password, app.PasswordKey()));
    } catch (const std::exception& e) {
        printLine(QString::fromUtf8(e.what()));
        return ExitExportFailed;
    }
    printLine(QStringLiteral("%1 wurde verschleiert in %2 gespeichert.").arg(what, app.SettingsFile()));
    return ExitFileMade;
}

/** Uploads the made file with the format's FTP settings; the exit code of the whole run. */
int uploadFile(const TAppMod& app, UserInteraction& ui, const ExportCommand& command, const QString& file)
{
    const QString& section = command.section;
    TftpTransfer ftp(app, ui);
    ftp.SetAcceptUnknownHostKey(command.acceptHostKey);
    ProgressPrinter progress;
    ftp.OnStatusText = [&progress](const QString& text) {
        progress.endLine();
        printLine(text);
    };
    ftp.OnProgress = [&progress](const FtpProgress& p) {
        if (p.total > 0) {
            progress.show(static_cast<int>(p.bytesSent * 100 / p.total), p.text);
        }
    };
    // Ctrl+C cancels like the panel's Cancel button: from inside the running upload.
    ftp.ProcessEvents = [&ftp] {
        if (g_interrupted != 0 && ftp.Status() != FtpCancelRequested) {
            ftp.SetStatus(FtpCancelRequested);
        }
    };
    try {
        ftp.LoadSettings(section);
        ftp.Upload(file);
    } catch (const std::exception& e) {
        progress.endLine();
        printLine(QString::fromUtf8(e.what()));
        printLine(QStringLiteral("Die Datei %1 wurde erstellt, aber nicht übertragen.").arg(file));
        return ExitUploadFailed;
    }
    progress.endLine();
    switch (ftp.Status()) {
    case FtpComplete:
        printLine(FormatText(app.GetMessageText(QStringLiteral("msgTransferComplete")), QFileInfo(file).fileName()));
        return ExitFileMade;
    case FtpCancelRequested:
        printLine(QStringLiteral("Die Übertragung der Datei %1 wurde abgebrochen.").arg(file));
        return ExitCancelled;
    default:
        printLine(QStringLiteral("Die Datei %1 wurde erstellt, aber nicht übertragen.").arg(file));
        return ExitUploadFailed;
    }
}

int runCommand(const ExportCommand& command)
{
    PrepareEmbeddedEngine();
    const TAppMod app = TAppMod::ForRunningProgram();
    if (!settingsFileFound(app)) {
        return ExitUsage;
    }
    const int formatNumber = app.GetFormatNumber(command.section);
    if (formatNumber == FormatNone) {
        printLine(QStringLiteral("Unbekanntes Exportformat: %1 (siehe Abschnitt [ExportFormat] in %2).")
                      .arg(command.section, app.SettingsFile()));
        return ExitUsage;
    }
    if (!HasFileWriter(formatNumber)) {
        printLine(QStringLiteral("Für das Exportformat %1 gibt es noch keine Exportfunktion.").arg(command.section));
        return ExitUsage;
    }
    if (!command.list.isEmpty() && !listFileUsable(app, command.list)) {
        return ExitUsage;
    }

    TerminalInteraction ui;
    TDataMod data(app, ui);
    try {
        const bool connected = data.DataModuleCreate();
        catchStopSignals();
        if (!connected) {
            printLine(
                data.FirstConnectError().isEmpty()
                    ? QStringLiteral("Die Teiledatenbank ist nicht erreichbar.")
                    : QStringLiteral("Die Teiledatenbank ist nicht erreichbar: %1").arg(data.FirstConnectError()));
            return ExitNoDatabase;
        }
    } catch (const std::exception& e) {
        printLine(QStringLiteral("Die Teiledatenbank ist nicht erreichbar: %1").arg(QString::fromUtf8(e.what())));
        return ExitNoDatabase;
    }

    const StockSettings settings(app);
    QString output =
        command.output.isEmpty()
            ? ProposedOutputFile(app.SettingsFile(), app.DataFolder(), command.section, ui, app.MessageFile())
            : command.output;
    output = QFileInfo(output).absoluteFilePath();
    if (!QDir().mkpath(QFileInfo(output).path())) {
        printLine(QStringLiteral("Der Ordner %1 kann nicht angelegt werden.").arg(QFileInfo(output).path()));
        return ExitExportFailed;
    }
    const bool zip = readFormatKey(app.SettingsFile(), command.section, FormatKeys::Zip);
    for (const QString& file : {output, zip ? TImagePacker::ZipFileName(output) : QString()}) {
        if (file.isEmpty()) {
            continue;
        }
        // A folder in the way is refused before the run; a device is written into, not replaced.
        const OutputTarget target = resolveOutputTarget(file);
        if (!target.refusal().isEmpty()) {
            printLine(target.refusal());
            return ExitExportFailed;
        }
        if (target.kind == OutputTarget::File) {
            printLine(QStringLiteral("Die vorhandene Datei %1 wird ersetzt.").arg(file));
        }
    }

    const TFileState outputBefore = TFileState::Of(output);
    TExportRun run(app, data, ui);
    ProgressPrinter progress;
    run.OnProgress = [&progress](int percentage, bool& cancel) {
        progress.show(percentage);
        if (g_interrupted != 0) {
            cancel = true;
        }
    };
    run.OnInfo = [&progress](const QString& text) {
        progress.endLine();
        printLine(text);
    };
    run.OnNote = run.OnInfo;

    TMemTable list;
    TWholeStockSource wholeStock(data);
    try {
        if (command.list.isEmpty()) {
            TWholeStockSource::Options stock;
            stock.filter = settings.wholeStockFilter();
            stock.imageFolder = settings.imageFolder;
            stock.imagesFromDb = settings.imagesFromDb;
            stock.afterConnect = catchStopSignals;
            Dataset& rows = wholeStock.Open(stock);
            run.Init(&rows,
                     wholeStock.RecordCount(),
                     settings.imageFolder,
                     true,
                     settings.imagesFromDb,
                     settings.forceWrite);
        } else {
            if (!loadExportList(data, app, command.list, list)) {
                printLine(app.GetMessageText(QStringLiteral("msgExportCancel")));
                return ExitCancelled;
            }
            run.Init(
                &list, list.RecordCount(), settings.imageFolder, false, settings.imagesFromDb, settings.forceWrite);
        }
        run.RunExport(command.section, output, false, command.mode);
    } catch (const std::exception& e) {
        progress.endLine();
        wholeStock.Close();
        printLine(QString::fromUtf8(e.what()));
        reportUnmadeFile(app, run, output, outputBefore);
        return ExitExportFailed;
    }
    if (run.Status() == ExportFinished) {
        // Parts booked in after the count would otherwise leave it short of 100.
        progress.show(100);
    }
    progress.endLine();
    wholeStock.Close();

    // Why parts are missing from the file: after every run that walked the records to their end (a
    // cancel before the first article ends as "empty" too, with only part of the records seen).
    if ((run.Status() == ExportFinished || run.Status() == ExportEmpty) && g_interrupted == 0) {
        printLine(run.Summary().Text());
        QString error;
        if (!command.report.isEmpty() && !run.Summary().SaveCsv(QFileInfo(command.report).absoluteFilePath(), &error)) {
            printLine(error);
            return ExitExportFailed;
        }
    }
    switch (run.Status()) {
    case ExportFinished:
        break;
    case ExportEmpty:
        printLine(app.GetMessageText(QStringLiteral("msgEmptyFile")));
        return ExitNothingExported;
    case ExportCancelled:
        printLine(app.GetMessageText(QStringLiteral("msgExportCancel")));
        reportUnmadeFile(app, run, output, outputBefore);
        return ExitCancelled;
    default:
        if (!run.ErrorString().isEmpty()) {
            printLine(run.ErrorString());
        }
        reportUnmadeFile(app, run, output, outputBefore);
        return ExitExportFailed;
    }
    if (command.upload) {
        // The run names the file it made: the ZIP archive when the format packs one.
        return uploadFile(app, ui, command, run.ResultFile());
    }
    return ExitFileMade;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    ExportCommand command;
    QString error;
    if (!ParseExportCommand(QCoreApplication::arguments().mid(1), command, error)) {
        printLine(error);
        printLine(QStringLiteral("Hilfe: portelo-export --help"));
        return ExitUsage;
    }
    if (command.help) {
        std::fputs(ExportHelpText().toLocal8Bit().constData(), stdout);
        return ExitFileMade;
    }
    try {
        if (command.setFtpPassword || command.setProxyPassword) {
            return storePassword(command);
        }
        catchStopSignals();
        return runCommand(command);
    } catch (const std::exception& e) {
        printLine(QString::fromUtf8(e.what()));
        return ExitExportFailed;
    }
}
