/*
 * Provides the option page shared by the BMEcat formats, configured by the BmeCatFrameKind derived
 * from the format number. The constructor hides the registration group when the kind lacks it. It
 * always adds the FTP tab, adds the criteria and shipping tabs as the kind allows, and appends a
 * hidden categories button to the general page. LoadOptions fills the controls through
 * LoadBmeCatOptions and then loads each sub-frame with the same section. SaveOptions writes this
 * page and the sub-frames into one batch. m_acceptedFolder holds the last valid export folder, so
 * an invalid typed folder can be rolled back.
 */
#include "options/bmecat_option_frame.h"

#include "ui_bmecat_option_frame.h"

#include "app/app_mod.h"
#include "app/folder_validation.h"
#include "app/ini_file.h"
#include "app/user_interaction.h"
#include "options/format_registry.h"
#include "options/ftp_option_frame.h"
#include "options/part_properties_frame.h"
#include "options/part_ref_editor.h"
#include "options/shipping_frame.h"

#include <QHBoxLayout>
#include <QPushButton>

TBmeCatOptionFrame::TBmeCatOptionFrame(const OptionContext& context, int formatNumber, QWidget* parent)
    : TOptionFrame(context, formatNumber, parent)
    , m_ui(std::make_unique<Ui::TBmeCatOptionFrame>())
    , m_kind(BmeCatFrameKindFor(formatNumber))
{
    m_ui->setupUi(this);
    // Only the group box is hidden; setOptions still fills its fields, and Options() skips them
    // for such kinds.
    if (!m_kind.registration) {
        m_ui->gbRegistration->hide();
    }
    // The FTP page exists for every kind, so m_ftp is never null after construction and is used
    // without checks.
    m_ftp = new TFTPOptionFrame(context, m_ui->pcOptions);
    m_ftp->setObjectName(QStringLiteral("FTPOptionFrame"));
    m_ui->pcOptions->addTab(m_ftp, QStringLiteral("FTP-Transfer"));
    // The criteria and shipping pages stay null when the kind lacks them, and every later use
    // tests the pointer first.
    if (m_kind.partProperties) {
        m_partProperties = new TPartPropertiesFrame(context, m_ui->pcOptions);
        m_partProperties->setObjectName(QStringLiteral("PartPropertiesFrame"));
        m_ui->pcOptions->addTab(m_partProperties, QStringLiteral("Kriterien"));
    }
    if (m_kind.shipping) {
        m_shipping = new TShippingFrame(context, m_ui->pcOptions);
        m_shipping->setObjectName(QStringLiteral("ShippingFrame"));
        m_ui->pcOptions->addTab(m_shipping, QStringLiteral("Versandkosten"));
    }
    // The category mapping is offered where the format's support folder holds
    // a mapping file and a category tree (LoadOptions decides).
    m_btnCategories = new QPushButton(QStringLiteral("Kategorien"), m_ui->tsGeneral);
    m_btnCategories->setObjectName(QStringLiteral("btnCategories"));
    m_btnCategories->hide();
    auto* categoriesRow = new QHBoxLayout;
    categoriesRow->addStretch();
    categoriesRow->addWidget(m_btnCategories);
    m_ui->generalLayout->addLayout(categoriesRow);
    connect(m_btnCategories, &QPushButton::clicked, this, &TBmeCatOptionFrame::btnCategoriesClick);
    connect(m_ui->btnExportPath, &QToolButton::clicked, this, &TBmeCatOptionFrame::btnExportPathClick);
    connect(m_ui->edtExportPath, &QLineEdit::editingFinished, this, &TBmeCatOptionFrame::edtExportPathEditingFinished);
}

TBmeCatOptionFrame::~TBmeCatOptionFrame() = default;

void TBmeCatOptionFrame::LoadOptions(const QString& section)
{
    // Each load starts on the first tab, whatever page was open before.
    m_ui->pcOptions->setCurrentIndex(0);
    // The section must be set before anything below reads Section().
    SetSection(section);
    const TAppMod& app = Context().app;
    // A fresh TIniFile on the settings file is opened for this read only.
    setOptions(LoadBmeCatOptions(
        TIniFile(app.SettingsFile()), section, m_kind, app.DataFolder(), Context().ui, app.MessageFile()));
    if (m_shipping) {
        m_shipping->LoadFromSection(section);
    }
    if (m_partProperties) {
        m_partProperties->LoadFromSection(section);
    }
    m_ftp->LoadFromSection(section);
    // Visibility is recomputed on every load, because the mapping and category files depend on the
    // section.
    m_btnCategories->setVisible(FindPartRefFiles(app.SysFolder(), section).Usable());
}

void TBmeCatOptionFrame::btnCategoriesClick()
{
    // The files are looked up again at click time rather than cached, so they always match the
    // current section.
    const PartRefFiles files = FindPartRefFiles(Context().app.SysFolder(), Section());
    EditMapping(files.mappingFile, files.categoryFile);
}

