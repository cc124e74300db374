/*
 * A dialog that runs one export and, where the format asks for it, one upload. FormCreate connects
 * the controls and loads the format list. Picking a format reads that format's settings through
 * LoadFormatSettings. Start and Preview call runExport, which runs the file panel to its end on
 * the UI thread and hands the outcome to m_session. present then acts on the session's report: it
 * uploads through startTransfer (which presents again), shows the summary and grows the dialog
 * through fitToContents, switches to the ended state through finish, or closes. Every close passes
 * through done, which stores the placement, while Working refuses to close during a run.
 */
#include "export/export_dlg.h"

#include "ui_export_dlg.h"

#include "app/app_error.h"
#include "app/app_mod.h"
#include "app/confirm_keys.h"
#include "app/format.h"
#include "app/format_image.h"
#include "app/help_window.h"
#include "app/ini_file.h"
#include "app/layout_sections.h"
#include "app/user_interaction.h"
#include "app/window_geometry.h"
#include "export/export_run.h"
#include "export/file_create_frame.h"
#include "options/export_folder.h"
#include "options/format_choice.h"
#include "options/format_registry.h"
#include "options/format_table.h"
#include "options/ftp_settings.h"
#include "options/setup_dlg.h"
#include "table/dataset.h"
#include "transfer/ftp_transfer_frame.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>
#include <exception>

