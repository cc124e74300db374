/*
 * Shows and edits one format's FTP transfer settings. LoadFromSection reads them from the settings
 * file with the program's password key and hands them to SetSettings, which keeps a copy in
 * m_settings and fills the controls. Settings builds its result on that copy, so values the page
 * has no field for are written back as loaded. The protocol box controls which fields are enabled
 * on every index change. Only a protocol the user picks swaps a port left at 21 or 22.
 */
#include "options/ftp_option_frame.h"

#include "ui_ftp_option_frame.h"

#include "app/app_mod.h"
#include "app/ini_file.h"
#include "app/user_interaction.h"

#include <QFileInfo>
#include <QValidator>

namespace {

/** A port number from 1 to 65535 as typed: other characters, a leading 0 and larger numbers are refused. */
class PortValidator : public QValidator
{
public:
    using QValidator::QValidator;

    // An empty field is Intermediate, so the user can erase it and type again. Other text is
    // Acceptable only when IsFtpPortText accepts it; Invalid makes the line edit refuse the
    // keystroke.
    State validate(QString& input, int&) const override
    {
        if (input.isEmpty()) {
            return Intermediate;
        }
        return IsFtpPortText(input) ? Acceptable : Invalid;
    }
};

const QString kCaFileFilter = QStringLiteral("Zertifikate (*.pem;*.crt)|*.pem;*.crt|Alle Dateien (*)|*");
const QString kAnyFileFilter = QStringLiteral("Alle Dateien (*)|*");

constexpr int kFtpPort = 21;
constexpr int kSshPort = 22;

} // namespace

// The validator is parented to the port field, so it lives as long as the field. SetSettings with
// default settings fills the controls and sets the enabling before anything is loaded.
TFTPOptionFrame::TFTPOptionFrame(const OptionContext& context, QWidget* parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui::TFTPOptionFrame>())
    , m_context(context)
{
    m_ui->setupUi(this);
    m_ui->edtFTPPort->setValidator(new PortValidator(m_ui->edtFTPPort));
    connect(m_ui->btnPWD, &QToolButton::toggled, this, &TFTPOptionFrame::btnPWDClick);
    connect(m_ui->btnFTPCAFile, &QToolButton::clicked, this, &TFTPOptionFrame::btnFTPCAFileClick);
    connect(m_ui->btnSftpKeyFile, &QToolButton::clicked, this, &TFTPOptionFrame::btnSftpKeyFileClick);
    connect(m_ui->btnSftpKnownHosts, &QToolButton::clicked, this, &TFTPOptionFrame::btnSftpKnownHostsClick);
    connect(m_ui->cbFTPTyp, &QComboBox::currentIndexChanged, this, &TFTPOptionFrame::cbFTPTypChange);
    // activated fires only on the user's choice, not on setCurrentIndex, so loading settings never
    // rewrites the port.
    connect(m_ui->cbFTPTyp, &QComboBox::activated, this, &TFTPOptionFrame::cbFTPTypActivated);
    SetSettings(FtpSettings());
}

TFTPOptionFrame::~TFTPOptionFrame() = default;

void TFTPOptionFrame::LoadFromSection(const QString& section)
{
    const TIniFile ini(m_context.app.SettingsFile());
    SetSettings(LoadFtpSettings(ini, section, m_context.app.PasswordKey()));
}

void TFTPOptionFrame::SaveToSection(TIniBatch& batch, const QString& section) const
{
    SaveFtpSettings(batch, section, Settings(), m_context.app.PasswordKey());
}

FtpSettings TFTPOptionFrame::Settings() const
{
    // What the page has no field for (retries, delay, proxy) stays as it was loaded.
    FtpSettings s = m_settings;
    s.type = m_ui->cbFTPTyp->currentIndex();
    s.userName = m_ui->edtFTPUserName->text();
    s.password = m_ui->edtFTPPwd->text();
    s.server = m_ui->edtFTPServer->text();
    s.port = FtpPortFromText(m_ui->edtFTPPort->text());
    s.folder = m_ui->edtFTPFolder->text();
    s.autoStart = m_ui->cbFtpAutoStart->isChecked();
    s.passive = m_ui->cbPassivMode->isChecked();
    s.caFile = m_ui->edtFTPCAFile->text();
    s.sftpKeyFile = m_ui->edtSftpKeyFile->text();
    s.sftpKnownHosts = m_ui->edtSftpKnownHosts->text();
    s.atomicUpload = m_ui->cbFtpAtomicUpload->isChecked();
    return s;
}

