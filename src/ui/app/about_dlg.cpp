#include "app/about_dlg.h"

#include "ui_about_dlg.h"

#include "app/app_icon.h"
#include "app/app_mod.h"
#include "app/format_image.h"
#include "app/version_info.h"
#include "options/format_registry.h"

#include <QApplication>
#include <QLabel>

namespace {

constexpr int kLogoWidth = 96;
constexpr int kLogoHeight = 55;

} // namespace

TAboutDlg::TAboutDlg(const TAppMod& app, const TzdVersionInfo& info, const QDate& today, QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::TAboutDlg>())
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    connect(m_ui->btnOk, &QPushButton::clicked, this, &QDialog::accept);
    FormCreate(app, info, today);
}

TAboutDlg::~TAboutDlg() = default;

void TAboutDlg::FormCreate(const TAppMod& app, const TzdVersionInfo& info, const QDate& today)
{
    // The application's window icon is used when one is set, else the built-in icon.
    const QIcon icon = QApplication::windowIcon().isNull() ? PorteloIcon() : QApplication::windowIcon();
    m_ui->appImg->setPixmap(icon.pixmap(32, 32));
    m_ui->lblProductName->setText(info.ProductName());
    m_ui->lblVersion->setText(info.FileVersion());
    m_ui->lblCopyright->setText(CopyrightLine(info.FirstYear(), info.LegalCopyright(), today));

    // One slot per registered format, one under another; a format without a
    // logo file keeps its empty slot.
    const QList<ExportFormatEntry> formats = readExportFormats(app.SettingsFile());
    for (int i = 0; i < formats.size(); ++i) {
        auto* logo = new QLabel(m_ui->pnlFormatContents);
        // The object name and the tag hold the format's position, so the third format gets
        // "Image_2" and tag 2.
        logo->setObjectName(QStringLiteral("Image_%1").arg(i));
        logo->setProperty("tag", i);
        logo->setFixedSize(kLogoWidth, kLogoHeight);
        logo->setToolTip(formats.at(i).section);
        // The label is parented and sized before loading, so a format whose logo fails still
        // leaves a label of the same size.
        LoadFormatImage(logo, app, formats.at(i).section);
        m_ui->logoLayout->addWidget(logo);
    }
    // The stretch after the last label takes the leftover space, so the logos stay together at the
    // layout's start.
    m_ui->logoLayout->addStretch(1);
}

void ShowAbout(QWidget* owner, const TAppMod& app)
{
    TAboutDlg dlg(app, TzdVersionInfo(), QDate::currentDate(), owner);
    dlg.exec();
}
