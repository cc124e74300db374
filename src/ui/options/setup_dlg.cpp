/*
 * Builds and runs the settings dialog. The constructor loads the criteria once into the shared
 * OptionContext and wraps the page tab widget in a scroll area. It then makes one hidden page per
 * format number, shows only the formats the settings file lists, and fills page 0 from the loaded
 * general settings. Ok checks the folders, gathers page 0 and every visible page's frame into one
 * TIniBatch and commits it once. done runs for every way of closing: it releases the frames'
 * options and saves the window placement. The frames are owned by their pages; m_frames keeps raw
 * pointers indexed by page number.
 */
#include "options/setup_dlg.h"

#include "ui_setup_dlg.h"

#include "app/app_error.h"
#include "app/app_mod.h"
#include "app/help_window.h"
#include "app/ini_file.h"
#include "app/layout_sections.h"
#include "app/user_interaction.h"
#include "app/window_geometry.h"
#include "db/data_mod.h"
#include "options/format_registry.h"
#include "options/format_table.h"
#include "options/option_frames.h"

#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

const QString kPlacementSection = LayoutSection::SetupDlg;
// Because of this, m_frames and the tab indexes can both be addressed directly by format number,
// with no translation table between them.
static_assert(TSetupDlg::kPageCount == 1 + kLastFormatNumber, "page 0 and one page per format number");

// An empty id clears the choice. Any other id is matched against the int item data, and an id no
// item carries also leaves the box empty, because findData then returns -1.
void selectCriterion(QComboBox* box, const QString& id)
{
    box->setCurrentIndex(id.isEmpty() ? -1 : box->findData(id.toInt()));
}

// The inverse of selectCriterion: no choice gives an empty string, a choice gives its id as
// decimal text. So criterionOf followed by selectCriterion restores the same item.
QString criterionOf(const QComboBox* box)
{
    return box->currentIndex() < 0 ? QString() : QString::number(box->currentData().toInt());
}

/**
 * Holds the pages: as large as they want to be where the screen has room, and
 * scrolling on a screen too small for the tallest page (a laptop at 125 %),
 * so that the dialog with its buttons always fits.
 */
class PageScrollArea : public QScrollArea
{
public:
    using QScrollArea::QScrollArea;

    // Room for the vertical scroll bar beside the pages: they never scroll sideways, the side tabs stay in view.
    QSize sizeHint() const override
    {
        return widget() != nullptr ? widget()->sizeHint() + QSize(scrollBarWidth(), 0) : QScrollArea::sizeHint();
    }
    QSize minimumSizeHint() const override
    {
        // The height comes from the scroll area itself, not from the pages. That is what lets the
        // dialog be shorter than its tallest page and scroll instead; only the width must hold the
        // widest page plus the bar.
        const QSize least = QScrollArea::minimumSizeHint();
        return widget() != nullptr ? QSize(widget()->minimumSizeHint().width() + scrollBarWidth(), least.height())
                                   : least;
    }

private:
    int scrollBarWidth() const { return verticalScrollBar()->sizeHint().width(); }
};

} // namespace