namespace {

const QString kPlacementSection = LayoutSection::ExportDlg;

// Texts one after the other with an empty line between them; empty ones are left out.
QString joinParagraphs(const QStringList& texts, const QString& separator = QStringLiteral("\n\n"))
{
    QStringList given;
    for (const QString& text : texts) {
        if (!text.isEmpty()) {
            given << text;
        }
    }
    // Example: {"Exported 10", "", "Upload failed"} gives "Exported 10\n\nUpload failed", so an
    // empty summary text adds no leading blank lines.
    return given.join(separator);
}

// The folder part of a typed file name, up to and including its last separator.
QString folderPart(const QString& fileName)
{
    // Example: "/data/out/x.csv" has its last '/' at 9 and gives "/data/out/". A name without '/'
    // gives lastIndexOf -1, so left(0) returns "" and updateStart keeps Start disabled.
    return fileName.left(fileName.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

TExportDlg::TExportDlg(const TAppMod& app, TDataMod& data, UserInteraction& ui, QWidget* parent)
    : QDialog(parent)
    , m_form(std::make_unique<Ui::TExportDlg>())
    , m_app(app)
    , m_data(data)
    , m_ui(ui)
    , m_session(app)
{
    m_form->setupUi(this);
    // Both panels share frameHost's layout; FormCreate hides the transfer panel, and ShowPage
    // later switches between them.
    m_fileFrame = new TFileCreateFrame(app, data, ui, m_form->frameHost);
    m_fileFrame->setObjectName(QStringLiteral("FileCreateFrame"));
    m_ftpFrame = new TftpTransferFrame(app, ui, m_form->frameHost);
    m_ftpFrame->setObjectName(QStringLiteral("ftpTransferFrame"));
    m_form->frameHostLayout->addWidget(m_fileFrame);
    m_form->frameHostLayout->addWidget(m_ftpFrame);
    FormCreate();
}

TExportDlg::~TExportDlg() = default;

void TExportDlg::FormCreate()
{
    // The mode box stays hidden at index 0, but runExport still passes that index on as the run's
    // transaction type.
    m_form->cbMode->setCurrentIndex(0);
    m_form->lblMode->hide();
    m_form->cbMode->hide();
    m_form->btnPreview->hide();
    m_form->grpSummary->hide();
    m_ftpFrame->hide();

    connect(m_fileFrame, &TFileCreateFrame::OnStatus, this, &TExportDlg::FileCreateStatus);
    connect(m_ftpFrame, &TftpTransferFrame::OnStatus, this, &TExportDlg::TransferStatus);
    connect(m_form->btnStart, &QPushButton::clicked, this, &TExportDlg::btnStartClick);
    connect(m_form->btnCancel, &QPushButton::clicked, this, &TExportDlg::btnCancelClick);
    connect(m_form->btnPreview, &QPushButton::clicked, this, &TExportDlg::btnPreviewClick);
    connect(m_form->btnHelp, &QPushButton::clicked, this, &TExportDlg::btnHelpClick);
    connect(m_form->btnSetup, &QPushButton::clicked, this, &TExportDlg::btnSetupClick);
    connect(m_form->btnBrowse, &QToolButton::clicked, this, &TExportDlg::edtFileNamePropertiesButtonClick);
    connect(m_form->btnSaveReport, &QPushButton::clicked, this, &TExportDlg::btnSaveReportClick);
    connect(m_form->edtFileName, &QLineEdit::textChanged, this, &TExportDlg::updateStart);

    const FormatChoice choice = ReadFormatChoice(m_app.SettingsFile(), false);
    m_sections = choice.sections;
    m_form->cbExportFormat->addItems(choice.captions);
    // The index is cleared before the connection and set after it, so selecting the preselected
    // format fires the slot and loads its settings. A preselected -1 loads nothing and leaves no
    // current section, so Start, Preview and Setup do nothing.
    m_form->cbExportFormat->setCurrentIndex(-1);
    connect(m_form->cbExportFormat, &QComboBox::currentIndexChanged, this, &TExportDlg::cbExportFormatPropertiesChange);
    m_form->cbExportFormat->setCurrentIndex(choice.preselected);
    updateStart();
    // The placement is applied last, because ApplyWindowPlacement asks for the layout's minimum
    // size, which depends on the content that is now in place.
    restorePlacement();
}

QString TExportDlg::message(const char* key) const
{
    return m_app.GetMessageText(QLatin1String(key));
}

void TExportDlg::cbExportFormatPropertiesChange(int index)
{
    // The combo reports -1 when it has no selection.
    if (index < 0 || index >= m_sections.size()) {
        return;
    }
    try {
        SelectFormat(m_sections[index]);
    } catch (const AppError& e) {
        m_ui.ShowErrorMessage(e.message());
    }
}

void TExportDlg::SelectFormat(const QString& section)
{
    // Picking the current format again keeps the file name the user typed, because
    // LoadFormatSettings overwrites the file name edit.
    if (section != m_currentSection) {
        LoadFormatSettings(section);
    }
}

void TExportDlg::LoadFormatSettings(const QString& section)
{
    const QString settings = m_app.SettingsFile();
    m_defaultExt = readFormatKey(settings, section, FormatKeys::DefaultExt);
    m_fileFilter = readFormatKey(settings, section, FormatKeys::FileFilter);
    m_supportFolder = FormatSupportFolder(m_app.SysFolder(), section);
    // The current section changes first: a settings file that cannot take the
    // default folder must not leave the dialog on the format chosen before.
    m_currentSection = section;
    m_exportPath = UsableExportFolder(settings, m_app.DataFolder(), section);
    // Setting the text fires textChanged, which calls updateStart, so Start follows the proposed
    // name at once.
    m_form->edtFileName->setText(
        QStringLiteral("%1%2.%3").arg(m_exportPath, QStringLiteral("unbenannt"), m_defaultExt));
    // An upload follows only when the format's transfer key is set and its FTP settings also ask
    // to start on their own.
    m_transferAfterwards = readFormatKey(settings, section, FormatKeys::Transfer)
                           && LoadFtpSettings(TIniFile(settings), section, m_app.PasswordKey()).autoStart;
    m_previewOffered = FormatTraitsOf(m_app.GetFormatNumber(section)).offersPreview
                       && QFileInfo(findSupportFile(m_supportFolder, QStringLiteral("vorlage.html"))).isFile();
    // Preview stays hidden while Start is hidden (the transfer panel or the ended state), even
    // after the settings are read again.
    m_form->btnPreview->setVisible(m_previewOffered && m_form->btnStart->isVisible());
    LoadFormatImage(m_form->Image, m_app, section);
}

void TExportDlg::ShowPage(int page)
{
    setCommandButtonsVisible(page != 1);
    // The upload sends the file just made: format and name are settled then.
    setChoiceEnabled(page != 1);
    m_fileFrame->setVisible(page == 0);
    m_ftpFrame->setVisible(page == 1);
}

void TExportDlg::setCommandButtonsVisible(bool visible)
{
    m_form->btnHelp->setVisible(visible);
    m_form->btnSetup->setVisible(visible);
    m_form->btnStart->setVisible(visible);
    m_form->btnPreview->setVisible(visible && m_previewOffered);
}

void TExportDlg::setChoiceEnabled(bool enabled)
{
    m_form->cbExportFormat->setEnabled(enabled);
    m_form->edtFileName->setEnabled(enabled);
    m_form->btnBrowse->setEnabled(enabled);
}

bool TExportDlg::Working() const
{
    // Any one of the three counts: the session's step, a running export, or an upload in progress.
    return m_session.Working() || m_fileFrame->Status() == ExportRunning || m_ftpFrame->Status() == FtpTransferring;
}

void TExportDlg::updateStart()
{
    const QString text = m_form->edtFileName->text().trimmed();
    const QString folder = folderPart(text);
    // Example: "/tmp/a.csv" gives folder "/tmp/", length 10 > 5, and Start is enabled if /tmp is a
    // directory. "/tmp/" alone has equal lengths and stays disabled.
    m_form->btnStart->setEnabled(!folder.isEmpty() && text.size() > folder.size() && QFileInfo(folder).isDir());
}

// The folder may have been made or removed while another window was active.
void TExportDlg::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        updateStart();
    }
    QDialog::changeEvent(event);
}

void TExportDlg::btnStartClick()
{
    // Checked again at the moment of the click: the folder may have gone since the last check, and
    // the click may come while Start still looks enabled.
    updateStart();
    if (Working() || m_session.Ended() || !m_form->btnStart->isEnabled() || m_currentSection.isEmpty()) {
        return;
    }
    const QString file = m_form->edtFileName->text().trimmed();
    // Without the confirmation setting, an existing file is overwritten without a question.
    if (QFileInfo::exists(file) && m_app.ConfirmEnabled(ConfirmKey::OverWriteExportFile)
        && m_ui.AskQuestion(FormatText(message("msgFileOwerWrite"), file)) != DialogResult::Yes) {
        return;
    }
    runExport(file, m_transferAfterwards);
}

void TExportDlg::btnPreviewClick()
{
    if (Working() || m_session.Ended() || m_currentSection.isEmpty()) {
        return;
    }
    // The preview always writes "temp.csv" into the folder of the typed name and never uploads.
    runExport(folderPart(m_form->edtFileName->text().trimmed()) + QStringLiteral("temp.csv"), false);
}

void TExportDlg::runExport(const QString& fileName, bool uploadAfterwards)
{
    // Checked before BeginExport, so a format without a writer leaves the session untouched.
    if (!HasFileWriter(m_app.GetFormatNumber(m_currentSection))) {
        m_ui.ShowErrorMessage(FormatText(message("msgNoExportFunction"), m_form->cbExportFormat->currentText()));
        return;
    }
    if (!m_session.BeginExport(uploadAfterwards)) {
        return;
    }
    // The success message is left out when an upload follows.
    m_fileFrame->RunExport(m_currentSection, fileName, uploadAfterwards, m_form->cbMode->currentIndex());
    // RunExport has returned by now, so the status, file, error and output text read here are
    // those of the ended run.
    present(m_session.EndExport(m_fileFrame->Status(),
                                m_fileFrame->ResultFile(),
                                m_fileFrame->ErrorString(),
                                m_fileFrame->Run().OutputFateText()));
}

// Statuses that end a run are taken up by the session when the run has returned.
void TExportDlg::FileCreateStatus(int status, const QString&)
{
    const bool running = status == ExportRunning;
    setCommandButtonsVisible(!running);
    setChoiceEnabled(!running);
    if (running) {
        m_form->btnCancel->setFocus();
        return;
    }
    // Only end statuses reach the session here; a running status only hides the commands and
    // disables the choice.
    m_session.RunStatus(status);
}

void TExportDlg::present(const SessionReport& report)
{
    // Reports of any other kind show no message box but may still show the summary or go on.
    if (report.kind == SessionReport::Kind::Info) {
        m_ui.ShowInfoMessage(report.Text());
    } else if (report.kind == SessionReport::Kind::Error) {
        m_ui.ShowErrorMessage(report.Text());
    }
    if (report.showSummary) {
        showSummary();
    }
    if (!report.summaryLine.isEmpty()) {
        addSummaryLine(report.summaryLine);
    }
    // Closing takes precedence over an upload that is due; startTransfer calls present again with
    // the upload's report, which then finishes or closes.
    if (report.closes) {
        done(Rejected);
    } else if (m_session.UploadDue()) {
        startTransfer();
    } else if (m_session.Ended()) {
        finish();
    }
}

void TExportDlg::startTransfer()
{
    ShowPage(1);
    // The upload panel is taller than the file panel: the summary keeps its room.
    fitToContents();
    m_ftpFrame->LoadSettings(m_currentSection);
    const QString file = m_fileFrame->ResultFile();
    if (!m_session.BeginUpload(file)) {
        return;
    }
    m_ftpFrame->Upload(file);
    // UploadEndOf turns the transfer panel's final status into the session's upload outcome.
    present(m_session.EndUpload(UploadEndOf(m_ftpFrame->Status()), m_ftpFrame->ErrorString()));
}

void TExportDlg::TransferStatus(int status)
{
    // The outcome is taken up when Upload has returned (startTransfer).
    if (status == FtpTransferring) {
        m_form->btnCancel->setFocus();
    }
}

void TExportDlg::showSummary()
{
    const TExportSummary& summary = m_fileFrame->Run().Summary();
    m_form->lblSummary->setText(summary.Text());
    m_form->btnSaveReport->setEnabled(!summary.skipped.isEmpty());
    m_form->grpSummary->show();
    fitToContents();
}

void TExportDlg::addSummaryLine(const QString& text)
{
    m_form->lblSummary->setText(joinParagraphs({m_form->lblSummary->text(), text}));
    m_form->grpSummary->show();
    fitToContents();
}

// The summary must be read without resizing: the dialog grows until every
// line of it shows, unbroken where the screen is wide enough, as far as the
// screen allows; only what is left beyond that scrolls.
void TExportDlg::fitToContents()
{
    QScrollArea* scroll = m_form->summaryScroll;
    QLabel* text = m_form->lblSummary;
    // Without a screen, the rectangle is invalid: the width is not grown, and the height is capped
    // only by the summary itself.
    const QRect area = screen() != nullptr ? screen()->availableGeometry() : QRect();
    // Window frame and title bar, as far as the system has told them yet.
    const QSize frame = frameGeometry().size() - size();
    // Taken only on the first fit, so a second fit (the upload's failure line) still keeps the
    // size from before any growth.
    if (!m_sizeBeforeFit) {
        m_sizeBeforeFit = size();
    }
    // Cleared first so that the previous fit's minimum does not stop the layout from measuring
    // afresh.
    scroll->setMinimumHeight(0);
    relayout();

    if (area.isValid()) {
        int widest = 0;
        for (const QString& line : text->text().split(QLatin1Char('\n'))) {
            widest = std::max(widest, text->fontMetrics().horizontalAdvance(line));
        }
        // Everything beside the text (margins, frames, group box) plus room for a vertical scroll
        // bar, so the widest line does not wrap once the bar appears.
        const int around = width() - scroll->viewport()->width() + scroll->verticalScrollBar()->sizeHint().width();
        // Very long lines (an upload error) wrap rather than spread over the whole screen.
        const int wanted = std::min(widest + around, area.width() * 2 / 3 - frame.width());
        if (wanted > width()) {
            resize(wanted, height());
            relayout();
        }
    }

    const int lines = text->fontMetrics().lineSpacing();
    int wanted = text->heightForWidth(scroll->viewport()->width()) + 2 * scroll->frameWidth();
    if (area.isValid()) {
        const int others = layout()->totalMinimumSize().height() - scroll->minimumSizeHint().height();
        // Example: line spacing 16, screen height 1040, frame 30, other rows 600 gives min(wanted,
        // max(48, 410)), so the scroll area is at most 410 high and never below three lines.
        wanted = std::min(wanted, std::max(3 * lines, area.height() - frame.height() - others));
    }
    scroll->setMinimumHeight(wanted);
    relayout();
    // The larger of the layout's minimum and the current height plus what the scroll area still
    // lacks.
    const int needed = std::max(layout()->totalMinimumSize().height(), height() + wanted - scroll->height());
    if (height() < needed) {
        resize(width(), needed);
        relayout();
    }
    // Word-wrapped labels (the head text) take more than their minimum at this width.
    const bool squeezed =
        scroll->height() < wanted || m_form->grpSummary->height() < m_form->grpSummary->minimumSizeHint().height();
    if (squeezed && layout()->hasHeightForWidth()) {
        const int fitting = layout()->totalHeightForWidth(width());
        // The height-for-width total also counts wrapped labels at this width, capped by the
        // screen when one is known.
        resize(width(), area.isValid() ? std::min(fitting, area.height() - frame.height()) : fitting);
        relayout();
    }
}

// The nested layouts would learn of a new minimum only through posted
// requests, after the geometry was handed out: everything is laid out afresh now.
void TExportDlg::relayout()
{
    // Innermost first: the scroll area, then the group box, then the dialog's own layout, which
    // activate sets in place at once.
    m_form->summaryScroll->updateGeometry();
    m_form->grpSummary->layout()->invalidate();
    m_form->grpSummary->updateGeometry();
    layout()->invalidate();
    layout()->activate();
}

void TExportDlg::finish()
{
    setCommandButtonsVisible(false);
    // setCommandButtonsVisible hid Help as well; it is the only command shown again.
    m_form->btnHelp->show();
    setChoiceEnabled(false);
    m_form->btnCancel->setText(message("lblCloseButton"));
    m_form->btnCancel->setDefault(true);
    m_form->btnCancel->setFocus();
}

int TExportDlg::finalResult() const
{
    return m_session.Succeeded() ? Accepted : Rejected;
}

void TExportDlg::btnCancelClick()
{
    if (m_session.Step() == SessionStep::Exporting && m_fileFrame->Status() == ExportRunning) {
        if (m_ui.AskQuestion(message("msgCancelExport")) == DialogResult::Yes
            && m_fileFrame->Status() == ExportRunning) {
            m_fileFrame->SetStatus(ExportCancelled);
        }
        return;
    }
    // Also while the upload is still connecting: the engine stops that too.
    if (m_session.Step() == SessionStep::Uploading && m_ftpFrame->Status() != FtpCancelRequested) {
        if (m_ui.AskQuestion(message("msgCancelExport")) == DialogResult::Yes
            && m_session.Step() == SessionStep::Uploading && m_ftpFrame->Status() != FtpCancelRequested) {
            m_ftpFrame->SetStatus(FtpCancelRequested);
        }
        return;
    }
    if (Working()) {
        return; // a run on its way out; it closes the dialog itself when it must
    }
    // Before any run this is Rejected; after the ended session it is finalResult.
    done(m_session.Ended() ? finalResult() : Rejected);
}

void TExportDlg::reject()
{
    // Escape and the window's close button come here, so they get the same questions and refusals
    // as Cancel.
    btnCancelClick();
}

void TExportDlg::closeEvent(QCloseEvent* event)
{
    if (Working()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TExportDlg::done(int result)
{
    // Stored here because every way out (Cancel, a report that closes, the close button) ends in
    // done, while the window still has its geometry.
    storePlacement();
    QDialog::done(result);
}

void TExportDlg::btnHelpClick()
{
    ShowHelpTopic(m_app, kHelpContext, this);
}

void TExportDlg::btnSetupClick()
{
    if (m_currentSection.isEmpty()) {
        return;
    }
    if (ShowSetupDlg(m_app, m_data, m_ui, m_app.GetFormatNumber(m_currentSection), this)) {
        LoadFormatSettings(m_currentSection);
    }
}

void TExportDlg::edtFileNamePropertiesButtonClick()
{
    QString file;
    if (!m_ui.SelectSaveFile(file, m_exportPath, m_fileFilter)) {
        return;
    }
    file = file.trimmed();
    // Example: "/x/parts" with default extension "csv" becomes "/x/parts.csv"; a name that already
    // has a suffix is kept as it is.
    if (QFileInfo(file).suffix().isEmpty()) {
        file = QStringLiteral("%1.%2").arg(file, m_defaultExt);
    }
    m_form->edtFileName->setText(file);
}

void TExportDlg::btnSaveReportClick()
{
    const TExportSummary& summary = m_fileFrame->Run().Summary();
    const QFileInfo exportFile(m_form->edtFileName->text().trimmed());
    const QString folder = folderPart(exportFile.filePath());
    // Example: export file "/x/teile.csv" proposes "/x/teile" followed by the suffix text from the
    // messages.
    QString file = folder + exportFile.completeBaseName() + message("lblSkippedReportSuffix");
    if (!m_ui.SelectSaveFile(file, folder, message("lblSkippedReportFilter"))) {
        return;
    }
    if (QFileInfo(file).suffix().isEmpty()) {
        file += QStringLiteral(".csv");
    }
    if (QFileInfo::exists(file) && m_app.ConfirmEnabled(ConfirmKey::OverWriteExportFile)
        && m_ui.AskQuestion(FormatText(message("msgFileOwerWrite"), file)) != DialogResult::Yes) {
        return;
    }
    QString error;
    if (!summary.SaveCsv(file, &error)) {
        m_ui.ShowErrorMessage(error);
    }
}

void TExportDlg::restorePlacement()
{
    // The empty third argument is passed to Load with the section; ApplyWindowPlacement handles a
    // placement that is no usable place.
    ApplyWindowPlacement(*this, TWindowPlacement::Load(m_app.DialogLayoutFile(), kPlacementSection, {}));
}

void TExportDlg::storePlacement() const
{
    TWindowPlacement placement = WindowPlacementOf(*this);
    // The size grown for one run's summary is not stored; a maximized window keeps its normal
    // geometry from WindowPlacementOf.
    if (m_sizeBeforeFit && !placement.maximized) {
        placement.geometry.setSize(*m_sizeBeforeFit);
    }
    placement.Save(m_app.DialogLayoutFile(),
                   kPlacementSection); // a lost placement is no reason to keep the dialog open
}

int ShowExportDialog(
    QWidget* owner, const TAppMod& app, TDataMod& data, UserInteraction& ui, const ExportSource& source)
{
    // No dialog without records to export; the caller gets Rejected.
    if (source.dataset == nullptr || !source.dataset->Active() || source.dataset->IsEmpty()) {
        return QDialog::Rejected;
    }
    TExportDlg dlg(app, data, ui, owner);
    // The source is handed to the run before exec, and Done releases it after exec has returned,
    // whatever the result.
    dlg.FileCreateFrame()->Init(source);
    const int result = dlg.exec();
    dlg.FileCreateFrame()->Done();
    return result;
}
