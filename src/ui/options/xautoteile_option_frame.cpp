/*
 * Option page of the 3x-Autoteile format. The constructor hides the FTP subpage and makes the
 * three line identifier fields rewrite what is typed through NormalizeLineIdentifier. LoadOptions
 * records the section with SetSection and fills the widgets from LoadXAutoteileOptions.
 * SaveOptions gathers the widgets through Options() and writes them to that same Section() through
 * the batch, so LoadOptions must run before SaveOptions.
 */
#include "options/xautoteile_option_frame.h"

#include "ui_xautoteile_option_frame.h"

#include "app/user_interaction.h"
#include "options/format_registry.h"

TXAutoteileOptionFrame::TXAutoteileOptionFrame(const OptionContext& context, QWidget* parent)
    : TOptionFrame(context, FormatXAutoteile, parent)
    , m_ui(std::make_unique<Ui::TXAutoteileOptionFrame>())
{
    m_ui->setupUi(this);
    // The format has no FTP settings of its own; the page stays for its place only.
    m_ui->pcOptions->setTabVisible(m_ui->pcOptions->indexOf(m_ui->tsFtp), false);
    connect(m_ui->btnExportPath, &QToolButton::clicked, this, &TXAutoteileOptionFrame::btnExportPathClick);
    // The identifiers are upper case: what is typed is shown so at once.
    for (QLineEdit* edit : {m_ui->edtLineIndifierA, m_ui->edtLineIndifierB, m_ui->edtLineIndifierC}) {
        // textEdited fires only for the user's typing, not for setText, so rewriting the text does
        // not call this again. Restoring the cursor keeps it where the user was typing instead of
        // at the end.
        connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
            const QString upper = NormalizeLineIdentifier(text);
            if (upper != text) {
                const int cursor = edit->cursorPosition();
                edit->setText(upper);
                edit->setCursorPosition(cursor);
            }
        });
    }
}

TXAutoteileOptionFrame::~TXAutoteileOptionFrame() = default;

void TXAutoteileOptionFrame::LoadOptions(const QString& section)
{
    // Each load opens on the first subpage.
    m_ui->pcOptions->setCurrentIndex(0);
    SetSection(section);
    const TXAutoteileOptions o = LoadXAutoteileOptions(Context().app, section, Context().ui);
    m_ui->edtFieldDelimiter->setText(o.fieldDelimiter);
    m_ui->edtFieldQualifier->setText(o.fieldQualifier);
    m_ui->seHeaderFieldCount->setValue(o.headerFieldCount);
    m_ui->seCarFieldCount->setValue(o.carFieldCount);
    m_ui->sePartFieldCount->setValue(o.partFieldCount);
    m_ui->edtLineIndifierA->setText(o.lineIndifierA);
    m_ui->edtLineIndifierB->setText(o.lineIndifierB);
    m_ui->edtLineIndifierC->setText(o.lineIndifierC);
    m_ui->edtExportPath->setText(o.exportPath);
}

TXAutoteileOptions TXAutoteileOptionFrame::Options() const
{
    TXAutoteileOptions o;
    o.fieldDelimiter = m_ui->edtFieldDelimiter->text();
    o.fieldQualifier = m_ui->edtFieldQualifier->text();
    o.headerFieldCount = m_ui->seHeaderFieldCount->value();
    o.carFieldCount = m_ui->seCarFieldCount->value();
    o.partFieldCount = m_ui->sePartFieldCount->value();
    o.lineIndifierA = m_ui->edtLineIndifierA->text();
    o.lineIndifierB = m_ui->edtLineIndifierB->text();
    o.lineIndifierC = m_ui->edtLineIndifierC->text();
    o.exportPath = m_ui->edtExportPath->text();
    return o;
}

void TXAutoteileOptionFrame::SaveOptions(TIniBatch& batch)
{
    // This may throw AppError. btnOkClick catches it, so the batch is not committed.
    SaveXAutoteileOptions(batch, Context().app, Section(), Options());
}

void TXAutoteileOptionFrame::btnExportPathClick()
{
    QString folder;
    if (Context().ui.SelectFolder(m_ui->edtExportPath->text(), folder)) {
        // The folder is taken as returned; no trailing slash is added here.
        m_ui->edtExportPath->setText(folder);
    }
}
