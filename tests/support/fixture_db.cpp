/*
 * Prepares test fixtures. installProgram copies the program's installed files and a generated
 * database into test folders and points the copied settings at that database. make runs the
 * external fixture generator once per distinct argument set and caches the output folder, which
 * lives in one static temporary directory for the whole test process. copyTo copies a folder tree
 * file by file.
 */
#include "fixture_db.h"

#include "app/ini_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QTemporaryDir>

#include <stdexcept>

void FixtureDb::installProgram(const QString& prog, const QString& db, const QStringList& programs)
{
    // Paths are joined to prog without a separator, so prog must already end with one.
    const QString installed = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    copyTo(installed + QStringLiteral("Sys"), prog + QStringLiteral("Sys"));
    for (const QString& file : QStringList{QStringLiteral("hvPTLStr.ini"), QStringLiteral("hvPTL.ini")} + programs) {
        QFile::copy(installed + file, prog + file);
    }
    // The copied settings file is made writable by its owner so WriteString below can change it.
    QFile::setPermissions(prog + QStringLiteral("hvPTL.ini"), QFile::ReadOwner | QFile::WriteOwner);
    // Opening for writing creates an empty libfbclient.so in prog; the file closes when lib goes
    // out of scope.
    QFile lib(prog + QStringLiteral("libfbclient.so"));
    lib.open(QIODevice::WriteOnly);
    // The "current" variant is made with make's default parts and awkward values.
    copyTo(make(QStringLiteral("current")), db);
    TIniFile(prog + QStringLiteral("hvPTL.ini")).WriteString(QStringLiteral("CONNECT"), QStringLiteral("DBFOLDER"), db);
}

QString FixtureDb::generatorPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/portelo-make-fixture");
}

QString FixtureDb::make(const QString& variant, int parts, bool awkward)
{
    static QTemporaryDir root;
    static QHash<QString, QString> made;
    // The key joins the arguments, e.g. variant "current" with 3 parts and awkward set gives
    // "current-3-awkward"; it also names the output folder.
    const QString key =
        QStringLiteral("%1-%2%3").arg(variant).arg(parts).arg(awkward ? QStringLiteral("-awkward") : QString());
    if (made.contains(key)) {
        return made.value(key);
    }
    const QString folder = root.filePath(key);
    QStringList args = {QStringLiteral("--parts"),
                        QString::number(parts),
                        QStringLiteral("--variant"),
                        variant,
                        QStringLiteral("--out"),
                        folder};
    if (awkward) {
        args.append(QStringLiteral("--awkward"));
    }
    QProcess generator;
    generator.setProcessChannelMode(QProcess::MergedChannels);
    generator.start(generatorPath(), args);
    // The generator gets up to 300000 ms; a timeout, crash or nonzero exit throws with its merged
    // output, and nothing is cached, so a later call runs it again.
    if (!generator.waitForFinished(300000) || generator.exitStatus() != QProcess::NormalExit
        || generator.exitCode() != 0) {
        throw std::runtime_error(("fixture generator failed: " + generator.readAll()).toStdString());
    }
    made.insert(key, folder);
    return folder;
}

void FixtureDb::copyTo(const QString& fixtureFolder, const QString& target)
{
    QDir().mkpath(target);
    QDirIterator it(fixtureFolder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString destination = target + QLatin1Char('/') + QDir(fixtureFolder).relativeFilePath(source);
        QDir().mkpath(QFileInfo(destination).absolutePath());
        // The old file is removed first because QFile::copy does not overwrite an existing
        // destination.
        QFile::remove(destination);
        if (!QFile::copy(source, destination)) {
            throw std::runtime_error(("cannot copy " + source + " to " + destination).toStdString());
        }
        // Owner write permission is added since the copy may keep a read-only source's
        // permissions, which would block later writes or removal.
        QFile::setPermissions(destination, QFile::permissions(destination) | QFileDevice::WriteOwner);
    }
}
