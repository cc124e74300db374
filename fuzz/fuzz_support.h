#pragma once

// Helpers shared by the fuzz targets: a private folder per process for the
// readers that only take a file name, and a check that stops the run when a
// reader breaks one of its own promises.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace Fuzz {

/** The process's own folder, made on first use and removed at exit. */
inline const QString& Folder()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/portelo-fuzz-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "fuzz: no temporary folder\n");
        std::abort();
    }
    static const QString path = dir.path();
    return path;
}

/** The path of a file of that name in the process's folder. */
inline QString FilePath(const QString& name)
{
    return Folder() + QLatin1Char('/') + name;
}

/** The input as bytes (copied: readers may keep them). */
inline QByteArray Bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

/** Replaces the file by the input. */
inline void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "fuzz: cannot write %s\n", qPrintable(path));
        std::abort();
    }
}

/** Stops the run with a message when a reader's promise does not hold: libFuzzer keeps the input. */
inline void Expect(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz: broken promise: %s\n", what);
        std::abort();
    }
}

} // namespace Fuzz
