/*
 * Uploads the export's result file over FTP and turns the session's outcome into the process exit
 * code. The session brackets the transfer with BeginUpload and EndUpload. Status texts and a
 * percentage line are printed while it runs, and Ctrl+C is checked from the transfer's own event
 * hook. An exception from loading the settings or from the upload is handed to EndUpload as its
 * error text.
 */
#include "upload_command.h"

#include "app/app_mod.h"
#include "app/messages.h"
#include "command_line.h"
#include "export/export_session.h"
#include "platform.h"
#include "progress_printer.h"
#include "terminal_interaction.h"
#include "transfer/ftp_transfer.h"

#include <exception>

int UploadMadeFile(const TAppMod& app, UserInteraction& ui, const ExportCommand& command, ExportSession& session)
{
    const QString file = session.ResultFile();
    // When the session refuses to start, no transfer is made.
    if (!session.BeginUpload(file)) {
        return ExitExportFailed;
    }
    TftpTransfer ftp(app, ui);
    ftp.SetAcceptUnknownHostKey(command.acceptHostKey);
    ProgressPrinter progress;
    ftp.OnStatusText = [&progress](const QString& text) {
        // The progress line is closed first, so the status text does not land at the end of a
        // percentage line.
        progress.endLine();
        printLine(text);
    };
    ftp.OnProgress = [&progress](const FtpProgress& p) {
        // A zero total would divide by zero. Example: 512 of 2048 bytes shows 25.
        if (p.total > 0) {
            progress.show(static_cast<int>(p.bytesSent * 100 / p.total), p.text);
        }
    };
    // Ctrl+C cancels like the panel's Cancel button: from inside the running upload.
    ftp.ProcessEvents = [&ftp] {
        // Set only once, so repeated checks during the same cancel leave the status as it is.
        if (StopRequested() && ftp.Status() != FtpCancelRequested) {
            ftp.SetStatus(FtpCancelRequested);
        }
    };
    // Stays Failed when an exception skips the status lookup.
    UploadEnd end = UploadEnd::Failed;
    QString error;
    try {
        ftp.LoadSettings(command.section);
        ftp.Upload(file);
        end = UploadEndOf(ftp.Status());
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    progress.endLine();
    const SessionReport report = session.EndUpload(end, error);
    printReport(report);
    switch (session.Outcome()) {
    case SessionOutcome::Uploaded:
        return ExitFileMade;
    case SessionOutcome::UploadCancelled:
        printLine(MessageText("msgUploadCancelled", file));
        return ExitCancelled;
    default:
        // Only the summary's first line is printed, keeping the failure to one log line.
        printLine(report.summaryLine.section(QLatin1Char('\n'), 0, 0));
        return ExitUploadFailed;
    }
}
