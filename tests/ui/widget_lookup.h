#pragma once

#include <QStringList>
#include <QTabWidget>
#include <QWidget>

/**
 * The child widget of that object name and type; a test that names a control
 * the window does not have stops at once with the name, rather than crashing
 * somewhere later on a null pointer.
 */
template <typename T> T* child(QWidget* parent, const char* name)
{
    T* found = parent->findChild<T*>(QLatin1String(name));
    if (found == nullptr) {
        qFatal("no control %s of type %s", name, T::staticMetaObject.className());
    }
    return found;
}

template <typename T> T* child(QWidget& parent, const char* name)
{
    return child<T>(&parent, name);
}

/** The captions of a tab widget's pages, in their order. */
inline QStringList tabTexts(const QTabWidget* tabs)
{
    QStringList texts;
    for (int i = 0; i < tabs->count(); ++i) {
        texts << tabs->tabText(i);
    }
    return texts;
}
