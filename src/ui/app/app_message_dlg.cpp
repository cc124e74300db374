#include "app/app_message_dlg.h"

#include "ui_app_message_dlg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>

namespace {

QStyle::StandardPixmap pictureOf(MessageDlgKind kind)
{
    switch (kind) {
    case MessageDlgKind::Error:
        return QStyle::SP_MessageBoxCritical;
    case MessageDlgKind::Question:
    case MessageDlgKind::SaveQuestion:
        return QStyle::SP_MessageBoxQuestion;
    case MessageDlgKind::RecoveryQuestion:
        return QStyle::SP_MessageBoxWarning; // something went wrong before the question
    case MessageDlgKind::Info:
        break;
    }
    return QStyle::SP_MessageBoxInformation;
}

// The window the message belongs to when the caller names none: centred over it.
QWidget* ownerOr(QWidget* parent)
{
    return parent != nullptr ? parent : QApplication::activeWindow();
}

} // namespace

TAppMessageDlg::TAppMessageDlg(MessageDlgKind kind, const QString& text, QWidget* parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::TAppMessageDlg>())
    , m_look(LookOfMessageDlg(kind))
{
    m_ui->setupUi(this);
    // A dialog border without system menu or close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(m_look.caption);
    m_ui->Image->setPixmap(style()->standardIcon(pictureOf(kind), nullptr, this).pixmap(32, 32));
    m_ui->btnOk->setVisible(m_look.showOk);
    m_ui->btnYes->setVisible(m_look.showYesNo);
    m_ui->btnNo->setVisible(m_look.showYesNo);
    m_ui->btnCancel->setVisible(m_look.showCancel);
    if (!m_look.yesCaption.isEmpty()) {
        m_ui->btnYes->setText(m_look.yesCaption);
    }
    if (!m_look.noCaption.isEmpty()) {
        m_ui->btnNo->setText(m_look.noCaption);
    }
    m_ui->lblText->setText(text);

    connect(m_ui->btnOk, &QPushButton::clicked, this, [this] { done(static_cast<int>(DialogResult::Ok)); });
    connect(m_ui->btnYes, &QPushButton::clicked, this, [this] { done(static_cast<int>(DialogResult::Yes)); });
    connect(m_ui->btnNo, &QPushButton::clicked, this, [this] { done(static_cast<int>(DialogResult::No)); });
    connect(m_ui->btnCancel, &QPushButton::clicked, this, [this] { done(static_cast<int>(DialogResult::Cancel)); });

    // Enter answers Ok; the question has no default answer.
    m_ui->btnOk->setDefault(m_look.showOk);
    (m_look.showOk ? m_ui->btnOk : m_ui->btnYes)->setFocus();
    fitText();
}

TAppMessageDlg::~TAppMessageDlg() = default;

void TAppMessageDlg::fitText()
{
    // A text area of 340 × 40 is the least; a longer text widens the
    // dialog to two thirds of the screen and then makes it taller, and a text
    // that does not fit even then scrolls.
    const QScreen* shown = ownerOr(parentWidget()) != nullptr ? ownerOr(parentWidget())->screen() : screen();
    const QRect area = shown != nullptr ? shown->availableGeometry() : QRect(0, 0, 1024, 768);
    const int chromeWidth = 120;  // picture, margins and spacing beside the text
    const int chromeHeight = 100; // button bar, margins, title
    const int maxWidth = qMax(340, area.width() * 2 / 3 - chromeWidth);
    const int maxHeight = qMax(40, area.height() * 2 / 3 - chromeHeight);

    QLabel* label = m_ui->lblText;
    const QFontMetrics metrics(label->font());
    const QRect natural =
        metrics.boundingRect(QRect(0, 0, maxWidth, 100000), Qt::TextWordWrap | Qt::TextExpandTabs, label->text());
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    int width = qBound(340, natural.width() + 8, maxWidth);
    int height = label->heightForWidth(width);
    if (height > maxHeight) {
        // The scroll bar takes part of the width: wrap for what remains.
        height = maxHeight;
        width = qMin(maxWidth, width + scrollBar);
    }
    m_ui->textScrollArea->setMinimumSize(width, qMax(40, height));
    adjustSize();
}

DialogResult TAppMessageDlg::Show(MessageDlgKind kind, const QString& text, QWidget* parent)
{
    // Created for one message and destroyed after it, also when showing fails.
    TAppMessageDlg dlg(kind, text, ownerOr(parent));
    return static_cast<DialogResult>(dlg.exec());
}

void TAppMessageDlg::reject()
{
    // Reached by a close through the window manager (Escape is handled below).
    done(static_cast<int>(m_look.escapeAnswers ? m_look.escapeResult : DialogResult::Cancel));
}

void TAppMessageDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Cancel)) {
        if (m_look.escapeAnswers) {
            done(static_cast<int>(m_look.escapeResult));
        }
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ShowInfoMessage(const QString& text, QWidget* parent)
{
    TAppMessageDlg::Show(MessageDlgKind::Info, text, parent);
}

void ShowErrorMessage(const QString& text, QWidget* parent)
{
    TAppMessageDlg::Show(MessageDlgKind::Error, text, parent);
}

DialogResult AskQuestion(const QString& text, QWidget* parent)
{
    return TAppMessageDlg::Show(MessageDlgKind::Question, text, parent);
}

RecoveryAnswer AskRecovery(const QString& text, QWidget* parent)
{
    return TAppMessageDlg::Show(MessageDlgKind::RecoveryQuestion, text, parent) == DialogResult::No
               ? RecoveryAnswer::Discard
               : RecoveryAnswer::Restore;
}

SaveChangesAnswer AskSaveChanges(const QString& text, QWidget* parent)
{
    switch (TAppMessageDlg::Show(MessageDlgKind::SaveQuestion, text, parent)) {
    case DialogResult::Yes:
        return SaveChangesAnswer::Save;
    case DialogResult::No:
        return SaveChangesAnswer::Discard;
    default:
        return SaveChangesAnswer::Cancel;
    }
}
