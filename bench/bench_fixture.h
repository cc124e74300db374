#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

/**
 * The folder of the benchmark fixture with that many parts (hv.fdb, the image
 * database and the picture folder), generated once into the temporary folder
 * by portelo-make-fixture beside the benchmark; empty when generating failed.
 */
inline QString BenchFixture(int parts)
{
    const QString fixture = QDir::tempPath() + QStringLiteral("/portelo-bench-fixture-%1").arg(parts);
    if (!QFile::exists(fixture + QStringLiteral("/hv.fdb"))) {
        QProcess gen;
        gen.setProcessChannelMode(QProcess::ForwardedChannels);
        gen.start(QCoreApplication::applicationDirPath() + QStringLiteral("/portelo-make-fixture"),
                  {QStringLiteral("--parts"), QString::number(parts), QStringLiteral("--out"), fixture});
        if (!gen.waitForFinished(-1) || gen.exitCode() != 0) {
            return {};
        }
    }
    return fixture;
}
