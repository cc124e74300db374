#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Whole-file reads and writes of the tests.

/** The file's bytes; empty when it cannot be read. */
inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

/** Replaces the file's content; false when it cannot be written whole. */
inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}