TSetupDlg::TSetupDlg(const TAppMod& app, TDataMod& data, UserInteraction& ui, QWidget* parent, FrameFactory makeFrame)
    : QDialog(parent)
    , m_form(std::make_unique<Ui::TSetupDlg>())
    , m_app(app)
    , m_data(data)
    , m_ui(ui)
    , m_context{app, data, ui}
{
    // If this throws AppError, the constructor fails before any widget exists, and ShowSetupDlg
    // reports the message.
    m_criteria = LoadCriteria(m_data);
    m_context.criteria = &m_criteria; // one query for every page that lists them

    m_form->setupUi(this);
    auto* pages = new PageScrollArea(this);
    pages->setObjectName(QStringLiteral("pcMainScrollArea"));
    pages->setFrameShape(QFrame::NoFrame);
    pages->setWidgetResizable(true);
    pages->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // replaceWidget puts the scroll area where pcMain stood in the layout; only then does
    // setWidget move pcMain inside it.
    m_form->dialogLayout->replaceWidget(m_form->pcMain, pages);
    pages->setWidget(m_form->pcMain);
    m_form->pcProgram->setCurrentWidget(m_form->tsAddress);
    // The validator parents itself to the field. Typing beyond 65535 or a 0 is refused, but the
    // field may still be left empty.
    m_form->edProxyPort->setValidator(new QIntValidator(1, 65535, m_form->edProxyPort));
    m_form->seMinPrice->SetRule(TypedNumberRules::WholeAmount, m_app.MessageFile());

    m_criterionBoxes = {m_form->cbMotorCode,
                        m_form->cbGetriebeCode,
                        m_form->cbOENr,
                        m_form->cbSteuergeraeteCode,
                        m_form->cbErsatzteilhersteller};
    // Every box lists the same criteria in the same order, with the id as item data, which is what
    // selectCriterion and criterionOf match on. Each starts with nothing chosen until showGeneral
    // runs, and the filter lets Esc clear it.
    for (QComboBox* box : m_criterionBoxes) {
        for (const Criterion& c : m_criteria) {
            box->addItem(c.name, c.id);
        }
        box->setMaxVisibleItems(20);
        box->setMinimumContentsLength(18); // room for the criterion names, not only for the arrow
        box->setCurrentIndex(-1);
        box->installEventFilter(this);
    }

    // This must run before showGeneral: the export format box is filled here, and showGeneral
    // looks the stored format up in it by caption. An empty factory falls back to
    // CreateOptionFrame.
    loadFormatPages(makeFrame ? makeFrame : FrameFactory(&CreateOptionFrame));
    showGeneral(LoadGeneralSettings(m_app, m_data, m_ui, m_criteria));

    connect(m_form->btnOk, &QPushButton::clicked, this, &TSetupDlg::btnOkClick);
    connect(m_form->btnCancel, &QPushButton::clicked, this, &TSetupDlg::reject);
    connect(m_form->btnHelp, &QPushButton::clicked, this, &TSetupDlg::btnHelpClick);
    // This is clicked, not toggled, so the connection test runs only for the user's click and not
    // for setChecked in showGeneral.
    connect(m_form->cbImagesFromDB, &QCheckBox::clicked, this, &TSetupDlg::imagesFromDbClicked);
    connect(m_form->btnImagePath, &QToolButton::clicked, this, [this] { selectFolder(m_form->edImagePath); });
    connect(m_form->btnDataPath, &QToolButton::clicked, this, [this] { selectFolder(m_form->edDataPath); });
    // The password shows in clear only while the button is held down.
    connect(m_form->btnShowPassword, &QToolButton::pressed, this, [this] {
        m_form->edProxyPassword->setEchoMode(QLineEdit::Normal);
    });
    connect(m_form->btnShowPassword, &QToolButton::released, this, [this] {
        m_form->edProxyPassword->setEchoMode(QLineEdit::Password);
    });

    const TWindowPlacement placement = TWindowPlacement::Load(m_app.DialogLayoutFile(), kPlacementSection, {});
    // With no stored geometry, the first showEvent stretches the dialog to fit the side tabs; a
    // stored size is always kept as it is.
    m_fitSideTabs = !placement.geometry.isValid();
    ApplyWindowPlacement(*this, placement);
}

void TSetupDlg::showEvent(QShowEvent* event)
{
    // The tab bar knows the length of its tabs only once it is about to show.
    if (m_fitSideTabs) {
        // The flag is cleared first, so fitting happens only on the first showing.
        m_fitSideTabs = false;
        fitSideTabs();
    }
    QDialog::showEvent(event);
}

void TSetupDlg::fitSideTabs()
{
    // The page tabs stand on the side and hold long captions: where the screen
    // has room, the dialog opens tall enough to show every tab without the
    // scroll arrows. Only when no size was stored for it.
    const int tabs = m_form->pcMain->tabBar()->sizeHint().height();
    // around is everything but the pages: the dialog's hint minus the tab widget's. For example,
    // with tabs 400, around 80 and a frame of 1, wanted is 482. On a screen with 700 px available,
    // room is 640, so the height becomes 482 unless the dialog is already taller. The dialog is
    // never shrunk.
    const int around = sizeHint().height() - m_form->pcMain->sizeHint().height();
    const int wanted = tabs + around + 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    int room = wanted;
    if (const QScreen* s = screen()) {
        room = s->availableGeometry().height() - 60; // the title bar and a little air
    }
    resize(width(), std::max(height(), std::min(wanted, room)));
}

TSetupDlg::~TSetupDlg() = default;

