#pragma once

#include "options/csv_options.h"
#include "options/option_frame.h"
#include "options/title_fields.h"

#include <memory>

class TFTPOptionFrame;
class TPartPropertiesFrame;
class TShippingFrame;

namespace Ui {
class TthOptionFrame;
}

/**
 * The page of a CSV format (Teilehaber): export folder, image address, trader
 * id, the vehicle list, the FTP settings, the criteria exported as
 * properties, the shipping choice and the title line. What it loads and saves
 * is LoadCsvOptions / SaveCsvOptions; the page shows it.
 *
 * On "Versand" the shipping frame is shown with shipping costs and the price
 * group with free shipping; OnlyPartsWithShippingCosts is stored from the one
 * that is shown.
 */
class TthOptionFrame : public TOptionFrame
{
    Q_OBJECT

public:
    explicit TthOptionFrame(const OptionContext& context, QWidget* parent = nullptr);
    ~TthOptionFrame() override;

    void LoadOptions(const QString& section) override;
    void SaveOptions(TIniBatch& batch) override;
    void ReleaseOptions() override;

    /** The values of the controls of this page (not of the embedded frames). */
    TCsvOptions Options() const;

    TFTPOptionFrame* FtpFrame() const { return m_ftp; }
    TPartPropertiesFrame* PartPropertiesFrame() const { return m_partProperties; }
    TShippingFrame* ShippingFrame() const { return m_shipping; }

protected:
    TthOptionFrame(const OptionContext& context, int formatNumber, QWidget* parent);

private:
    void btnExportPathClick();
    void showShippingChoice();

    std::unique_ptr<Ui::TthOptionFrame> m_ui;
    TTitleFieldList m_titles;
    TFTPOptionFrame* m_ftp = nullptr;
    TPartPropertiesFrame* m_partProperties = nullptr;
    TShippingFrame* m_shipping = nullptr;
};

/** The page of the ATM format: the Teilehaber page under another format number. */
class TATMOptionFrame : public TthOptionFrame
{
    Q_OBJECT

public:
    explicit TATMOptionFrame(const OptionContext& context, QWidget* parent = nullptr);
};
