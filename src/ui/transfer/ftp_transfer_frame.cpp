#include "transfer/ftp_transfer_frame.h"

#include "ui_ftp_transfer_frame.h"

#include "app/app_error.h"
#include "app/app_mod.h"
#include "app/format.h"
#include "app/user_interaction.h"


#include <algorithm>
#include <exception>
#include <limits>

namespace {

// Pending events are let through at most this often while an upload runs.

} // namespace

TftpTransferFrame::TftpTransferFrame(const TAppMod& app, UserInteraction& ui, QWidget* parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::TftpTransferFrame>())
    , m_app(app)
    , m_interaction(ui)
    , m_engine(app, ui)
{
    m_ui->setupUi(this);
    m_uploadCaption = m_ui->lblInfo->text();
    clearBar();

    m_engine.OnStatus = [this](TftpTransfer&, int status) { emit OnStatus(status); };
    m_engine.OnMessage = [this](const QString& line) { addLine(line); };
    m_engine.OnStatusText = [this](const QString& text) { showStatusLine(text); };
    m_engine.OnProgress = [this](const FtpProgress& progress) { showProgress(progress); };
    m_engine.ProcessEvents = [this] { letEventsThrough(); };
}

TftpTransferFrame::~TftpTransferFrame() = default;

void TftpTransferFrame::LoadSettings(const QString& section)
{
    m_engine.LoadSettings(section);
}

void TftpTransferFrame::Upload(const QString& file)
{
    if (m_uploading) {
        return;
    }
    m_uploading = true;
    m_ui->lblInfo->setText(m_uploadCaption);
    m_errorString.clear();
    m_failedAfterLogin = false;
    m_events.Reset();
    tryUpload(file);
    if (m_engine.Fault() == FtpFault::HostKeyUnknown) {
        // The list shows the refusal already (the engine's status text); the message follows only on no.
        if (acceptRefusedHostKey()) {
            m_errorString.clear();
            m_events.Reset();
            tryUpload(file);
        }
    }
    m_uploading = false;
    if (!m_errorString.isEmpty()) {
        // The engine leaves status 1 after a failure behind the login, the status it had before one in front of it.
        m_failedAfterLogin = Status() == FtpTransferring;
        addLine(m_errorString);
        showStatusLine(m_errorString);
        SetStatus(FtpTransferFailed);
    }
    showOutcome();
}

// "Datei wird hochgeladen..." over an empty bar would read as still busy once the upload has ended.
void TftpTransferFrame::showOutcome()
{
    const char* key = "lblTransferFailed";
    switch (Status()) {
    case FtpComplete:
        key = "lblTransferComplete";
        m_scale = 0;
        m_ui->ProgressBar->setRange(0, 1);
        m_ui->ProgressBar->setValue(1);
        break;
    case FtpCancelRequested:
        key = "lblTransferCancelled";
        break;
    default:
        break;
    }
    m_ui->lblInfo->setText(m_app.GetMessageText(QLatin1String(key)));
}

void TftpTransferFrame::tryUpload(const QString& file)
{
    try {
        m_engine.Upload(file);
    } catch (const AppError& e) {
        m_errorString = e.message();
    } catch (const std::exception& e) {
        m_errorString = QString::fromUtf8(e.what());
    }
}

bool TftpTransferFrame::acceptRefusedHostKey()
{
    try {
        const QString question =
            FormatText(m_app.GetMessageText(QStringLiteral("msgSftpAcceptHostKey")), m_engine.RefusedHostKeyText());
        if (m_interaction.AskQuestion(question) != DialogResult::Yes) {
            return false;
        }
        m_engine.AcceptRefusedHostKey();
    } catch (const AppError& e) {
        m_errorString = e.message();
        return false;
    }
    return true;
}

void TftpTransferFrame::SetStatus(int status)
{
    m_engine.SetStatus(status);
}

void TftpTransferFrame::addLine(const QString& line)
{
    m_ui->DebugListBox->addItem(line);
    m_ui->DebugListBox->setCurrentRow(m_ui->DebugListBox->count() - 1);
}

void TftpTransferFrame::showProgress(const FtpProgress& progress)
{
    if (!progress.text.isEmpty()) {
        showStatusLine(progress.text);
    }
    if (progress.total <= 0) {
        // Unknown size, or the transfer ended.
        clearBar();
    } else {
        int scale = 0;
        while ((progress.total >> scale) > std::numeric_limits<int>::max()) {
            ++scale;
        }
        const int maximum = static_cast<int>(progress.total >> scale);
        if (scale != m_scale || m_ui->ProgressBar->maximum() != maximum) {
            m_scale = scale;
            m_ui->ProgressBar->setRange(0, maximum);
        }
        m_ui->ProgressBar->setValue(static_cast<int>(std::min(progress.bytesSent, progress.total) >> scale));
    }
}

// The line has a fixed width; a longer text (an error) is read in full in its tool tip.
void TftpTransferFrame::showStatusLine(const QString& text)
{
    m_ui->lblStatus->setText(text);
    m_ui->lblStatus->setToolTip(text);
}

// An empty bar; Qt would animate a range of 0 to 0 as "busy".
void TftpTransferFrame::clearBar()
{
    m_scale = 0;
    m_ui->ProgressBar->setRange(0, 1);
    m_ui->ProgressBar->setValue(0);
}

void TftpTransferFrame::letEventsThrough()
{
    m_events.Pump();
}
