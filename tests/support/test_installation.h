#pragma once

#include "app/app_mod.h"
#include "db/data_mod.h"
#include "scripted_user_interaction.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

/**
 * An installed program in a temporary folder with its own copy of the
 * current fixture database (FixtureDb::installProgram): the program module
 * and a data module, not yet connected, answering through scripted dialogs.
 */
class TestInstallation
{
public:
    /** changes: SQL run on the copied database before anything opens it. */
    explicit TestInstallation(const QStringList& changes = {});
    virtual ~TestInstallation();
    TestInstallation(const TestInstallation&) = delete;
    TestInstallation& operator=(const TestInstallation&) = delete;

    /** Makes the program and data modules anew and connects the database. */
    bool connect();
    /** Runs SQL on the copied database; the data module lets go of it first (connect again to use it). */
    void execute(const QStringList& sql);
    void execute(const QString& sql) { execute(QStringList{sql}); }

    void setting(const QString& section, const QString& key, const QString& value) const;
    QString msg(const char* key) const;
    /** The picture folder of the fixture copy. */
    QString images() const { return db + QStringLiteral("Bilder/"); }

    QTemporaryDir dir;
    QString prog;
    QString db;
    std::unique_ptr<TAppMod> app;
    ScriptedUserInteraction ui;
    std::unique_ptr<TDataMod> data;
};
