/*
 * Provides the option page of the CSV format and, through the protected constructor, of ATM. The
 * constructor places the FTP, criteria and shipping frames in their hosts. It wires both shipping
 * radio buttons to showShippingChoice, which shows either the shipping frame or the sales-price
 * group. LoadOptions reads TCsvOptions and the title list through LoadCsvOptions, fills the
 * controls and refreshes that choice, then loads the three frames. SaveOptions writes Options()
 * and the FTP and criteria frames, and writes the shipping frame only while it is shown.
 */
#include "options/csv_option_frame.h"

#include "ui_csv_option_frame.h"

#include "app/app_mod.h"
#include "app/user_interaction.h"
#include "options/format_registry.h"
#include "options/ftp_option_frame.h"
#include "options/part_properties_frame.h"
#include "options/shipping_frame.h"

// The public constructor delegates with FormatTeilehaber; TATMOptionFrame reaches the protected
// one with its own number.
TthOptionFrame::TthOptionFrame(const OptionContext& context, QWidget* parent)
    : TthOptionFrame(context, FormatTeilehaber, parent)
{
}

TthOptionFrame::TthOptionFrame(const OptionContext& context, int formatNumber, QWidget* parent)
    : TOptionFrame(context, formatNumber, parent)
    , m_ui(std::make_unique<Ui::TthOptionFrame>())
{
    m_ui->setupUi(this);
    m_ftp = new TFTPOptionFrame(context, m_ui->tsFtp);
    m_ui->ftpLayout->addWidget(m_ftp);
    m_partProperties = new TPartPropertiesFrame(context, m_ui->tsCriteria);
    m_ui->criteriaLayout->addWidget(m_partProperties);
    m_shipping = new TShippingFrame(context, m_ui->shippingFrameHost);
    m_ui->shippingFrameLayout->addWidget(m_shipping);
    connect(m_ui->btnExportPath, &QToolButton::clicked, this, &TthOptionFrame::btnExportPathClick);
    // Switching the choice toggles both buttons, so showShippingChoice runs twice; it only reads
    // the current state, so the second run changes nothing.
    connect(m_ui->rbWithShippingCosts, &QRadioButton::toggled, this, &TthOptionFrame::showShippingChoice);
    connect(m_ui->rbFreeShipping, &QRadioButton::toggled, this, &TthOptionFrame::showShippingChoice);
    // Matches the visibility to the form's initial check state before any section is loaded.
    showShippingChoice();
}

TthOptionFrame::~TthOptionFrame() = default;

void TthOptionFrame::LoadOptions(const QString& section)
{
    m_ui->pcOptions->setCurrentIndex(0);
    SetSection(section);
    // The editor is emptied before LoadCsvOptions refills m_titles, and it shows the list again
    // after the fields are set.
    m_ui->titleLineEditor->Clear();
    const TCsvOptions o = LoadCsvOptions(Context().app, section, m_titles, Context().ui);
    m_ui->edtExportPath->setText(o.exportPath);
    m_ui->edtImageUrl->setText(o.imageUrl);
    m_ui->edtTraderId->setText(o.traderId);
    m_ui->cbCarReference->setChecked(o.carReference);
    m_ui->titleLineEditor->Show(m_titles);
    (o.freeShipping == 0 ? m_ui->rbWithShippingCosts : m_ui->rbFreeShipping)->setChecked(true);
    (o.addShippingCostToPrice ? m_ui->rbAddShippingCostToPrice : m_ui->rbKeepPrice)->setChecked(true);
    m_ui->cbOnlyPartsWithShippingCosts->setChecked(o.onlyPartsWithShippingCosts);
    // setChecked emits no toggled signal when a button is already checked, so the visibility is
    // refreshed explicitly here.
    showShippingChoice();
    // The embedded frames load after this page's own controls, each from the same section.
    m_ftp->LoadFromSection(section);
    m_partProperties->LoadFromSection(section);
    m_shipping->LoadFromSection(section);
}

TCsvOptions TthOptionFrame::Options() const
{
    TCsvOptions o;
    o.exportPath = m_ui->edtExportPath->text();
    o.imageUrl = m_ui->edtImageUrl->text();
    o.traderId = m_ui->edtTraderId->text();
    o.carReference = m_ui->cbCarReference->isChecked();
    o.titleFields = m_titles.ToString();
    // Free shipping is stored as the number 1 and shipping costs as 0.
    o.freeShipping = m_ui->rbFreeShipping->isChecked() ? 1 : 0;
    o.addShippingCostToPrice = m_ui->rbAddShippingCostToPrice->isChecked();
    o.onlyPartsWithShippingCosts = m_ui->cbOnlyPartsWithShippingCosts->isChecked();
    return o;
}

void TthOptionFrame::SaveOptions(TIniBatch& batch)
{
    const TCsvOptions o = Options();
    SaveCsvOptions(batch, Context().app, Section(), o);
    m_ftp->SaveToSection(batch, Section());
    m_partProperties->SaveToSection(batch, Section());
    // The shipping frame's choice replaces the price group's check box while it is the one shown.
    if (ShippingFrameShown(o.freeShipping)) {
        m_shipping->SaveToSection(batch, Section());
    }
}

// The editor is cleared before the list it shows is released.
void TthOptionFrame::ReleaseOptions()
{
    m_ui->titleLineEditor->Clear();
    m_titles.Release();
    m_partProperties->Release();
}

void TthOptionFrame::btnExportPathClick()
{
    QString folder;
    if (Context().ui.SelectFolder(m_ui->edtExportPath->text(), folder)) {
        m_ui->edtExportPath->setText(folder);
    }
}

void TthOptionFrame::showShippingChoice()
{
    // Uses the same 0/1 mapping as Options(), so what is visible matches what SaveOptions will
    // treat as shown.
    const int freeShipping = m_ui->rbFreeShipping->isChecked() ? 1 : 0;
    m_ui->shippingFrameHost->setVisible(ShippingFrameShown(freeShipping));
    m_ui->gbSalesPrice->setVisible(PriceGroupShown(freeShipping));
}

TATMOptionFrame::TATMOptionFrame(const OptionContext& context, QWidget* parent)
    : TthOptionFrame(context, FormatATM, parent)
{
    setObjectName(QStringLiteral("TATMOptionFrame"));
}
