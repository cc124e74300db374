#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <QUuid>

#include <functional>

// What the facts of the test servers (FTP, SSH) share.

/** Hands every variable of the process environment to set(name, value). */
inline void ReadEnvironmentFacts(const std::function<void(const QByteArray& name, const QString& value)>& set)
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& name : env.keys()) {
        set(name.toUtf8(), env.value(name));
    }
}

/**
 * A new empty folder below root that the server's user may write into (the
 * servers log in as users of their own); returns its name.
 */
inline QString MakeOpenFolder(const QString& root)
{
    const QString name = QStringLiteral("t") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    const QString path = root + QLatin1Char('/') + name;
    QDir().mkpath(path);
    QFile::setPermissions(path,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup
                              | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
    return name;
}