void TSetupDlg::loadFormatPages(const FrameFactory& makeFrame)
{
    // One page per format of the table, at the index of its number (page 0 is "Programm"); a
    // format the registry does not list keeps its page hidden, so the numbers stay the indexes.
    for (const FormatTraits& format : FormatTable()) {
        auto* page = new QWidget(m_form->pcMain);
        page->setObjectName(QStringLiteral("tsFormat%1").arg(format.number));
        page->setLayout(new QVBoxLayout(page));
        m_form->pcMain->insertTab(format.number, page, QString());
        m_form->pcMain->setTabVisible(format.number, false);
    }
    const QString settingsFile = m_app.SettingsFile();
    for (const ExportFormatEntry& format : readExportFormats(settingsFile)) {
        const int n = format.number;
        // When two entries claim the same number, the first one wins; the later one adds neither a
        // caption nor a format choice.
        if (n < kFirstFormatNumber || n > kLastFormatNumber || m_form->pcMain->isTabVisible(n)) {
            continue; // a number without a page, or a page already given to an earlier entry
        }
        const QString caption = readFormatKey(settingsFile, format.section, FormatKeys::Caption);
        m_form->pcMain->setTabText(n, caption);
        m_form->pcMain->setTabVisible(n, true);
        // The export format box lists captions in the order of the settings file, not page order.
        // showGeneral and gatherGeneral go by caption.
        m_form->cbExportFormat->addItem(caption);

        QWidget* page = m_form->pcMain->widget(n);
        std::unique_ptr<TOptionFrame> frame = makeFrame(n, m_context, page);
        // The page shows its caption but stays empty. m_frames keeps nullptr for it, so Ok and
        // done skip it.
        if (!frame) {
            continue;
        }
        try {
            // A thrown AppError deletes the frame and puts the message on the page and its tab
            // tooltip. m_frames stays nullptr for that number, so nothing from this page is saved
            // or released.
            frame->LoadOptions(format.section);
        } catch (const AppError& e) {
            // This page alone cannot be edited: it shows why and saves nothing.
            frame.reset();
            auto* reason = new QLabel(e.message(), page);
            reason->setObjectName(QStringLiteral("lblLoadError"));
            reason->setWordWrap(true);
            reason->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            page->layout()->addWidget(reason);
            m_form->pcMain->setTabToolTip(n, e.message());
            continue;
        }
        page->layout()->addWidget(frame.get());
        // Adding the frame to the page's layout made the page its parent. The frame is deleted
        // with the page, and m_frames only borrows it.
        m_frames[static_cast<std::size_t>(n)] = frame.release(); // owned by the page from here
    }
}

void TSetupDlg::showGeneral(const GeneralSettings& s)
{
    Ui::TSetupDlg& f = *m_form;
    f.edName->setText(s.name);
    f.edZusatz->setText(s.zusatz);
    f.edStreet->setText(s.street);
    f.edCountry->setText(s.country);
    f.edZip->setText(s.zip);
    f.edCity->setText(s.city);
    f.edTel->setText(s.tel);
    f.edFax->setText(s.fax);
    f.edMail->setText(s.mail);

    // The caption is matched case-insensitively as a whole. An empty or unknown name falls back to
    // the first item; with no formats listed, the box stays empty and gatherGeneral reads an empty
    // name.
    const int format = s.exportFormat.isEmpty() ? -1 : f.cbExportFormat->findText(s.exportFormat, Qt::MatchFixedString);
    f.cbExportFormat->setCurrentIndex(format >= 0 ? format : 0);
    // m_criterionBoxes is in the order of s.criteria; gatherGeneral relies on the same pairing.
    for (std::size_t i = 0; i < m_criterionBoxes.size(); ++i) {
        selectCriterion(m_criterionBoxes[i], s.criteria[i]);
    }
    f.edLanguage->setText(s.language);
    f.edCurrency->setText(s.currency);
    f.seMinPrice->SetValue(s.minPrice);
    f.cbBruttoPrice->setChecked(s.bruttoPrice);
    f.cbInStockOnly->setChecked(s.inStockOnly);
    f.cbImagesFromDB->setChecked(s.imagesFromDb);
    f.cbShowImageInfo->setChecked(s.showImageInfo);
    f.cbForceWrite->setChecked(s.forceWrite);
    f.edDeepLink->setText(s.deepLink);

    f.cbProxy->setChecked(s.proxy);
    f.edProxyServer->setText(s.proxyServer);
    f.edProxyPort->setText(s.proxyPort);
    f.edProxyUserName->setText(s.proxyUserName);
    f.edProxyPassword->setText(s.proxyPassword);

    f.edDataPath->setText(s.dataPath);
    f.edImagePath->setText(s.imagePath);

    // These boxes must keep the order of kConfirmSwitches and s.confirm; gatherGeneral lists them
    // in the same order.
    const std::array<QCheckBox*, kConfirmSwitches.size()> confirm = {f.cbConfirmAppExit,
                                                                     f.cbConfirmDsDeleteSearch,
                                                                     f.cbConfirmDsDeleteExport,
                                                                     f.cbConfirmOverWriteDataFile,
                                                                     f.cbConfirmOverWriteExportFile,
                                                                     f.cbConfirmClearExportTable};
    for (std::size_t i = 0; i < confirm.size(); ++i) {
        confirm[i]->setChecked(s.confirm[i]);
    }
}

