#pragma once

#include "options/bmecat_options.h"
#include "options/option_frame.h"

#include <memory>

class QPushButton;
class TFTPOptionFrame;
class TPartPropertiesFrame;
class TShippingFrame;

namespace Ui {
class TBmeCatOptionFrame;
}

/**
 * The options of a format that writes BMEcat catalogues: the page
 * "Allgemein" (catalogue keys, export folder, images on the web server) and
 * the pages of the sub-frames the format has (BmeCatFrameKindFor): always
 * "FTP-Transfer", then "Kriterien" and "Versandkosten" where the format has
 * them. The sub-frames are loaded and saved in the order shipping, part
 * properties, FTP, each with this page's section.
 */
class TBmeCatOptionFrame : public TOptionFrame
{
    Q_OBJECT

public:
    TBmeCatOptionFrame(const OptionContext& context, int formatNumber, QWidget* parent = nullptr);
    ~TBmeCatOptionFrame() override;

    void LoadOptions(const QString& section) override;
    void SaveOptions(TIniBatch& batch) override;
    void ReleaseOptions() override;

    const BmeCatFrameKind& Kind() const { return m_kind; }
    BmeCatOptions Options() const;

    TFTPOptionFrame* FtpFrame() const { return m_ftp; }
    TShippingFrame* ShippingFrame() const { return m_shipping; }
    TPartPropertiesFrame* PartPropertiesFrame() const { return m_partProperties; }

private:
    void setOptions(const BmeCatOptions& options);
    void btnExportPathClick();
    void edtExportPathEditingFinished();
    /** Opens the category mapping editor for the format's mapping file. */
    void btnCategoriesClick();

    std::unique_ptr<Ui::TBmeCatOptionFrame> m_ui;
    BmeCatFrameKind m_kind;
    TFTPOptionFrame* m_ftp = nullptr;
    TShippingFrame* m_shipping = nullptr;
    TPartPropertiesFrame* m_partProperties = nullptr;
    QString m_acceptedFolder; // the folder field's last accepted value
    QPushButton* m_btnCategories = nullptr;
};

/** AutoScout (format 1): no criteria, no shipping page; every save empties KritList. */
class TAS24OptionFrame : public TBmeCatOptionFrame
{
    Q_OBJECT

public:
    explicit TAS24OptionFrame(const OptionContext& context, QWidget* parent = nullptr);
};

/** Motoso (format 2): every page. */
class TMotosoOptionFrame : public TBmeCatOptionFrame
{
    Q_OBJECT

public:
    explicit TMotosoOptionFrame(const OptionContext& context, QWidget* parent = nullptr);
};

/** The maker's catalogue portal (format 6): no registration data. */
class TZedorOptionFrame : public TBmeCatOptionFrame
{
    Q_OBJECT

public:
    explicit TZedorOptionFrame(const OptionContext& context, QWidget* parent = nullptr);
};

/** Autoteile Plus (format 7): no criteria; every save empties KritList. */
class TATPOptionFrame : public TBmeCatOptionFrame
{
    Q_OBJECT

public:
    explicit TATPOptionFrame(const OptionContext& context, QWidget* parent = nullptr);
};
