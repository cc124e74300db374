/*
 * Decides, for one export and the upload after it, how each step ended and what the user is told.
 * A caller runs BeginExport, feeds RunStatus while the run reports, then calls EndExport. When an
 * upload was asked for, UploadDue turns true and the caller runs BeginUpload and EndUpload; a lone
 * upload can also start on a fresh session. end() sets the outcome and the Ended step, after which
 * neither begin call succeeds. Each End call returns a SessionReport, and an empty one when its
 * step is not under way.
 */
#include "export/export_session.h"

#include "app/app_error.h"
#include "app/app_mod.h"
#include "app/format.h"
#include "export/export_run.h"
#include "transfer/ftp_transfer.h"

#include <QFileInfo>

// Any status other than the three named ones, unknown values included, counts as a failure.
UploadEnd UploadEndOf(int ftpStatus)
{
    switch (ftpStatus) {
    case FtpComplete:
        return UploadEnd::Complete;
    case FtpCancelRequested:
        return UploadEnd::Cancelled;
    case FtpSettingsIncomplete:
        return UploadEnd::SettingsIncomplete;
    default:
        return UploadEnd::Failed;
    }
}

// The headline comes first, then the paragraphs in order, with empty ones dropped: headline "A"
// with paragraphs {"", "B"} gives "A\n\nB", and nothing at all gives an empty string.
QString SessionReport::Text() const
{
    QStringList given;
    for (const QString& paragraph : QStringList{headline} + paragraphs) {
        if (!paragraph.isEmpty()) {
            given << paragraph;
        }
    }
    return given.join(QStringLiteral("\n\n"));
}

ExportSession::ExportSession(const TAppMod& app)
    : m_app(app)
{
}

QString ExportSession::message(const char* key) const
{
    return m_app.GetMessageText(QLatin1String(key));
}

// A broken message text is named rather than hiding how the step ended.
QString ExportSession::formatted(const char* key, const QString& value) const
{
    // On an AppError, the error's own message stands in the report in place of the formatted text.
    try {
        return FormatText(message(key), value);
    } catch (const AppError& e) {
        return e.message();
    }
}

// Clearing m_uploadDue makes UploadDue false from here on, so every ending shuts off a pending
// upload.
void ExportSession::end(SessionOutcome outcome)
{
    m_outcome = outcome;
    m_step = SessionStep::Ended;
    m_uploadDue = false;
}

bool ExportSession::BeginExport(bool uploadAfterwards)
{
    // Only a fresh session may export. An ended session refuses, and so does one whose finished
    // export still waits for its upload.
    if (m_step != SessionStep::Idle || m_uploadDue || m_outcome != SessionOutcome::None) {
        return false;
    }
    m_step = SessionStep::Exporting;
    m_runEnding = 0;
    m_uploadAfterwards = uploadAfterwards;
    m_uploadDue = false;
    m_resultFile.clear();
    return true;
}

void ExportSession::RunStatus(int exportStatus)
{
    // Statuses outside the export step and those that do not end the run are ignored.
    if (m_step != SessionStep::Exporting || exportStatus == ExportNotStarted || exportStatus == ExportRunning) {
        return;
    }
    // A cancel stays a cancel, whatever the writer reports on its way out.
    if (m_runEnding != ExportCancelled) {
        // Any later ending status replaces the one before it, so a failure reported after a finish
        // wins; only a recorded cancel is kept.
        m_runEnding = exportStatus;
    }
}

SessionReport
ExportSession::EndExport(int finalStatus, const QString& resultFile, const QString& errorText, const QString& fateText)
{
    SessionReport report;
    if (m_step != SessionStep::Exporting) {
        return report;
    }
    // The final status goes through the same rule. An earlier cancel still wins, and a running or
    // not-started final status leaves any earlier ending in place; with none at all the run falls
    // to the failure branch.
    RunStatus(finalStatus);
    switch (m_runEnding) {
    case ExportFinished:
        m_resultFile = resultFile;
        report.showSummary = true;
        // With an upload to follow, the session returns to Idle with m_uploadDue set, which is
        // what UploadDue tests; the outcome stays None.
        if (m_uploadAfterwards) {
            m_step = SessionStep::Idle;
            m_uploadDue = true;
        } else {
            end(SessionOutcome::FileMade);
        }
        break;
    case ExportEmpty:
        end(SessionOutcome::NothingExported);
        report.kind = SessionReport::Kind::Info;
        report.headline = message("msgEmptyFile");
        report.showSummary = true;
        break;
    case ExportCancelled:
        end(SessionOutcome::ExportCancelled);
        // What became of the file: nobody should upload an older file believing it new.
        report.kind = SessionReport::Kind::Info;
        report.headline = message("msgExportCancel");
        report.paragraphs = {fateText};
        report.closes = true;
        break;
    default:
        // Failed, or the run ended without saying how: never reported as made.
        end(SessionOutcome::ExportFailed);
        report.kind = SessionReport::Kind::Error;
        report.headline = message("msgExportError");
        report.paragraphs = {errorText, fateText};
        report.closes = true;
        break;
    }
    // QString treats null and empty as equal, so this drops every empty paragraph, such as an
    // empty errorText or fateText.
    report.paragraphs.removeAll(QString());
    return report;
}

bool ExportSession::BeginUpload(const QString& file)
{
    // An upload follows the export step that made its file, or stands alone (the FTP dialog).
    const bool alone = m_step == SessionStep::Idle && m_outcome == SessionOutcome::None && !m_uploadDue;
    // A session that is waiting for its upload, or is still fresh, accepts; any other state
    // refuses.
    if (!UploadDue() && !alone) {
        return false;
    }
    // The given file replaces the export's result, so ResultFile names what was uploaded.
    m_resultFile = file;
    m_uploadDue = false;
    m_step = SessionStep::Uploading;
    return true;
}

SessionReport ExportSession::EndUpload(UploadEnd uploadEnd, const QString& errorText)
{
    SessionReport report;
    if (m_step != SessionStep::Uploading) {
        return report;
    }
    // Built before the switch because two of the endings use it.
    const QString uploadFailed = formatted("msgUploadFailed", m_resultFile);
    switch (uploadEnd) {
    case UploadEnd::Complete:
        end(SessionOutcome::Uploaded);
        report.kind = SessionReport::Kind::Info;
        // Only the file name, without its folder, goes into the message.
        report.headline = formatted("msgTransferComplete", QFileInfo(m_resultFile).fileName());
        break;
    case UploadEnd::Cancelled:
        end(SessionOutcome::UploadCancelled);
        // No text at all: the user stopped the upload, and only the window closes.
        report.closes = true;
        break;
    case UploadEnd::SettingsIncomplete:
        // The engine has said what is missing; the file stays made.
        end(SessionOutcome::UploadFailed);
        report.summaryLine = uploadFailed;
        break;
    case UploadEnd::Failed:
        end(SessionOutcome::UploadFailed);
        // With no reason from the engine there is no message, only the summary line.
        report.kind = errorText.isEmpty() ? SessionReport::Kind::None : SessionReport::Kind::Error;
        report.paragraphs = {errorText};
        // The failure stays in the window after the message has gone.
        report.summaryLine = errorText.isEmpty() ? uploadFailed : uploadFailed + QLatin1Char('\n') + errorText;
        break;
    }
    report.paragraphs.removeAll(QString());
    return report;
}
