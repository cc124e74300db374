/*
 * Shows and collects the eBay format's options. LoadOptions finds the support files, reads the
 * stored values and the choice lists through LoadEbayOptions, and showOptions fills every combo
 * box before selecting the stored keys. Options reads the controls back; a combo box showing no
 * row gives the value kept in m_loaded, so a stored key missing from its list survives a save. The
 * offered durations depend on the listing format: m_format and m_duration follow the two combo
 * boxes, and applyDurationFilter refills the duration list after each format change. m_loading is
 * true only while LoadOptions shows the stored values, and it is passed to CheckDuration.
 */
#include "options/ebay_option_frame.h"

#include "ui_ebay_option_frame.h"

#include "app/app_mod.h"
#include "app/user_interaction.h"
#include "db/data_mod.h"
#include "options/format_registry.h"
#include "options/part_properties_frame.h"

#include <QSignalBlocker>

namespace {

// Refills box with each item's text and its key as item data, then selects no row. The blocker
// keeps clear, addItem and the reset from emitting currentIndexChanged, so neither formatChanged
// nor the duration handler runs on a half-filled list.
void fillChoice(QComboBox* box, const QList<TChoiceItem>& items)
{
    const QSignalBlocker block(box);
    box->clear();
    for (const TChoiceItem& item : items) {
        box->addItem(item.text, item.key);
    }
    box->setCurrentIndex(-1);
}

/** Shows the row of that key; no row when the list holds none (the stored value stays all the same). */
void selectChoice(QComboBox* box, const QString& key)
{
    box->setCurrentIndex(box->findData(key));
}

// The key of the shown row; with no row shown (index -1) it returns kept, so a stored value the
// list lacks comes back unchanged.
QString chosenKey(const QComboBox* box, const QString& kept)
{
    return box->currentIndex() >= 0 ? box->currentData().toString() : kept;
}

// The numeric form of chosenKey: a row keyed "77" gives 77, while no row, or a row whose key is
// not an integer, gives kept.
int chosenId(const QComboBox* box, int kept)
{
    bool ok = false;
    const int id = chosenKey(box, QString()).toInt(&ok);
    return box->currentIndex() >= 0 && ok ? id : kept;
}

/** For combo boxes whose item index is the stored number. */
int chosenIndex(const QComboBox* box, int kept)
{
    return box->currentIndex() >= 0 ? box->currentIndex() : kept;
}

// An index outside 0..count-1, say 5 in a box of three items, shows no row, and chosenIndex then
// returns the stored number on saving.
void selectIndex(QComboBox* box, int index)
{
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
}

} // namespace

// Places the criteria frame on the criteria tab and gathers the five paid-by buttons in order, so
// a button's position is the stored number. After the signals are wired, updateEnabling runs once
// so the dependent check boxes start in step with the two switches.
TEbayOptionFrame::TEbayOptionFrame(const OptionContext& context, QWidget* parent)
    : TOptionFrame(context, FormatEBay, parent)
    , m_ui(std::make_unique<Ui::TEbayOptionFrame>())
{
    m_ui->setupUi(this);
    m_partProperties = new TPartPropertiesFrame(context, m_ui->tsCriteria);
    m_ui->criteriaLayout->addWidget(m_partProperties);
    m_paidBy = {m_ui->rbPaidBy0, m_ui->rbPaidBy1, m_ui->rbPaidBy2, m_ui->rbPaidBy3, m_ui->rbPaidBy4};
    // The lists are filled on loading: their width follows their entries.
    for (QComboBox* box : {m_ui->cbSite, m_ui->cbCurrency, m_ui->cbFormat, m_ui->cbDuration, m_ui->cbCounter}) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    }
    // Its items are fixed: never narrower than the longer one.
    m_ui->cbHandleUPCLength->setMinimumWidth(m_ui->cbHandleUPCLength->sizeHint().width());

    connect(m_ui->btnExportPath, &QToolButton::clicked, this, &TEbayOptionFrame::btnExportPathClick);
    connect(m_ui->btnCategories, &QPushButton::clicked, this, &TEbayOptionFrame::btnCategoriesClick);
    connect(m_ui->cbFormat, &QComboBox::currentIndexChanged, this, &TEbayOptionFrame::formatChanged);
    // Index -1, which a list with no matching row shows, leaves m_duration alone, so the chosen
    // duration outlives a refill of the list.
    connect(m_ui->cbDuration, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) {
            m_duration = m_ui->cbDuration->itemData(index).toString();
        }
    });
    connect(m_ui->rbAddShippingCostToPrice, &QRadioButton::toggled, this, &TEbayOptionFrame::updateEnabling);
    connect(m_ui->cbBestOfferEnabled, &QCheckBox::toggled, this, &TEbayOptionFrame::updateEnabling);
    updateEnabling();
}