GeneralSettings TSetupDlg::gatherGeneral() const
{
    const Ui::TSetupDlg& f = *m_form;
    GeneralSettings s;
    s.name = f.edName->text();
    s.zusatz = f.edZusatz->text();
    s.street = f.edStreet->text();
    s.country = f.edCountry->text();
    s.zip = f.edZip->text();
    s.city = f.edCity->text();
    s.tel = f.edTel->text();
    s.fax = f.edFax->text();
    s.mail = f.edMail->text();

    // The format is stored by its caption, which is what showGeneral matches back.
    s.exportFormat = f.cbExportFormat->currentText();
    for (std::size_t i = 0; i < m_criterionBoxes.size(); ++i) {
        s.criteria[i] = criterionOf(m_criterionBoxes[i]);
    }
    s.language = f.edLanguage->text();
    s.currency = f.edCurrency->text();
    // Value() is fractional and std::lround rounds halves away from zero, so 12.5 is stored as 13.
    s.minPrice = static_cast<int>(std::lround(f.seMinPrice->Value()));
    s.bruttoPrice = f.cbBruttoPrice->isChecked();
    s.inStockOnly = f.cbInStockOnly->isChecked();
    s.imagesFromDb = f.cbImagesFromDB->isChecked();
    s.showImageInfo = f.cbShowImageInfo->isChecked();
    s.forceWrite = f.cbForceWrite->isChecked();
    s.deepLink = f.edDeepLink->text();

    s.proxy = f.cbProxy->isChecked();
    s.proxyServer = f.edProxyServer->text();
    s.proxyPort = f.edProxyPort->text();
    s.proxyUserName = f.edProxyUserName->text();
    s.proxyPassword = f.edProxyPassword->text();

    // The paths are trimmed before checking and saving. btnOkClick writes the saved values back
    // into the fields.
    s.dataPath = f.edDataPath->text().trimmed();
    s.imagePath = f.edImagePath->text().trimmed();

    s.confirm = {f.cbConfirmAppExit->isChecked(),
                 f.cbConfirmDsDeleteSearch->isChecked(),
                 f.cbConfirmDsDeleteExport->isChecked(),
                 f.cbConfirmOverWriteDataFile->isChecked(),
                 f.cbConfirmOverWriteExportFile->isChecked(),
                 f.cbConfirmClearExportTable->isChecked()};
    return s;
}

void TSetupDlg::SetActivePage(int pageIndex)
{
    // Out-of-range indexes and pages of formats the settings file does not list are both ignored,
    // leaving the current page as it was.
    if (pageIndex >= 0 && pageIndex < kPageCount && m_form->pcMain->isTabVisible(pageIndex)) {
        m_form->pcMain->setCurrentIndex(pageIndex);
    }
}

QTabWidget* TSetupDlg::Pages() const
{
    return m_form->pcMain;
}

TOptionFrame* TSetupDlg::FrameOf(int pageIndex) const
{
    if (pageIndex < 0 || pageIndex >= kPageCount) {
        return nullptr;
    }
    // This is nullptr wherever loadFormatPages stored no frame: the factory gave none, or loading
    // threw.
    return m_frames[static_cast<std::size_t>(pageIndex)];
}

int TSetupDlg::HelpContext() const
{
    // Page 0 "Programm" shares its topic with the first format's.
    const int page = m_form->pcMain->currentIndex();
    // For example, page 0 gives 201, and a format page with help offset 3 gives 203.
    return kHelpContext + (page == 0 ? 1 : FormatTraitsOf(page).helpOffset);
}