// cbFTPTypChange is called explicitly, since setCurrentIndex emits nothing when the index stays
// the same, and the enabling would otherwise stay as it was.
void TFTPOptionFrame::SetSettings(const FtpSettings& settings)
{
    m_settings = settings;
    m_ui->cbFTPTyp->setCurrentIndex(settings.type);
    m_ui->edtFTPUserName->setText(settings.userName);
    m_ui->edtFTPPwd->setText(settings.password);
    m_ui->edtFTPServer->setText(settings.server);
    m_ui->edtFTPPort->setText(QString::number(settings.port));
    m_ui->edtFTPFolder->setText(settings.folder);
    m_ui->cbFtpAutoStart->setChecked(settings.autoStart);
    m_ui->cbPassivMode->setChecked(settings.passive);
    m_ui->edtFTPCAFile->setText(settings.caFile);
    m_ui->edtSftpKeyFile->setText(settings.sftpKeyFile);
    m_ui->edtSftpKnownHosts->setText(settings.sftpKnownHosts);
    m_ui->cbFtpAtomicUpload->setChecked(settings.atomicUpload);
    cbFTPTypChange(m_ui->cbFTPTyp->currentIndex());
}

// While the button is down the password shows as plain text; when it is released the password is
// masked again.
void TFTPOptionFrame::btnPWDClick(bool down)
{
    m_ui->edtFTPPwd->setEchoMode(down ? QLineEdit::Normal : QLineEdit::Password);
}

// The dialog starts in the folder of the current file, or with no folder when the field is empty.
// The field changes only when a file is picked.
void TFTPOptionFrame::chooseFile(QLineEdit* edit, const QString& filter)
{
    const QString current = edit->text();
    QString file = current;
    if (m_context.ui.SelectOpenFile(current.isEmpty() ? QString() : QFileInfo(current).absolutePath(), filter, file)) {
        edit->setText(file);
    }
}

void TFTPOptionFrame::btnFTPCAFileClick()
{
    chooseFile(m_ui->edtFTPCAFile, kCaFileFilter);
}

void TFTPOptionFrame::btnSftpKeyFileClick()
{
    chooseFile(m_ui->edtSftpKeyFile, kAnyFileFilter);
}

void TFTPOptionFrame::btnSftpKnownHostsClick()
{
    chooseFile(m_ui->edtSftpKnownHosts, kAnyFileFilter);
}

void TFTPOptionFrame::cbFTPTypChange(int index)
{
    // Each protocol's own fields are enabled with it; their values are kept and stored either way.
    const bool tls = index == FtpKeys::TypeFtps;
    m_ui->lblFTPCAFile->setEnabled(tls);
    m_ui->edtFTPCAFile->setEnabled(tls);
    m_ui->btnFTPCAFile->setEnabled(tls);
    const bool sftp = index == FtpKeys::TypeSftp;
    for (QWidget* w : {static_cast<QWidget*>(m_ui->lblSftpKeyFile),
                       static_cast<QWidget*>(m_ui->edtSftpKeyFile),
                       static_cast<QWidget*>(m_ui->btnSftpKeyFile),
                       static_cast<QWidget*>(m_ui->lblSftpKnownHosts),
                       static_cast<QWidget*>(m_ui->edtSftpKnownHosts),
                       static_cast<QWidget*>(m_ui->btnSftpKnownHosts)}) {
        w->setEnabled(sftp);
    }
    // SSH has no data connections, so the passive mode means nothing there.
    m_ui->cbPassivMode->setEnabled(!sftp);
}

// Only the exact texts "21" and "22" are swapped. Choosing SFTP with 21 gives 22; choosing another
// protocol with 22 gives 21; a port such as 2121 stays.
void TFTPOptionFrame::cbFTPTypActivated(int index)
{
    const QString port = m_ui->edtFTPPort->text();
    if (index == FtpKeys::TypeSftp && port == QString::number(kFtpPort)) {
        m_ui->edtFTPPort->setText(QString::number(kSshPort));
    } else if (index != FtpKeys::TypeSftp && port == QString::number(kSshPort)) {
        m_ui->edtFTPPort->setText(QString::number(kFtpPort));
    }
}