TEbayOptionFrame::~TEbayOptionFrame() = default;

// The support files are found before anything else, and the vehicle-list tab shows only when the
// database has a vehicle list. SetSection stores the section that SaveOptions and EditMapping use
// later. The criteria frame loads only after this page's own values are shown.
void TEbayOptionFrame::LoadOptions(const QString& section)
{
    const QString support = FormatSupportFolder(Context().app.SysFolder(), section);
    m_mappingFile = findSupportFile(support, QStringLiteral("partref.txt"));
    m_categoryFile = findSupportFile(support, QStringLiteral("category.dat"));
    const int compatibilityPage = m_ui->pcProcedure->indexOf(m_ui->tsCompatibility);
    m_ui->pcProcedure->setTabVisible(compatibilityPage, Context().data.Features().HasVehicleList());
    m_ui->pcText->setCurrentIndex(0);
    m_ui->pcOptions->setCurrentIndex(0);
    SetSection(section);
    m_ui->titleLineEditor->Clear();

    // Putting the stored values into the controls says nothing about the duration.
    m_loading = true;
    // The catch block only resets m_loading before passing the exception on, so a failed load does
    // not leave m_loading true for later duration checks.
    try {
        m_loaded = LoadEbayOptions(Context().app, section, m_lists, Context().ui);
        showOptions(m_loaded);
    } catch (...) {
        m_loading = false;
        throw;
    }
    m_loading = false;
    m_partProperties->LoadFromSection(section);
}

// All lists are filled before any key is selected, because selectChoice looks each key up among
// the items already added.
void TEbayOptionFrame::showOptions(const TEbayOptions& o)
{
    Ui::TEbayOptionFrame& f = *m_ui;
    fillChoice(f.cbSite, m_lists.Items(EbayList::Site));
    fillChoice(f.cbFormat, m_lists.Items(EbayList::Format));
    fillChoice(f.cbCurrency, m_lists.Items(EbayList::Currency));
    fillChoice(f.cbCounter, m_lists.Items(EbayList::Counter));
    fillChoice(f.cbRegion, m_lists.Items(EbayList::Region));
    fillChoice(f.cbReturnsWithin, m_lists.Items(EbayList::ReturnsWithin));

    f.edtFieldDelimiter->setText(o.fieldDelimiter);
    selectChoice(f.cbSite, QString::number(o.site));
    m_duration = o.duration;
    m_format = o.format;
    {
        // Blocked so that formatChanged does not run here; applyDurationFilter is called once,
        // directly, after m_format and m_duration hold the stored values.
        const QSignalBlocker block(f.cbFormat);
        selectChoice(f.cbFormat, QString::number(o.format));
    }
    applyDurationFilter();
    selectChoice(f.cbCurrency, QString::number(o.currency));
    selectChoice(f.cbCounter, QString::number(o.counter));
    f.edtExportPath->setText(o.exportPath);
    f.seMaxImageCount->setValue(o.maxImageCount);
    f.cbWebImages->setChecked(o.webImages);
    f.edtImageUrl->setText(o.imageUrl);

    f.cbAcceptPersonalCheck->setChecked(o.acceptPersonalCheck);
    f.cbAcceptMoneyXfer->setChecked(o.acceptMoneyXfer);
    f.cbAcceptCOD->setChecked(o.acceptCOD);
    f.cbCCAccepted->setChecked(o.ccAccepted);
    f.cbMoneyXferAcceptedinCheckout->setChecked(o.moneyXferAcceptedinCheckout);
    f.cbAcceptPayPal->setChecked(o.acceptPayPal);
    f.cbCashOnPickUpAccepted->setChecked(o.cashOnPickUpAccepted);
    (o.addShippingCostToPrice ? f.rbAddShippingCostToPrice : f.rbKeepPrice)->setChecked(true);
    f.cbOnlyWithShippingCost->setChecked(o.onlyWithShippingCost);
    selectChoice(f.cbReturnsWithin, o.returnsWithin);
    // An auto-exclusive group refuses to uncheck its checked button, so exclusivity is switched
    // off for each button while it is cleared.
    for (QRadioButton* button : m_paidBy) {
        button->setAutoExclusive(false); // a stored number outside the group shows no choice
        button->setChecked(false);
        button->setAutoExclusive(true);
    }
    // Only 0 to 4 checks a button. A stored 7 leaves all five clear, and Options then writes the
    // loaded 7 back.
    if (o.shippingCostPaidBy >= 0 && o.shippingCostPaidBy < static_cast<int>(m_paidBy.size())) {
        m_paidBy[static_cast<std::size_t>(o.shippingCostPaidBy)]->setChecked(true);
    }
    f.edtLocationCountry->setText(o.locationCountry);
    selectChoice(f.cbRegion, QString::number(o.locationRegion));
    f.edtLocationZip->setText(o.locationZip);
    f.edtLocationCity->setText(o.locationCity);
    (o.locationReference == 1 ? f.rbReferenceCity : f.rbReferenceZip)->setChecked(true);
    selectIndex(f.cbHandleUPCLength, o.handleUPCLength);
    // Item 0 stands for true and item 1 for false; Options reads the box back the same way.
    f.cbAllowEmptyCategory->setCurrentIndex(o.allowEmptyCategory ? 0 : 1);

    f.mmPaymentText->setPlainText(o.paymentText);
    f.mmReturnText->setPlainText(o.returnText);

    f.titleLineEditor->Show(m_lists.Titles());
    f.cbUseHTMLFormat->setChecked(o.useHTMLFormat);
    f.edtHTMLTable->setText(o.htmlTable);
    f.edtHTMLTableRow->setText(o.htmlTableRow);
    f.edtHTMLFirstImgRow->setText(o.htmlFirstImgRow);
    f.edtHTMLOtherImgRow->setText(o.htmlOtherImgRow);
    f.cbCompatibility->setChecked(o.compatibility);
    f.cbBestOfferEnabled->setChecked(o.bestOfferEnabled);
    f.cbAutoAccept->setChecked(o.autoAccept);
    f.cbAutoDecline->setChecked(o.autoDecline);
    selectIndex(f.cbCountOeNoInTitle, o.countOeNoInTitle);
    updateEnabling();
}

