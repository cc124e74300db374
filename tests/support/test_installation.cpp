/*
 * Sets up a program and fixture copy in a temporary folder, runs optional SQL on the copy while
 * nothing holds it, then builds the program and data modules; connect rebuilds both modules, and
 * execute drops the data module before opening the file itself.
 */
#include "test_installation.h"

#include "app/ini_file.h"
#include "db/fb_database.h"
#include "fixture_db.h"

TestInstallation::TestInstallation(const QStringList& changes)
    : prog(dir.filePath(QStringLiteral("prog/")))
    , db(dir.filePath(QStringLiteral("db/")))
{
    FixtureDb::installProgram(prog, db);
    if (!changes.isEmpty()) {
        execute(changes);
    }
    app = std::make_unique<TAppMod>(prog, dir.filePath(QStringLiteral("common")));
    data = std::make_unique<TDataMod>(*app, ui);
}

TestInstallation::~TestInstallation() = default;

bool TestInstallation::connect()
{
    // The data module was built on *app, so it goes before app is replaced.
    data.reset();
    app = std::make_unique<TAppMod>(prog, dir.filePath(QStringLiteral("common")));
    data = std::make_unique<TDataMod>(*app, ui);
    return data->DataModuleCreate();
}

void TestInstallation::execute(const QStringList& sql)
{
    data.reset(); // the embedded engine lets one attachment hold the file
    TFbDatabase database;
    database.SetDatabaseName(db + QStringLiteral("hv.fdb"));
    database.SetEmbedded(true);
    database.SetReadOnly(false);
    database.Connect();
    for (const QString& statement : sql) {
        database.ExecuteImmediate(statement);
    }
    // Commit is called once, after the last statement.
    database.Commit();
}

void TestInstallation::setting(const QString& section, const QString& key, const QString& value) const
{
    TIniFile(prog + QStringLiteral("hvPTL.ini")).WriteString(section, key, value);
}

QString TestInstallation::msg(const char* key) const
{
    return app->GetMessageText(QLatin1String(key));
}
