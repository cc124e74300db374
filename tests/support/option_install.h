#pragma once

#include "app/app_mod.h"
#include "app/ini_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

/**
 * A small installed program for the option pages: a temporary program folder
 * with the installed message file and the support folders of the given
 * sections (copied from the build's installed tree), no database. The data
 * folder is the program folder, so the settings file is prog + "hvPTL.ini".
 */
struct OptionInstall
{
    QTemporaryDir dir;
    QString prog;
    std::unique_ptr<TAppMod> app;

    explicit OptionInstall(const QStringList& sections = {})
        : prog(dir.path() + QStringLiteral("/prog/"))
    {
        const QString installed = QCoreApplication::applicationDirPath() + QLatin1Char('/');
        QDir().mkpath(prog);
        QFile::copy(installed + QStringLiteral("hvPTLStr.ini"), prog + QStringLiteral("hvPTLStr.ini"));
        for (const QString& section : sections) {
            const QString from = installed + QStringLiteral("Sys/") + section + QLatin1Char('/');
            const QString to = prog + QStringLiteral("Sys/") + section + QLatin1Char('/');
            QDir().mkpath(to);
            for (const QString& name : QDir(from).entryList(QDir::Files)) {
                QFile::copy(from + name, to + name);
                QFile::setPermissions(to + name, QFile::ReadOwner | QFile::WriteOwner);
            }
        }
        app = std::make_unique<TAppMod>(prog, dir.path() + QStringLiteral("/common"));
    }

    QString settingsFile() const { return app->SettingsFile(); }
    QString support(const QString& section) const { return prog + QStringLiteral("Sys/") + section + QLatin1Char('/'); }
    QString defaultExportFolder(const QString& section) const
    {
        return prog + QStringLiteral("Export/") + section + QLatin1Char('/');
    }
    void setting(const QString& section, const QString& key, const QString& value) const
    {
        TIniFile(settingsFile()).WriteString(section, key, value);
    }
    QString stored(const QString& section, const QString& key) const
    {
        return TIniFile(settingsFile()).ReadString(section, key, QStringLiteral("<fehlt>"));
    }
};