// Builds the options from the controls alone. Combo boxes showing no row give the loaded value,
// except the duration, which falls back to m_duration.
TEbayOptions TEbayOptionFrame::Options() const
{
    const Ui::TEbayOptionFrame& f = *m_ui;
    const TEbayOptions& kept = m_loaded;
    TEbayOptions o;
    o.exportPath = f.edtExportPath->text();
    o.fieldDelimiter = f.edtFieldDelimiter->text();
    o.site = chosenId(f.cbSite, kept.site);
    o.currency = chosenId(f.cbCurrency, kept.currency);
    o.format = chosenId(f.cbFormat, kept.format);
    o.duration = chosenKey(f.cbDuration, m_duration);
    o.counter = chosenId(f.cbCounter, kept.counter);
    o.maxImageCount = f.seMaxImageCount->value();
    o.handleUPCLength = chosenIndex(f.cbHandleUPCLength, kept.handleUPCLength);
    o.allowEmptyCategory = f.cbAllowEmptyCategory->currentIndex() == 0;
    o.webImages = f.cbWebImages->isChecked();
    o.imageUrl = f.edtImageUrl->text();

    o.locationCountry = f.edtLocationCountry->text();
    o.locationRegion = chosenId(f.cbRegion, kept.locationRegion);
    o.locationCity = f.edtLocationCity->text();
    o.locationZip = f.edtLocationZip->text();
    o.locationReference = f.rbReferenceCity->isChecked() ? 1 : 0;

    o.acceptPersonalCheck = f.cbAcceptPersonalCheck->isChecked();
    o.acceptMoneyXfer = f.cbAcceptMoneyXfer->isChecked();
    o.acceptCOD = f.cbAcceptCOD->isChecked();
    o.ccAccepted = f.cbCCAccepted->isChecked();
    o.moneyXferAcceptedinCheckout = f.cbMoneyXferAcceptedinCheckout->isChecked();
    o.acceptPayPal = f.cbAcceptPayPal->isChecked();
    o.cashOnPickUpAccepted = f.cbCashOnPickUpAccepted->isChecked();

    o.bestOfferEnabled = f.cbBestOfferEnabled->isChecked();
    o.autoAccept = f.cbAutoAccept->isChecked();
    o.autoDecline = f.cbAutoDecline->isChecked();
    o.addShippingCostToPrice = f.rbAddShippingCostToPrice->isChecked();
    o.onlyWithShippingCost = f.cbOnlyWithShippingCost->isChecked();

    // Starts from the loaded number, so when no button is checked, an out-of-range stored value is
    // written back as it was.
    o.shippingCostPaidBy = kept.shippingCostPaidBy;
    for (std::size_t i = 0; i < m_paidBy.size(); ++i) {
        if (m_paidBy[i]->isChecked()) {
            o.shippingCostPaidBy = static_cast<int>(i);
        }
    }
    o.returnsWithin = chosenKey(f.cbReturnsWithin, kept.returnsWithin);
    o.compatibility = f.cbCompatibility->isChecked();

    // Taken from m_lists.Titles(), the object showOptions handed to titleLineEditor, not from a
    // control of this page.
    o.titleFields = m_lists.Titles().ToString();
    o.countOeNoInTitle = chosenIndex(f.cbCountOeNoInTitle, kept.countOeNoInTitle);
    o.useHTMLFormat = f.cbUseHTMLFormat->isChecked();
    o.htmlTable = f.edtHTMLTable->text();
    o.htmlTableRow = f.edtHTMLTableRow->text();
    o.htmlFirstImgRow = f.edtHTMLFirstImgRow->text();
    o.htmlOtherImgRow = f.edtHTMLOtherImgRow->text();
    o.paymentText = f.mmPaymentText->toPlainText();
    o.returnText = f.mmReturnText->toPlainText();
    return o;
}

