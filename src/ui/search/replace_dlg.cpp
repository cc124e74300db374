#include "search/replace_dlg.h"

#include "ui_replace_dlg.h"

TReplaceDlg::TReplaceDlg(const QString& oldText, QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::TReplaceDlg>())
{
    m_ui->setupUi(this);
    // A small tool window over the main window, without the help button of a plain dialog.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // "&" would turn into a mnemonic: the designation is shown as it is written.
    QString caption = oldText;
    m_ui->cbOptionItem0->setText(caption.replace(QLatin1Char('&'), QLatin1String("&&")));
    m_ui->cbOptionItem0->setChecked(true);
    // The design size, but never less than the controls need with the system's font and scaling.
    setMinimumSize(minimumSize().expandedTo(minimumSizeHint()));
    resize(size().expandedTo(minimumSize()));
    connect(m_ui->btnOk, &QPushButton::clicked, this, &TReplaceDlg::accept);
    connect(m_ui->btnCancel, &QPushButton::clicked, this, &TReplaceDlg::reject);
    m_ui->edtNewText->setFocus();
}

TReplaceDlg::~TReplaceDlg() = default;

QString TReplaceDlg::NewText() const
{
    return m_ui->edtNewText->text();
}

bool TReplaceDlg::AllRows() const
{
    return m_ui->cbOptionItem1->isChecked();
}

bool ExecuteReplaceDlg(QWidget* parent, const QString& oldText, QString& newText, bool& allRows)
{
    TReplaceDlg dlg(oldText, parent);
    if (dlg.exec() != QDialog::Accepted) {
        return false;
    }
    newText = dlg.NewText();
    allRows = dlg.AllRows();
    return true;
}