bool TSetupDlg::checkFolders()
{
    // The image folder is checked before the data folder. The first error switches to the folder
    // subpage of "Programm", focuses the field, shows the message and stops, so only one error is
    // shown at a time.
    for (QLineEdit* field : {m_form->edImagePath, m_form->edDataPath}) {
        const QString error = FolderFieldError(m_app, field->text());
        if (!error.isEmpty()) {
            m_form->pcMain->setCurrentWidget(m_form->tsProgram);
            m_form->pcProgram->setCurrentWidget(m_form->tsFolders);
            field->setFocus();
            m_ui.ShowErrorMessage(error);
            return false;
        }
    }
    return true;
}

void TSetupDlg::selectFolder(QLineEdit* field)
{
    QString folder;
    if (m_ui.SelectFolder(field->text(), folder)) {
        // A trailing slash is added unless the answer is empty or already ends in one: "/data/img"
        // becomes "/data/img/".
        field->setText(folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
    }
}

void TSetupDlg::imagesFromDbClicked(bool checked)
{
    // Unchecking needs no test; only turning the option on tries the image database.
    if (!checked) {
        return;
    }
    bool connected = false;
    try {
        // An AppError counts as a failed connection like a false result. Either way the user is
        // told and the box is unchecked again, so the setting is never saved as on without a
        // working database.
        connected = m_data.ConnectImageDb();
    } catch (const AppError&) {
        connected = false;
    }
    if (!connected) {
        m_ui.ShowInfoMessage(m_app.GetMessageText(QStringLiteral("msgImageDBConnectError")) + QStringLiteral("\n\r")
                             + m_app.GetMessageText(QStringLiteral("msgResetSetupParam")));
        m_form->cbImagesFromDB->setChecked(false);
    }
}

void TSetupDlg::btnOkClick()
{
    if (!checkFolders()) {
        return;
    }
    GeneralSettings s = gatherGeneral();
    // All writes collect in the batch, and only Commit touches the file. Frames on hidden pages
    // and pages without a frame are skipped.
    TIniBatch batch(m_app.SettingsFile());
    try {
        SaveGeneralSettings(m_app, s, batch);
        for (int n = kFirstFormatNumber; n <= kLastFormatNumber; ++n) {
            if (TOptionFrame* frame = FrameOf(n); frame != nullptr && m_form->pcMain->isTabVisible(n)) {
                frame->SaveOptions(batch);
            }
        }
        batch.Commit();
    } catch (const AppError& e) {
        m_ui.ShowErrorMessage(e.message());
        return; // the file is as it was; the user may try again or cancel
    }
    // What was written: the port as stored, the default folders as created.
    m_form->edProxyPort->setText(s.proxyPort);
    m_form->edDataPath->setText(s.dataPath);
    m_form->edImagePath->setText(s.imagePath);
    accept();
}

void TSetupDlg::btnHelpClick()
{
    ShowHelpTopic(m_app, HelpContext(), this);
}

void TSetupDlg::done(int result)
{
    // This runs for Ok, Abbrechen, Esc and closing the window alike. Every loaded frame releases
    // its options, and the placement is saved whatever the result.
    for (TOptionFrame* frame : m_frames) {
        if (frame != nullptr) {
            frame->ReleaseOptions();
        }
    }
    WindowPlacementOf(*this).Save(m_app.DialogLayoutFile(), kPlacementSection); // a lost placement is no reason to stay
    QDialog::done(result);
}

bool TSetupDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Esc on a criterion box that has a choice clears it and is consumed. With nothing chosen, the
    // key passes on and the dialog's Esc rejects as usual.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        for (QComboBox* box : m_criterionBoxes) {
            if (watched == box && box->currentIndex() >= 0) {
                box->setCurrentIndex(-1); // Esc clears the choice instead of closing the dialog
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool ShowSetupDlg(const TAppMod& app, TDataMod& data, UserInteraction& ui, int page, QWidget* parent)
{
    std::unique_ptr<TSetupDlg> dialog;
    try {
        // The constructor can throw AppError, so it is built inside the try. The unique_ptr
        // deletes the dialog when the modal exec returns.
        dialog = std::make_unique<TSetupDlg>(app, data, ui, parent);
    } catch (const AppError& e) {
        ui.ShowErrorMessage(e.message());
        return false;
    }
    // An invalid or hidden page is ignored here, so the dialog opens on whatever page was current.
    dialog->SetActivePage(page);
    return dialog->exec() == QDialog::Accepted;
}