// Writes this page's values and then the criteria frame's values into the same batch, both under
// the section LoadOptions set.
void TEbayOptionFrame::SaveOptions(TIniBatch& batch)
{
    SaveEbayOptions(batch, Context().app, Section(), Options());
    m_partProperties->SaveToSection(batch, Section());
}

// Clearing happens with signals blocked, so emptying a box runs no handler. The lists and the
// criteria frame are released afterwards.
void TEbayOptionFrame::ReleaseOptions()
{
    m_ui->titleLineEditor->Clear();
    for (QComboBox* box : {m_ui->cbSite,
                           m_ui->cbFormat,
                           m_ui->cbCurrency,
                           m_ui->cbCounter,
                           m_ui->cbRegion,
                           m_ui->cbDuration,
                           m_ui->cbReturnsWithin}) {
        const QSignalBlocker block(box);
        box->clear();
    }
    m_lists.Release();
    m_partProperties->Release();
}

// The folder dialog starts at the current path; if it is cancelled, the field keeps its text.
void TEbayOptionFrame::btnExportPathClick()
{
    QString folder;
    if (Context().ui.SelectFolder(m_ui->edtExportPath->text(), folder)) {
        m_ui->edtExportPath->setText(folder);
    }
}

void TEbayOptionFrame::btnCategoriesClick()
{
    EditMapping(m_mappingFile, m_categoryFile);
}

// Ignores index -1, which a cleared or unmatched list shows; otherwise it takes the new format and
// refills the durations offered for it.
void TEbayOptionFrame::formatChanged()
{
    if (m_ui->cbFormat->currentIndex() < 0) {
        return;
    }
    m_format = chosenId(m_ui->cbFormat, m_format);
    applyDurationFilter();
}

// Refills the durations for m_format. CheckDuration gets the previous choice and m_loading, and
// decides which duration remains. Its answer becomes m_duration and is selected, and the
// information message appears only when CheckDuration asks for it.
void TEbayOptionFrame::applyDurationFilter()
{
    const QList<TChoiceItem> offered = m_lists.Durations(m_format);
    const QString chosen = m_duration;
    fillChoice(m_ui->cbDuration, offered);
    const TDurationCheck check = CheckDuration(offered, chosen, m_loading);
    m_duration = check.duration;
    selectChoice(m_ui->cbDuration, m_duration);
    if (check.showMessage) {
        Context().ui.ShowInfoMessage(Context().app.GetMessageText(QStringLiteral("msgDurationNotInList")));
    }
}

// EbayControlsFor turns the state of the two switches into the enabling of the shipping-cost check
// box and of the auto-accept/decline pair.
void TEbayOptionFrame::updateEnabling()
{
    const TEbayControlStates states =
        EbayControlsFor(m_ui->rbAddShippingCostToPrice->isChecked(), m_ui->cbBestOfferEnabled->isChecked());
    m_ui->cbOnlyWithShippingCost->setEnabled(states.onlyWithShippingCost);
    m_ui->cbAutoAccept->setEnabled(states.autoAcceptDecline);
    m_ui->cbAutoDecline->setEnabled(states.autoAcceptDecline);
}
