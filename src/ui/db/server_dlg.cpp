#include "db/server_dlg.h"

#include "ui_server_dlg.h"

#include "app/messages.h"

#include <QHostInfo>
#include <QMenu>
#include <QStyle>

TServerDlg::TServerDlg(QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::TServerDlg>())
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_ui->Image->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon, nullptr, this).pixmap(32, 32));

    auto* hosts = new QMenu(m_ui->edtServerButton);
    hosts->setTitle(MessageText("lblChooseServer"));
    hosts->setToolTipsVisible(true);
    for (const QString& host : KnownHosts()) {
        hosts->addAction(host, this, [this, host] { m_ui->edtServer->setText(host); });
    }
    m_ui->edtServerButton->setMenu(hosts);

    connect(m_ui->edtServer, &QLineEdit::textChanged, this, &TServerDlg::edtServerChange);
    connect(m_ui->btnOk, &QPushButton::clicked, this, &TServerDlg::accept);
    connect(m_ui->btnCancel, &QPushButton::clicked, this, &TServerDlg::reject);
    edtServerChange();
    m_ui->edtServer->setFocus();
    // Tall enough for the wrapped hint text at the dialog's width.
    resize(width(), qMax(height(), sizeHint().height()));
}

TServerDlg::~TServerDlg() = default;

QString TServerDlg::server() const
{
    return m_ui->edtServer->text();
}

QStringList TServerDlg::KnownHosts()
{
    QStringList hosts;
    const QString own = QHostInfo::localHostName();
    if (!own.isEmpty() && own.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0) {
        hosts.append(own);
    }
    hosts.append(QStringLiteral("localhost"));
    return hosts;
}

void TServerDlg::edtServerChange()
{
    m_ui->btnOk->setEnabled(!m_ui->edtServer->text().isEmpty());
}

void TServerDlg::accept()
{
    // Enter in the edit reaches here too: without a name there is nothing to test.
    if (m_ui->edtServer->text().isEmpty()) {
        return;
    }
    if (m_test && !m_test(m_ui->edtServer->text())) {
        return; // the test has told the user why; the dialog stays for another try
    }
    QDialog::accept();
}
