#include "export_command.h"

#include "app/app_error.h"
#include "app/app_mod.h"
#include "app/format.h"
#include "app/ini_file.h"
#include "app/messages.h"
#include "app/output_target.h"
#include "app/paths.h"
#include "app/progress_sink.h"
#include "app/settings_keys.h"
#include "command_checks.h"
#include "command_line.h"
#include "db/data_mod.h"
#include "db/fb_environment.h"
#include "export/export_run.h"
#include "export/export_session.h"
#include "export/image_packer.h"
#include "export/output_fate.h"
#include "options/export_folder.h"
#include "options/format_registry.h"
#include "options/format_table.h"
#include "platform.h"
#include "progress_printer.h"
#include "search/export_list_file.h"
#include "search/search_filter.h"
#include "search/search_tables.h"
#include "search/whole_stock_source.h"
#include "table/mem_table.h"
#include "terminal_interaction.h"
#include "upload_command.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

namespace {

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

    /** The records with the pictures' settings. */
    ExportSource source(ExportSource::Kind kind, Dataset* rows, int recordCount) const
    {
        return ExportSource{.kind = kind,
                            .dataset = rows,
                            .recordCount = recordCount,
                            .imageFolder = imageFolder,
                            .imagesFromDatabase = imagesFromDb,
                            .directWrite = forceWrite};
    }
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
        if (StopRequested()) {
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

/** Connects to the parts database; false (having said why) when it cannot be reached. */
bool connect(TDataMod& data)
{
    try {
        const bool connected = data.DataModuleCreate();
        CatchStopSignals();
        if (!connected) {
            printLine(data.FirstConnectError().isEmpty()
                          ? MessageText("msgPartsDbUnreachable")
                          : MessageText("msgPartsDbUnreachableBecause", data.FirstConnectError()));
            return false;
        }
    } catch (const std::exception& e) {
        printLine(MessageText("msgPartsDbUnreachableBecause", QString::fromUtf8(e.what())));
        return false;
    }
    return true;
}

/**
 * The export file with its folder made; a folder in the way of the file or
 * its archive is refused before the run, an existing file is said to be
 * replaced. Empty when the run cannot start.
 */
QString prepareOutput(const TAppMod& app, UserInteraction& ui, const ExportCommand& command)
{
    QString output =
        command.output.isEmpty()
            ? ProposedOutputFile(app.SettingsFile(), app.DataFolder(), command.section, ui, app.MessageFile())
            : command.output;
    output = QFileInfo(output).absoluteFilePath();
    if (!QDir().mkpath(QFileInfo(output).path())) {
        printLine(MessageText("msgFolderNotMade", QFileInfo(output).path()));
        return {};
    }
    const bool zip = readFormatKey(app.SettingsFile(), command.section, FormatKeys::Zip);
    for (const QString& file : {output, zip ? TImagePacker::ZipFileName(output) : QString()}) {
        if (file.isEmpty()) {
            continue;
        }
        // A device is written into, not replaced.
        const OutputTarget target = resolveOutputTarget(file);
        if (!target.refusal().isEmpty()) {
            printLine(target.refusal());
            return {};
        }
        if (target.kind == OutputTarget::File) {
            printLine(MessageText("msgFileReplaced", file));
        }
    }
    return output;
}

/** The exit code of an export step that did not make its file. */
int exitCodeOf(SessionOutcome outcome)
{
    switch (outcome) {
    case SessionOutcome::NothingExported:
        return ExitNothingExported;
    case SessionOutcome::ExportCancelled:
        return ExitCancelled;
    default:
        return ExitExportFailed;
    }
}

} // namespace

int RunExportCommand(const ExportCommand& command)
{
    PrepareEmbeddedEngine();
    const TAppMod app = TAppMod::ForRunningProgram();
    if (!SettingsFileFound(app) || !FormatKnown(app, command.section)) {
        return ExitUsage;
    }
    if (!HasFileWriter(app.GetFormatNumber(command.section))) {
        printLine(MessageText("msgNoExportFunction", command.section));
        return ExitUsage;
    }
    if (!command.list.isEmpty() && !ListFileUsable(command.list)) {
        return ExitUsage;
    }

    TerminalInteraction ui;
    TDataMod data(app, ui);
    if (!connect(data)) {
        return ExitNoDatabase;
    }
    const StockSettings settings(app);
    const QString output = prepareOutput(app, ui, command);
    if (output.isEmpty()) {
        return ExitExportFailed;
    }

    const TFileState outputBefore = TFileState::Of(output);
    ExportSession session(app);
    session.BeginExport(command.upload);
    TExportRun run(app, data, ui);
    ProgressPrinter progress;
    run.OnStatus = [&session](int status, const QString&) { session.RunStatus(status); };
    run.OnProgress = [&progress](int percentage, bool& cancel) {
        progress.show(percentage);
        if (StopRequested()) {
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
    QString error;
    try {
        if (command.list.isEmpty()) {
            TWholeStockSource::Options stock;
            stock.filter = settings.wholeStockFilter();
            stock.imageFolder = settings.imageFolder;
            stock.imagesFromDb = settings.imagesFromDb;
            stock.afterConnect = CatchStopSignals;
            Dataset& rows = wholeStock.Open(stock);
            run.Init(settings.source(ExportSource::Kind::WholeStock, &rows, wholeStock.RecordCount()));
        } else {
            if (!loadExportList(data, app, command.list, list)) {
                printLine(app.GetMessageText(QStringLiteral("msgExportCancel")));
                return ExitCancelled;
            }
            run.Init(settings.source(ExportSource::Kind::ExportList, &list, list.RecordCount()));
        }
        run.RunExport(command.section, output, false, command.mode);
        error = run.ErrorString();
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
        run.SetStatus(ExportFailed);
    }
    if (run.Status() == ExportFinished) {
        // Parts booked in after the count would otherwise leave it short of 100.
        progress.show(100);
    }
    progress.endLine();
    wholeStock.Close();

    // What became of the output, so nobody uploads a file believing it new; also when the run never started.
    const OutputFate fate = DecideOutputFate(outputBefore, TFileState::Of(output), run.ExportFileMade());
    const SessionReport report = session.EndExport(
        run.Status(), run.ResultFile(), error, FormatText(app.GetMessageText(OutputFateMessageKey(fate)), output));
    // Why parts are missing from the file: after every run that walked the records to their end (a
    // cancel before the first article ends as "empty" too, with only part of the records seen).
    if (report.showSummary && !StopRequested()) {
        printLine(run.Summary().Text());
        QString reportError;
        if (!command.report.isEmpty()
            && !run.Summary().SaveCsv(QFileInfo(command.report).absoluteFilePath(), &reportError)) {
            printLine(reportError);
            return ExitExportFailed;
        }
    }
    printReport(report);
    if (session.UploadDue()) {
        // The run names the file it made: the ZIP archive when the format packs one.
        return UploadMadeFile(app, ui, command, session);
    }
    return session.Succeeded() ? ExitFileMade : exitCodeOf(session.Outcome());
}
