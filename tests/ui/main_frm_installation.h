#pragma once

#include "app/app_mod.h"
#include "app/ini_file.h"
#include "db/data_mod.h"
#include "fixture_db.h"
#include "scripted_user_interaction.h"
#include "search/main_frm.h"

#include <QTemporaryDir>

#include <memory>

// An installed program (message file, settings, Sys tree, the client library beside it so the
// database is a local file) with its own copy of the parts-database fixture, connected.
struct Installation
{
    QTemporaryDir dir;
    QString prog = dir.filePath(QStringLiteral("prog/"));
    QString db = dir.filePath(QStringLiteral("db/"));
    std::unique_ptr<TAppMod> app;
    ScriptedUserInteraction ui;
    std::unique_ptr<TDataMod> data;

    Installation()
    {
        FixtureDb::installProgram(prog, db);
        app = std::make_unique<TAppMod>(prog, dir.filePath(QStringLiteral("common")));
        data = std::make_unique<TDataMod>(*app, ui);
    }

    void setting(const QString& section, const QString& key, const QString& value) const
    {
        TIniFile(prog + QStringLiteral("hvPTL.ini")).WriteString(section, key, value);
    }
    /** Changes the parts database behind the program's back: the module lets go of it and connects again. */
    bool execute(const QString& sql)
    {
        data.reset();
        {
            TFbDatabase database;
            database.SetDatabaseName(db + QStringLiteral("hv.fdb"));
            database.SetEmbedded(true);
            database.SetReadOnly(false);
            database.Connect();
            database.ExecuteImmediate(sql);
            database.Commit();
        }
        data = std::make_unique<TDataMod>(*app, ui);
        return data->DataModuleCreate();
    }

    std::unique_ptr<TMainFrm> window()
    {
        auto frm = std::make_unique<TMainFrm>(*app, *data, ui);
        frm->show();
        return frm;
    }
};
