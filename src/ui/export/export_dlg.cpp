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
const QString kReportFilter = QStringLiteral("CSV-Dateien (*.csv)|*.csv");

// Texts one after the other with an empty line between them; empty ones are left out.
QString joinParagraphs(const QStringList& texts, const QString& separator = QStringLiteral("\n\n"))
{
    QStringList given;
    for (const QString& text : texts) {
        if (!text.isEmpty()) {
            given << text;
        }
    }
    return given.join(separator);
}

// The folder part of a typed file name, up to and including its last separator.
QString folderPart(const QString& fileName)
{
    return fileName.left(fileName.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

TExportDlg::TExportDlg(const TAppMod& app, TDataMod& data, UserInteraction& ui, QWidget* parent)
    : QDialog(parent)
    , m_form(std::make_unique<Ui::TExportDlg>())
    , m_app(app)
    , m_data(data)
    , m_ui(ui)
{
    m_form->setupUi(this);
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
    m_form->cbExportFormat->setCurrentIndex(-1);
    connect(m_form->cbExportFormat, &QComboBox::currentIndexChanged, this, &TExportDlg::cbExportFormatPropertiesChange);
    m_form->cbExportFormat->setCurrentIndex(choice.preselected);
    updateStart();
    restorePlacement();
}

QString TExportDlg::message(const char* key) const
{
    return m_app.GetMessageText(QLatin1String(key));
}

void TExportDlg::cbExportFormatPropertiesChange(int index)
{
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
    m_form->edtFileName->setText(
        QStringLiteral("%1%2.%3").arg(m_exportPath, QStringLiteral("unbenannt"), m_defaultExt));
    m_transferAfterwards = readFormatKey(settings, section, FormatKeys::Transfer)
                           && LoadFtpSettings(TIniFile(settings), section, m_app.PasswordKey()).autoStart;
    m_previewOffered = m_app.GetFormatNumber(section) == FormatEBay
                       && QFileInfo(findSupportFile(m_supportFolder, QStringLiteral("vorlage.html"))).isFile();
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
    return m_inRun || m_inTransfer || m_fileFrame->Status() == ExportRunning || m_ftpFrame->Status() == FtpTransferring;
}

void TExportDlg::updateStart()
{
    const QString text = m_form->edtFileName->text().trimmed();
    const QString folder = folderPart(text);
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
    updateStart();
    if (Working() || m_finished || !m_form->btnStart->isEnabled() || m_currentSection.isEmpty()) {
        return;
    }
    const QString file = m_form->edtFileName->text().trimmed();
    if (QFileInfo::exists(file) && m_app.ConfirmEnabled(ConfirmKey::OverWriteExportFile)
        && m_ui.AskQuestion(FormatText(message("msgFileOwerWrite"), file)) != DialogResult::Yes) {
        return;
    }
    runExport(file, m_transferAfterwards);
}

void TExportDlg::btnPreviewClick()
{
    if (Working() || m_finished || m_currentSection.isEmpty()) {
        return;
    }
    runExport(folderPart(m_form->edtFileName->text().trimmed()) + QStringLiteral("temp.csv"), false);
}

void TExportDlg::runExport(const QString& fileName, bool silent)
{
    if (!HasFileWriter(m_app.GetFormatNumber(m_currentSection))) {
        m_ui.ShowErrorMessage(QStringLiteral("Für das Exportformat %1 gibt es noch keine Exportfunktion.")
                                  .arg(m_form->cbExportFormat->currentText()));
        return;
    }
    m_inRun = true;
    m_endStatus = ExportNotStarted;
    m_endFile.clear();
    m_fileFrame->RunExport(m_currentSection, fileName, silent, m_form->cbMode->currentIndex());
    m_inRun = false;
    if (m_endStatus != ExportNotStarted) {
        runEnded(m_endStatus, m_endFile);
    }
}

// Statuses that end a run are taken up when the run has returned: a message
// box or a closing dialog in the middle of the writer's progress call would
// leave it half-way under a window that is going away.
void TExportDlg::FileCreateStatus(int status, const QString& resultFile)
{
    const bool running = status == ExportRunning;
    setCommandButtonsVisible(!running);
    setChoiceEnabled(!running);
    if (running) {
        m_form->btnCancel->setFocus();
        return;
    }
    if (m_inRun) {
        // A cancel stays a cancel, whatever the writer reports on its way out.
        if (m_endStatus != ExportCancelled) {
            m_endStatus = status;
            m_endFile = resultFile;
        }
        return;
    }
    runEnded(status, resultFile);
}

void TExportDlg::runEnded(int status, const QString& resultFile)
{
    switch (status) {
    case ExportFinished:
        showSummary();
        if (m_transferAfterwards) {
            m_transferFile = resultFile;
            startTransfer();
        } else {
            finishWith(Accepted);
        }
        break;
    case ExportEmpty:
        m_ui.ShowInfoMessage(message("msgEmptyFile"));
        showSummary();
        finishWith(Rejected);
        break;
    case ExportCancelled:
        // What became of the file: nobody should upload an older file believing it new.
        m_ui.ShowInfoMessage(joinParagraphs({message("msgExportCancel"), m_fileFrame->Run().OutputFateText()}));
        done(Rejected);
        break;
    case ExportFailed:
        m_ui.ShowErrorMessage(joinParagraphs(
            {message("msgExportError"), m_fileFrame->ErrorString(), m_fileFrame->Run().OutputFateText()}));
        done(Rejected);
        break;
    default:
        break;
    }
}

void TExportDlg::startTransfer()
{
    ShowPage(1);
    // The upload panel is taller than the file panel: the summary keeps its room.
    fitToContents();
    m_ftpFrame->LoadSettings(m_currentSection);
    m_inTransfer = true;
    m_ftpFrame->Upload(m_transferFile);
    m_inTransfer = false;
    switch (m_ftpFrame->Status()) {
    case FtpComplete:
        m_ui.ShowInfoMessage(FormatText(message("msgTransferComplete"), QFileInfo(m_transferFile).fileName()));
        finishWith(Accepted);
        break;
    case FtpCancelRequested:
        done(Rejected);
        break;
    case TftpTransferFrame::FtpTransferFailed:
        m_ui.ShowErrorMessage(m_ftpFrame->ErrorString());
        // The failure stays in the dialog after the message box has gone.
        addSummaryLine(joinParagraphs(
            {FormatText(message("msgUploadFailed"), m_transferFile), m_ftpFrame->ErrorString()}, QStringLiteral("\n")));
        finishWith(Rejected);
        break;
    default:
        // Settings incomplete: the panel has said what is missing.
        addSummaryLine(FormatText(message("msgUploadFailed"), m_transferFile));
        finishWith(Rejected);
        break;
    }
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
    const QRect area = screen() != nullptr ? screen()->availableGeometry() : QRect();
    // Window frame and title bar, as far as the system has told them yet.
    const QSize frame = frameGeometry().size() - size();
    if (!m_sizeBeforeFit) {
        m_sizeBeforeFit = size();
    }
    scroll->setMinimumHeight(0);
    relayout();

    if (area.isValid()) {
        int widest = 0;
        for (const QString& line : text->text().split(QLatin1Char('\n'))) {
            widest = std::max(widest, text->fontMetrics().horizontalAdvance(line));
        }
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
        wanted = std::min(wanted, std::max(3 * lines, area.height() - frame.height() - others));
    }
    scroll->setMinimumHeight(wanted);
    relayout();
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
        resize(width(), area.isValid() ? std::min(fitting, area.height() - frame.height()) : fitting);
        relayout();
    }
}

// The nested layouts would learn of a new minimum only through posted
// requests, after the geometry was handed out: everything is laid out afresh now.
void TExportDlg::relayout()
{
    m_form->summaryScroll->updateGeometry();
    m_form->grpSummary->layout()->invalidate();
    m_form->grpSummary->updateGeometry();
    layout()->invalidate();
    layout()->activate();
}

void TExportDlg::finishWith(int result)
{
    m_finished = true;
    m_finalResult = result;
    setCommandButtonsVisible(false);
    m_form->btnHelp->show();
    setChoiceEnabled(false);
    m_form->btnCancel->setText(QStringLiteral("&Schließen"));
    m_form->btnCancel->setDefault(true);
    m_form->btnCancel->setFocus();
}

void TExportDlg::btnCancelClick()
{
    if (m_inRun && m_fileFrame->Status() == ExportRunning) {
        if (m_ui.AskQuestion(message("msgCancelExport")) == DialogResult::Yes
            && m_fileFrame->Status() == ExportRunning) {
            m_fileFrame->SetStatus(ExportCancelled);
        }
        return;
    }
    // Also while the upload is still connecting: the engine stops that too.
    if (m_inTransfer && m_ftpFrame->Status() != FtpCancelRequested) {
        if (m_ui.AskQuestion(message("msgCancelExport")) == DialogResult::Yes && m_inTransfer
            && m_ftpFrame->Status() != FtpCancelRequested) {
            m_ftpFrame->SetStatus(FtpCancelRequested);
        }
        return;
    }
    if (Working()) {
        return; // a run on its way out; it closes the dialog itself when it must
    }
    done(m_finished ? m_finalResult : Rejected);
}

void TExportDlg::reject()
{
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
    QString file = folder + exportFile.completeBaseName() + QStringLiteral("-übersprungen.csv");
    if (!m_ui.SelectSaveFile(file, folder, kReportFilter)) {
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
    ApplyWindowPlacement(*this, TWindowPlacement::Load(m_app.DialogLayoutFile(), kPlacementSection, {}));
}

void TExportDlg::storePlacement() const
{
    TWindowPlacement placement = WindowPlacementOf(*this);
    if (m_sizeBeforeFit && !placement.maximized) {
        placement.geometry.setSize(*m_sizeBeforeFit);
    }
    placement.Save(m_app.DialogLayoutFile(), kPlacementSection); // a lost placement is no reason to keep the dialog open
}

int ShowExportDialog(QWidget* owner,
                     const TAppMod& app,
                     TDataMod& data,
                     UserInteraction& ui,
                     Dataset* dataset,
                     int recordCount,
                     const QString& imageFolder,
                     bool pricesAreNet,
                     bool imagesFromDatabase,
                     bool directWrite)
{
    if (dataset == nullptr || !dataset->Active() || dataset->IsEmpty()) {
        return QDialog::Rejected;
    }
    TExportDlg dlg(app, data, ui, owner);
    dlg.FileCreateFrame()->Init(dataset, recordCount, imageFolder, pricesAreNet, imagesFromDatabase, directWrite);
    const int result = dlg.exec();
    dlg.FileCreateFrame()->Done();
    return result;
}
