/*
 * Shows a short note as a label laid over a window. Each window has one such label, found by its
 * object name among the window's direct children. It is created on first use together with a
 * single-shot timer child that hides it. Each call replaces the text, sizes and places the label
 * near the field and restarts the timer. ShownInputMessage returns the label only while it is
 * visible.
 */
#include "app/input_message.h"

#include <QLabel>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

namespace {

const QString kObjectName = QStringLiteral("inputMessage");
// How long a note stays, counted from the latest call.
constexpr int kShownMs = 8000;
constexpr int kMaxWidth = 420;

} // namespace

void ShowInputMessage(QWidget* anchor, const QRect& rect, const QString& text)
{
    QWidget* window = anchor->window();
    auto* note = window->findChild<QLabel*>(kObjectName, Qt::FindDirectChildrenOnly);
    if (note == nullptr) {
        note = new QLabel(window);
        note->setObjectName(kObjectName);
        note->setWordWrap(true);
        note->setFrameShape(QFrame::Box);
        note->setMargin(4);
        note->setPalette(QToolTip::palette());
        note->setAutoFillBackground(true);
        note->setFocusPolicy(Qt::NoFocus);
        auto* timer = new QTimer(note);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, note, &QWidget::hide);
    }
    note->setText(text);
    // A 1000 px window gives 420 and a 100 px one gives 96; max(1, …) keeps the width positive in
    // tiny windows.
    const int width = std::min(kMaxWidth, std::max(1, window->width() - 4));
    note->setFixedWidth(width);
    // With word wrap the height follows from the width, so it is set after the width.
    note->setFixedHeight(note->heightForWidth(width));

    // Below the field; above it when there is no room below; always inside the window.
    const QRect area = rect.isEmpty() ? anchor->rect() : rect;
    // Mapped into window coordinates because the label is a child of the window, not of the
    // anchor.
    const QRect field(anchor->mapTo(window, area.topLeft()), area.size());
    int y = field.bottom() + 2;
    if (y + note->height() > window->height()) {
        // For a window 300 high, a field bottom of 280 and a note 40 high, y = 282 would overflow,
        // so the note goes 2 px above the field, and never above 0.
        y = std::max(0, field.top() - note->height() - 2);
    }
    // Keeps the note from running past the right edge; a note wider than the window starts at 0.
    const int x = std::clamp(field.left(), 0, std::max(0, window->width() - note->width()));
    note->move(x, y);
    note->show();
    note->raise();
    // Restarting means the time runs from the latest note.
    note->findChild<QTimer*>()->start(kShownMs);
}

QLabel* ShownInputMessage(const QWidget* window)
{
    auto* note = window->findChild<QLabel*>(kObjectName, Qt::FindDirectChildrenOnly);
    return note != nullptr && !note->isHidden() ? note : nullptr;
}