void TBmeCatOptionFrame::SaveOptions(TIniBatch& batch)
{
    // SaveBmeCatOptions returns the folder as stored. Writing it back to the field and to
    // m_acceptedFolder makes the next editingFinished with that text a no-op.
    const QString folder = SaveBmeCatOptions(batch, Section(), m_kind, Options(), Context().app.DataFolder());
    m_ui->edtExportPath->setText(folder);
    m_acceptedFolder = folder;
    if (m_shipping) {
        m_shipping->SaveToSection(batch, Section());
    }
    if (m_partProperties) {
        m_partProperties->SaveToSection(batch, Section());
    }
    m_ftp->SaveToSection(batch, Section());
}

// Only the criteria page holds data to release; the FTP and shipping pages are not released here.
void TBmeCatOptionFrame::ReleaseOptions()
{
    if (m_partProperties) {
        m_partProperties->Release();
    }
}

BmeCatOptions TBmeCatOptionFrame::Options() const
{
    BmeCatOptions o;
    // Without registration, supplierId and supplierName keep their BmeCatOptions defaults, even if
    // the hidden fields hold text.
    if (m_kind.registration) {
        o.supplierId = m_ui->edtSupplierId->text();
        o.supplierName = m_ui->edtSupplierName->text();
    }
    o.xml = m_ui->edtXML->text();
    o.bmeCatVersion = m_ui->edtBmeCatVersion->text();
    o.catalogId = m_ui->edtCatalogId->text();
    o.catalogVersion = m_ui->edtCatalogVersion->text();
    o.catalogName = m_ui->edtCatalogName->text();
    o.exportPath = m_ui->edtExportPath->text();
    o.webImages = m_ui->cbWebImages->isChecked();
    o.imageUrl = m_ui->edtImageUrl->text();
    return o;
}

// Resets m_acceptedFolder to the loaded folder, so a later edit is compared against what was
// loaded.
void TBmeCatOptionFrame::setOptions(const BmeCatOptions& options)
{
    m_ui->edtSupplierId->setText(options.supplierId);
    m_ui->edtSupplierName->setText(options.supplierName);
    m_ui->edtXML->setText(options.xml);
    m_ui->edtBmeCatVersion->setText(options.bmeCatVersion);
    m_ui->edtCatalogId->setText(options.catalogId);
    m_ui->edtCatalogVersion->setText(options.catalogVersion);
    m_ui->edtCatalogName->setText(options.catalogName);
    m_ui->edtExportPath->setText(options.exportPath);
    m_acceptedFolder = options.exportPath;
    m_ui->cbWebImages->setChecked(options.webImages);
    m_ui->edtImageUrl->setText(options.imageUrl);
}

void TBmeCatOptionFrame::btnExportPathClick()
{
    QString folder;
    // SelectFolder returns true only when a folder was picked; that folder then goes through the
    // same validation as a typed one.
    if (Context().ui.SelectFolder(m_ui->edtExportPath->text(), folder)) {
        m_ui->edtExportPath->setText(folder);
        edtExportPathEditingFinished();
    }
}

// Example: with "/data/exp" accepted, typing "/data/none" fails validation, so the field returns
// to "/data/exp" and the error is shown.
void TBmeCatOptionFrame::edtExportPathEditingFinished()
{
    // A typed folder must exist; otherwise the field goes back to the last folder it held.
    QString value = m_ui->edtExportPath->text().trimmed();
    // Unchanged text after trimming skips validation, so leaving the field without an edit shows
    // no message; the field then keeps any spaces typed around the folder.
    if (value == m_acceptedFolder) {
        return;
    }
    QString error;
    if (ValidateFolderValue(value, error, Context().app.MessageFile())) {
        m_acceptedFolder = value;
        // The trimmed value is written back, so the field shows exactly what was accepted.
        m_ui->edtExportPath->setText(value);
        return;
    }
    // The field is reset before the message appears, so it already shows the old folder while the
    // message is open.
    m_ui->edtExportPath->setText(m_acceptedFolder);
    Context().ui.ShowInfoMessage(error);
}

// The subclasses only pass their format number; BmeCatFrameKindFor turns that number into the set
// of pages.
TAS24OptionFrame::TAS24OptionFrame(const OptionContext& context, QWidget* parent)
    : TBmeCatOptionFrame(context, FormatAutoScout, parent)
{
}

TMotosoOptionFrame::TMotosoOptionFrame(const OptionContext& context, QWidget* parent)
    : TBmeCatOptionFrame(context, FormatMotoso, parent)
{
}

TZedorOptionFrame::TZedorOptionFrame(const OptionContext& context, QWidget* parent)
    : TBmeCatOptionFrame(context, FormatZedor, parent)
{
}

TATPOptionFrame::TATPOptionFrame(const OptionContext& context, QWidget* parent)
    : TBmeCatOptionFrame(context, FormatAutoteilePlus, parent)
{
}
