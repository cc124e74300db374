#include "export/file_create_frame.h"

#include "ui_file_create_frame.h"

#include "app/app_error.h"
#include "app/app_mod.h"

#include <exception>
TFileCreateFrame::TFileCreateFrame(const TAppMod& app, TDataMod& data, UserInteraction& ui, QWidget* parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::TFileCreateFrame>())
    , m_app(app)
    , m_run(app, data, ui)
{
    m_ui->setupUi(this);
    m_ui->lblNote->hide();

    m_run.OnStatus = [this](int status, const QString& resultFile) {
        // A failure is told when the run has ended and its cause is known.
        if (status == ExportFailed && m_running) {
            m_failurePending = true;
            return;
        }
        if (status == ExportFinished) {
            // Parts booked in after the count would otherwise leave the bar short of 100.
            m_ui->cxProgressBar->setValue(m_ui->cxProgressBar->maximum());
        }
        showOutcome(status);
        emit OnStatus(status, resultFile);
    };
    m_run.OnProgress = [this](int percentage, bool&) { showProgress(percentage); };
    m_run.OnInfo = [this](const QString& text) { showInfo(text); };
    m_run.OnNote = [this](const QString& text) { showNote(text); };
    m_run.OnWaiting = [this] { letEventsThrough(); };
}

TFileCreateFrame::~TFileCreateFrame() = default;

void TFileCreateFrame::Init(const ExportSource& source)
{
    m_run.Init(source);
}

void TFileCreateFrame::Done()
{
    m_run.Release();
}

void TFileCreateFrame::RunExport(const QString& section, const QString& fileName, bool silent, int transactionType)
{
    // A second Start, delivered while the first run lets events through, must not start it twice.
    if (m_running) {
        return;
    }
    m_running = true;
    m_failurePending = false;
    m_cancelShown = false;
    m_errorString.clear();
    m_notes.clear();
    m_ui->lblNote->clear();
    m_ui->lblNote->hide();
    m_ui->cxProgressBar->setValue(0);
    m_events.Reset();
    try {
        m_run.RunExport(section, fileName, silent, transactionType);
        m_errorString = m_run.ErrorString();
    } catch (const AppError& e) {
        m_errorString = e.message();
    } catch (const std::exception& e) {
        m_errorString = QString::fromUtf8(e.what());
    }
    m_running = false;
    if (m_failurePending) {
        m_failurePending = false;
        showOutcome(ExportFailed);
        emit OnStatus(ExportFailed, m_run.ResultFile());
    } else if (!m_errorString.isEmpty()) {
        // An error before the run set any status (settings, mapping file): the owner must not wait for it.
        SetStatus(ExportFailed);
    }
}

void TFileCreateFrame::SetStatus(int status)
{
    m_run.SetStatus(status);
}

void TFileCreateFrame::showInfo(const QString& text)
{
    m_ui->lblInfo->setText(text);
    letEventsThrough();
}

// The caption of the last step ("Dateien werden gepackt...") would stay at
// 100 % and read as if the run were still busy: an ended run says how it ended.
void TFileCreateFrame::showOutcome(int status)
{
    const char* key = nullptr;
    switch (status) {
    case ExportFinished:
        key = "lblExportFinished";
        break;
    case ExportEmpty:
        key = "lblExportEmpty";
        break;
    case ExportCancelled:
        key = "lblExportCancelled";
        break;
    case ExportFailed:
        key = "lblExportFailed";
        break;
    default:
        return;
    }
    // A cancelled run stays cancelled in its caption, whatever the writer reports on its way out.
    if (m_cancelShown && status != ExportCancelled) {
        return;
    }
    m_cancelShown = status == ExportCancelled;
    m_ui->lblInfo->setText(m_app.GetMessageText(QLatin1String(key)));
}

void TFileCreateFrame::showNote(const QString& text)
{
    m_notes.append(text);
    m_ui->lblNote->setText(text);
    m_ui->lblNote->show();
}

void TFileCreateFrame::showProgress(int percentage)
{
    m_ui->cxProgressBar->setValue(percentage);
    letEventsThrough();
}

// Events are let through only while the status is "running": that is the
// state in which the owner refuses to close and reads a Cancel click as a
// request to stop. Before it, a click would find no run to stop and could
// close the dialog under the starting run.
void TFileCreateFrame::letEventsThrough()
{
    if (Status() != ExportRunning) {
        return;
    }
    m_events.Pump();
}
