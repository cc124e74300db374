#include "transfer/ftp_transfer_dlg.h"

#include "ui_ftp_transfer_dlg.h"

#include "app/app_error.h"
#include "app/app_mod.h"
#include "app/format.h"
#include "app/format_image.h"
#include "app/help_window.h"
#include "app/user_interaction.h"
#include "export/export_session.h"
#include "options/export_folder.h"
#include "options/format_choice.h"
#include "options/setup_dlg.h"
#include "transfer/ftp_transfer.h"
#include "transfer/ftp_transfer_frame.h"
#include "transfer/transfer_files.h"
#include "transfer/upload_log.h"

#include <QAbstractItemView>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QPointer>
#include <QSignalBlocker>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QUrl>

TftpTransferDlg::TftpTransferDlg(TAppMod& app, UserInteraction& ui, QWidget* parent, SetupOpener openSetup)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::TftpTransferDlg>())
    , m_app(app)
    , m_interaction(ui)
    , m_openSetup(std::move(openSetup))
{
    m_ui->setupUi(this);
    // A dialog border with a close box, no help button of its own in the title bar.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    m_frame = new TftpTransferFrame(app, ui, this);
    m_frame->setObjectName(QStringLiteral("ftpTransferFrame"));
    m_ui->transferLayout->addWidget(m_frame);

    m_ui->btnSetup->setEnabled(static_cast<bool>(m_openSetup));

    const FormatChoice choice = ReadFormatChoice(app.SettingsFile(), true);
    m_sections = choice.sections;
    {
        const QSignalBlocker quiet(m_ui->cbExportFormat);
        m_ui->cbExportFormat->addItems(choice.captions);
        m_ui->cbExportFormat->setCurrentIndex(choice.preselected);
    }

    connect(m_frame, &TftpTransferFrame::OnStatus, this, &TftpTransferDlg::TransferStatus);
    connect(m_ui->cbExportFormat, &QComboBox::currentIndexChanged, this, &TftpTransferDlg::cbExportFormatChange);
    connect(m_ui->cbFiles, &QComboBox::currentIndexChanged, this, [this] {
        m_ui->cbFiles->setToolTip(m_ui->cbFiles->currentText());
        updateControls();
    });
    connect(m_ui->btnHelp, &QPushButton::clicked, this, &TftpTransferDlg::btnHelpClick);
    connect(m_ui->btnLog, &QPushButton::clicked, this, &TftpTransferDlg::btnLogClick);
    OpenFile = [](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    connect(m_ui->btnSetup, &QPushButton::clicked, this, &TftpTransferDlg::btnSetupClick);
    connect(m_ui->btnStart, &QPushButton::clicked, this, &TftpTransferDlg::btnStartClick);
    connect(m_ui->btnCancel, &QPushButton::clicked, this, &TftpTransferDlg::btnCancelClick);

    cbExportFormatChange(m_ui->cbExportFormat->currentIndex());
    updateControls();
    // Full paths are long: both combo and list shorten them in the middle, so folder and file name stay readable.
    m_ui->cbFiles->installEventFilter(this);
    m_ui->cbFiles->view()->setTextElideMode(Qt::ElideMiddle);

    // The design size, or what the layouts need when the system font is larger; a dialog border does not resize.
    setFixedSize(size().expandedTo(minimumSizeHint()));
}

TftpTransferDlg::~TftpTransferDlg() = default;

QString TftpTransferDlg::message(const char* key) const
{
    return m_app.GetMessageText(QLatin1String(key));
}

void TftpTransferDlg::cbExportFormatChange(int index)
{
    if (index >= 0 && index < m_sections.size()) {
        SetFormatSection(m_sections.at(index));
    }
}

void TftpTransferDlg::SetFormatSection(const QString& section)
{
    if (section == m_section) {
        return;
    }
    m_section = section;
    FillFileList();
    m_frame->LoadSettings(section);
}

void TftpTransferDlg::FillFileList()
{
    LoadFormatImage(m_ui->Image, m_app, m_section);
    m_ui->cbFiles->clear();
    m_exportFolder.clear();
    if (!m_section.isEmpty()) {
        try {
            // A missing folder is replaced by the default one, created and stored without a message.
            m_exportFolder = UsableExportFolder(m_app.SettingsFile(), m_app.DataFolder(), m_section);
        } catch (const AppError& e) {
            m_interaction.ShowErrorMessage(e.message());
        }
    }
    if (!m_exportFolder.isEmpty()) {
        const QStringList files =
            findTransferFiles(m_exportFolder, transferFileExtension(m_app.SettingsFile(), m_section));
        m_ui->cbFiles->addItems(files);
        m_ui->cbFiles->setCurrentIndex(files.isEmpty() ? -1 : 0);
    }
    updateControls();
}

void TftpTransferDlg::SettingsChanged()
{
    FillFileList();
    if (!m_section.isEmpty()) {
        m_frame->LoadSettings(m_section);
    }
}

void TftpTransferDlg::btnHelpClick()
{
    ShowHelpTopic(m_app, kHelpContext, this);
}

void TftpTransferDlg::btnLogClick()
{
    const QString path = TUploadLog(m_app.DataFolder()).FileFor(QDateTime::currentDateTime());
    if (!QFileInfo::exists(path)) {
        m_interaction.ShowInfoMessage(
            FormatText(m_app.GetMessageText(QStringLiteral("msgUploadLogMissing")), QDir::toNativeSeparators(path)));
        return;
    }
    if (!OpenFile || !OpenFile(path)) {
        m_interaction.ShowErrorMessage(
            FormatText(m_app.GetMessageText(QStringLiteral("msgUploadLogNotOpened")), QDir::toNativeSeparators(path)));
    }
}

void TftpTransferDlg::btnSetupClick()
{
    if (!m_openSetup || m_uploading || m_section.isEmpty()) {
        return;
    }
    // After Ok the files of a changed export folder and the new FTP settings count for the next upload.
    if (m_openSetup(m_app.GetFormatNumber(m_section), this)) {
        SettingsChanged();
    }
}

void TftpTransferDlg::btnStartClick()
{
    if (m_uploading || m_failedAfterLogin || m_ui->cbFiles->currentIndex() < 0) {
        return;
    }
    const QString file = m_ui->cbFiles->currentText();
    if (!QFileInfo(file).isFile()) {
        return; // deleted since the list was filled: nothing is sent
    }
    ExportSession session(m_app);
    session.BeginUpload(file);
    m_uploading = true;
    updateControls();
    const QPointer<TftpTransferDlg> alive(this);
    m_frame->Upload(file);
    if (alive == nullptr) {
        return;
    }
    m_uploading = false;
    const UploadEnd end = UploadEndOf(m_frame->Status());
    const SessionReport report = session.EndUpload(end, m_frame->ErrorString());
    if (report.kind == SessionReport::Kind::Info) {
        m_interaction.ShowInfoMessage(report.Text());
    } else if (report.kind == SessionReport::Kind::Error) {
        m_interaction.ShowErrorMessage(report.Text());
    }
    switch (end) {
    case UploadEnd::Complete:
        QDialog::done(QDialog::Accepted);
        return;
    case UploadEnd::Cancelled:
    case UploadEnd::SettingsIncomplete:
        QDialog::done(QDialog::Rejected);
        return;
    case UploadEnd::Failed:
        // Behind the login the server had taken the account; only "&Abbrechen" is left then.
        m_failedAfterLogin = m_frame->FailedAfterLogin();
        break;
    }
    updateControls();
}

void TftpTransferDlg::btnCancelClick()
{
    if (m_uploading) {
        // Before the login nothing is sent yet: the attempt is stopped without a question.
        if (m_frame->Status() == FtpTransferring
            && m_interaction.AskQuestion(message("msgCancelExport")) != DialogResult::Yes) {
            return;
        }
        if (m_uploading) {
            m_frame->SetStatus(FtpCancelRequested); // the dialog closes when the upload has returned
        }
        return;
    }
    QDialog::done(QDialog::Rejected);
}

bool TftpTransferDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_ui->cbFiles || event->type() != QEvent::Paint) {
        return QDialog::eventFilter(watched, event);
    }
    // QComboBox cuts a long current text off at the right, which hides the file name.
    QComboBox* box = m_ui->cbFiles;
    QStylePainter painter(box);
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = false;
    option.frame = true;
    option.subControls = QStyle::SC_All;
    option.currentText = box->currentText();
    option.currentIcon = box->itemIcon(box->currentIndex());
    const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
    option.currentText = box->fontMetrics().elidedText(option.currentText, Qt::ElideMiddle, field.width());
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    return true;
}

void TftpTransferDlg::reject()
{
    if (m_uploading || m_frame->Status() == FtpTransferring) {
        return;
    }
    QDialog::reject();
}

// How the upload ended is taken up when it has returned (btnStartClick).
void TftpTransferDlg::TransferStatus(int)
{
    updateControls();
}

void TftpTransferDlg::updateControls()
{
    const bool running = m_uploading || m_frame->Status() == FtpTransferring;
    const bool offered = !running && !m_failedAfterLogin;
    m_ui->btnHelp->setVisible(offered);
    m_ui->btnSetup->setVisible(offered);
    m_ui->btnStart->setVisible(offered);
    m_ui->btnStart->setEnabled(offered && m_ui->cbFiles->currentIndex() >= 0);
    // The choice cannot change under a running upload.
    m_ui->cbExportFormat->setEnabled(offered);
    m_ui->cbFiles->setEnabled(offered);
}

bool ShowFtpTransferDlg(TAppMod& app, TDataMod& data, UserInteraction& ui, QWidget* parent)
{
    TftpTransferDlg dlg(app, ui, parent, [&app, &data, &ui](int page, QWidget* owner) {
        return ShowSetupDlg(app, data, ui, page, owner);
    });
    return dlg.exec() == QDialog::Accepted;
}
