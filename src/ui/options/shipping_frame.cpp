/*
 * Edits one format's shipping-cost options. Two pairs of radio buttons are each stored as one
 * flag, and two percent fields complete the options. LoadFromSection reads a section of the
 * settings file through TIniFile, and SaveToSection writes the same values through the caller's
 * batch. Options() always reads the widgets directly, and applyControlStates enables the groups
 * and fields from it through ShippingControlsFor. It reruns after each radio toggle and after
 * SetOptions.
 */
#include "options/shipping_frame.h"

#include "ui_shipping_frame.h"

#include "app/app_mod.h"
#include "app/ini_file.h"
#include "options/shipping_options.h"

TShippingFrame::TShippingFrame(const OptionContext& context, QWidget* parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::TShippingFrame>())
    , m_context(context)
{
    m_ui->setupUi(this);
    m_ui->edtPriceUpdatePercent->SetRule(TypedNumberRules::Percent, m_context.app.MessageFile());
    m_ui->edtShippingCostsPercent->SetRule(TypedNumberRules::Percent, m_context.app.MessageFile());
    // Each toggle re-derives which controls are enabled. The call at the end of the constructor
    // sets the states for the form's initial choices.
    for (QRadioButton* button : {m_ui->rbOnlyPartsWithShippingCosts,
                                 m_ui->rbAllParts,
                                 m_ui->rbNoShippingCosts,
                                 m_ui->rbShippingCostsByPrice}) {
        connect(button, &QRadioButton::toggled, this, &TShippingFrame::applyControlStates);
    }
    applyControlStates();
}

TShippingFrame::~TShippingFrame() = default;

void TShippingFrame::LoadFromSection(const QString& section)
{
    SetOptions(LoadShippingOptions(TIniFile(m_context.app.SettingsFile()), section));
}

void TShippingFrame::SaveToSection(TIniBatch& batch, const QString& section) const
{
    SaveShippingOptions(batch, section, Options());
}

ShippingOptions TShippingFrame::Options() const
{
    ShippingOptions o;
    // Each pair is stored as the checked state of its first button only.
    o.onlyPartsWithShippingCosts = m_ui->rbOnlyPartsWithShippingCosts->isChecked();
    o.noShippingCosts = m_ui->rbNoShippingCosts->isChecked();
    o.priceUpdatePercent = m_ui->edtPriceUpdatePercent->Value();
    o.shippingCostsPercent = m_ui->edtShippingCostsPercent->Value();
    return o;
}

void TShippingFrame::SetOptions(const ShippingOptions& options)
{
    (options.onlyPartsWithShippingCosts ? m_ui->rbOnlyPartsWithShippingCosts : m_ui->rbAllParts)->setChecked(true);
    (options.noShippingCosts ? m_ui->rbNoShippingCosts : m_ui->rbShippingCostsByPrice)->setChecked(true);
    m_ui->edtPriceUpdatePercent->SetValue(options.priceUpdatePercent);
    m_ui->edtShippingCostsPercent->SetValue(options.shippingCostsPercent);
    // This is called explicitly because the percent values trigger nothing, and a button that is
    // already checked emits no toggled.
    applyControlStates();
}

void TShippingFrame::applyControlStates()
{
    // The states come from the widgets as they stand now, not from a stored copy.
    const ShippingControlStates states = ShippingControlsFor(Options());
    m_ui->gbNoShippingCosts->setEnabled(states.noShippingGroup);
    m_ui->lblPriceUpdate->setEnabled(states.priceUpdatePercent);
    m_ui->edtPriceUpdatePercent->setEnabled(states.priceUpdatePercent);
    m_ui->lblPriceUpdateUnit->setEnabled(states.priceUpdatePercent);
    m_ui->lblShippingCosts->setEnabled(states.shippingCostsPercent);
    m_ui->edtShippingCostsPercent->setEnabled(states.shippingCostsPercent);
    m_ui->lblShippingCostsUnit->setEnabled(states.shippingCostsPercent);
}
