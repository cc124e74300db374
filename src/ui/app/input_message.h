#pragma once

#include <QRect>
#include <QString>

class QLabel;
class QWidget;

/**
 * Tells why a typed value was refused, right below where it was typed: a
 * small note over the window that takes no focus and asks for no click, so
 * the user keeps typing. It goes after a few seconds or with the next note
 * of that window. rect is in the anchor's coordinates; an empty one means
 * the whole anchor.
 */
void ShowInputMessage(QWidget* anchor, const QRect& rect, const QString& text);

/** The note a window shows now, or nullptr. */
QLabel* ShownInputMessage(const QWidget* window);
