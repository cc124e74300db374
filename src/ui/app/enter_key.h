#pragma once

#include <QKeyEvent>

/** Enter or Return, from the main keys or the number pad, without Shift, Ctrl or Alt. */
inline bool IsEnterKey(const QKeyEvent& key)
{
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter)
           && (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}
