/*
 * Exercises TDataMod against throwaway installations built by Installation. Each installation is a
 * temporary program folder holding the message file and a settings file, plus a database folder
 * with a copied fixture that SQL can change before the module opens it. Each test builds TDataMod
 * from the installation's TAppMod and a ScriptedUserInteraction, then calls DataModuleCreate. The
 * tests check the chosen stock query, version refusal, the folder and server prompts, login
 * settings, the image database, shipping cost steps and lookups. The scripted interaction records
 * the dialogs and messages shown and answers from queued choices, so user-visible text is compared
 * against the installed message file. Settings are read back from the ini file to check what the
 * module stored or left alone.
 */
#include "app/app_mod.h"
#include "app/ini_file.h"
#include "app/messages.h"
#include "app/password_scrambler.h"
#include "db/connection_settings.h"
#include "db/data_mod.h"
#include "db/hv_config.h"
#include "db/stock_record.h"
#include "fixture_db.h"
#include "scripted_user_interaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Settings section that holds the connection keys used below: DBFOLDER, DBUser, DBPassword and
// SERVER.
const QString kConnect = QStringLiteral("CONNECT");

// A program folder (with or without the client library beside the program,
// which selects local mode), the installed message file, and a database folder
// holding a copy of a fixture.
struct Installation
{
    // Root of every folder the installation creates; the other paths are built inside it.
    QTemporaryDir dir;
    // Program folder path ending in a separator, so file names are appended to it directly.
    QString prog;
    // Database folder path, also ending in a separator; this exact form is what DBFOLDER holds
    // after a successful folder choice.
    QString db;

    // An empty variant copies no fixture and writes no DBFOLDER, which the server-mode test relies
    // on. Passing false for local leaves the client library file out.
    explicit Installation(const QString& variant = QStringLiteral("current"), bool local = true)
    {
        prog = dir.filePath(QStringLiteral("prog/"));
        db = dir.filePath(QStringLiteral("db/"));
        QDir().mkpath(prog);
        // Copies the message file installed beside the test binary, so msg() and the module read
        // the same texts.
        QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/hvPTLStr.ini"),
                    prog + QStringLiteral("hvPTLStr.ini"));
        if (local) {
            // Only the file's existence matters; it is created empty.
            QFile lib(prog + QStringLiteral("libfbclient.so"));
            lib.open(QIODevice::WriteOnly);
        }
        if (!variant.isEmpty()) {
            // The copied folder becomes DBFOLDER, trailing separator included, so a plain start
            // connects without asking.
            FixtureDb::copyTo(FixtureDb::make(variant), db);
            setting(kConnect, QStringLiteral("DBFOLDER"), db);
        }
    }

    // A fresh TAppMod on each call, with its common folder inside the temporary directory.
    TAppMod app() const { return TAppMod(prog, dir.filePath(QStringLiteral("common"))); }
    QString settingsFile() const { return prog + QStringLiteral("hvPTL.ini"); }
    void setting(const QString& section, const QString& key, const QString& value) const
    {
        TIniFile(settingsFile()).WriteString(section, key, value);
    }
    QString read(const QString& section, const QString& key) const
    {
        return TIniFile(settingsFile()).ReadString(section, key, QStringLiteral("<none>"));
    }
    QString msg(const char* key) const
    {
        // Looks the key up in the message file copied into the program folder.
        return GetMessageText(prog + QStringLiteral("hvPTLStr.ini"), QLatin1String(key));
    }

    /** Runs SQL on the copied parts database (before the module opens it). */
    void execute(const QString& sql, const QString& file = QStringLiteral("hv.fdb")) const
    {
        // Connects embedded and writable, then commits, so the changes are in the file when the
        // module connects later. The default file is the parts database.
        TFbDatabase database;
        database.SetDatabaseName(db + file);
        database.SetEmbedded(true);
        database.SetReadOnly(false);
        database.Connect();
        database.ExecuteImmediate(sql);
        database.Commit();
    }
};

// Column names in field order, so a comparison also checks the order.
QStringList fieldNames(const Dataset& d)
{
    QStringList names;
    for (int i = 0; i < d.FieldCount(); ++i) {
        names << d.Fields(i).FieldName();
    }
    return names;
}

// Reopens the query and steps to Eof, so it counts from the first row even after an earlier pass.
// The query is left at its end.
int count(TFbQuery& q)
{
    int n = 0;
    for (q.Open(); !q.Eof(); q.Next()) {
        ++n;
    }
    return n;
}

} // namespace

class TestDataMod : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Skips the whole case when no fixture generator is available, since every test needs a
        // generated database.
        SKIP_WITHOUT_FIXTURE_GENERATOR();
    }

    // The rows trace the thresholds. 190 uses the parameterless procedure and 191 the one taking
    // :param. EBAY appears from 213 and SONDERVERSAND from 225. The date columns appear from 284
    // under app id 1. Under app id 3 they appear from 283, which also switches to portelo_ec,
    // while 282 stays on portelo.
    void versionAndVariantChooseTheStockQueryAndItsColumns_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("appId");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ebay");
        QTest::addColumn<bool>("sonderversand");
        QTest::addColumn<bool>("dates");
        // clang-format off
        QTest::newRow("190")            << 190 << 1 << "select * from portelo"            << false << false << false;
        QTest::newRow("191")            << 191 << 1 << "select * from portelo(:param)"    << false << false << false;
        QTest::newRow("212")            << 212 << 1 << "select * from portelo(:param)"    << false << false << false;
        QTest::newRow("213")            << 213 << 1 << "select * from portelo(:param)"    << true  << false << false;
        QTest::newRow("224")            << 224 << 1 << "select * from portelo(:param)"    << true  << false << false;
        QTest::newRow("225")            << 225 << 1 << "select * from portelo(:param)"    << true  << true  << false;
        QTest::newRow("283 variant 3")  << 283 << 3 << "select * from portelo_ec(:param)" << true  << true  << true;
        QTest::newRow("282 variant 3")  << 282 << 3 << "select * from portelo(:param)"    << true  << true  << false;
        QTest::newRow("283 variant 1")  << 283 << 1 << "select * from portelo(:param)"    << true  << true  << false;
        QTest::newRow("284 variant 1")  << 284 << 1 << "select * from portelo(:param)"    << true  << true  << true;
        QTest::newRow("300 variant 1")  << 300 << 1 << "select * from portelo(:param)"    << true  << true  << true;
        // clang-format on
    }

    void versionAndVariantChooseTheStockQueryAndItsColumns()
    {
        QFETCH(int, version);
        QFETCH(int, appId);
        QFETCH(QString, text);
        QFETCH(bool, ebay);
        QFETCH(bool, sonderversand);
        QFETCH(bool, dates);
        // The ec283 fixture has both stock procedures, so every text can be prepared.
        Installation inst(QStringLiteral("ec283"));
        // DbVersion must report the value written to config row 10100, as the comparison below
        // checks.
        inst.execute(QStringLiteral("update sys_config set cfg_value = '%1' where cfg_id = 10100").arg(version));
        // The app id comes from sys_appname, so every row in that table is set to the wanted
        // variant.
        inst.execute(QStringLiteral("update sys_appname set app_id = %1").arg(appId));
        ScriptedUserInteraction ui;
        const TAppMod app = inst.app();
        TDataMod data(app, ui);
        QVERIFY(data.DataModuleCreate());
        QCOMPARE(data.DbVersion(), version);
        QCOMPARE(data.AppId(), appId);
        QCOMPARE(data.StockQueryText(), text);
        // None of these versions leads to a dialog or message.
        QVERIFY(ui.shown().isEmpty());
        if (!data.StockQueryHasParam()) {
            return; // the parameterless procedure belongs to old databases (see oldDatabaseFiltersThroughWhere)
        }
        // An empty filter selects the whole stock and gives the query fields that FindField can
        // look up.
        data.SetStockFilter(QString());
        const TFbQuery& q = data.qryStore();
        QCOMPARE(q.FindField(QStringLiteral("EBAY")) != nullptr, ebay);
        QCOMPARE(q.FindField(QStringLiteral("SONDERVERSAND")) != nullptr, sonderversand);
        QCOMPARE(q.FindField(QStringLiteral("INS_DATE")) != nullptr, dates);
        QCOMPARE(q.FindField(QStringLiteral("UPD_DATE")) != nullptr, dates);
    }

    // The stock query must give exactly the stock record's columns in order, with the sizes,
    // labels and tags the module sets, and the same row counts as CountStock with and without a
    // filter.
    void stockQueryDeliversTheStockRecord()
    {
        Installation inst;
        ScriptedUserInteraction ui;
        const TAppMod app = inst.app();
        TDataMod data(app, ui);
        QVERIFY(data.DataModuleCreate());
        QVERIFY(data.LocalMode());
        data.SetStockFilter(QString());
        TFbQuery& q = data.qryStore();
        QCOMPARE(fieldNames(q), StockRecordColumnNames());
        // Field attributes set by the module: a size of 15, a display label differing from the
        // column name, and tag 1 on KBANR against 0 on ETEIL_BEZ.
        QCOMPARE(q.FieldByName(QStringLiteral("MOTARTBEZ")).Size(), 15);
        QCOMPARE(q.FieldByName(QStringLiteral("FABBEZ")).DisplayLabel(), QStringLiteral("KFZ_HERST"));
        QCOMPARE(q.FieldByName(QStringLiteral("KBANR")).Tag(), 1);
        QCOMPARE(q.FieldByName(QStringLiteral("ETEIL_BEZ")).Tag(), 0);
        const int all = count(q);
        QVERIFY(all > 0);
        // CountStock with an empty filter must agree with stepping through the opened query.
        QCOMPARE(all, data.CountStock(QString()));

        // A filter is an SQL condition in parentheses.
        const QString filter = QStringLiteral("(ETEIL_BEZ like 'T%')");
        data.SetStockFilter(filter);
        const int some = count(q);
        // Requires a proper subset, so the filter must really narrow the rows and not just pass
        // through.
        QVERIFY(some > 0 && some < all);
        QCOMPARE(some, data.CountStock(filter));
        // Every row left by the filter starts with T.
        for (q.Open(); !q.Eof(); q.Next()) {
            QVERIFY(q.FieldByName(QStringLiteral("ETEIL_BEZ")).AsString().startsWith(QLatin1Char('T')));
        }
    }

    // On a version 190 database the filter is appended to the parameterless procedure with " Where
    // ", and the newer columns are absent while an older one such as BJ remains.
    void oldDatabaseFiltersThroughWhere()
    {
        Installation inst(QStringLiteral("old190"));
        ScriptedUserInteraction ui;
        const TAppMod app = inst.app();
        TDataMod data(app, ui);
        QVERIFY(data.DataModuleCreate());
        QCOMPARE(data.StockQueryText(), QStringLiteral("select * from portelo"));
        data.SetStockFilter(QStringLiteral("(ANZAHL > 0)"));
        TFbQuery& q = data.qryStore();
        // The exact SQL is checked, including the capitalised " Where " joining text and filter.
        QCOMPARE(q.SQL(), QStringLiteral("select * from portelo Where (ANZAHL > 0)"));
        QCOMPARE(count(q), data.CountStock(QStringLiteral("(ANZAHL > 0)")));
        QCOMPARE(q.FindField(QStringLiteral("EBAY")), nullptr);
        QCOMPARE(q.FindField(QStringLiteral("SONDERVERSAND")), nullptr);
        QCOMPARE(q.FindField(QStringLiteral("INS_DATE")), nullptr);
        QVERIFY(q.FindField(QStringLiteral("BJ")) != nullptr);
    }

    // The stock read on a second connection (for reading ahead on another
    // thread) must be the stock query's: same columns, labels, tags, rows.
    void newStockQueryOnAnotherConnectionIsTheStockQuery_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("filter");
        // clang-format off
        QTest::newRow("current, whole stock")   << QStringLiteral("current") << QString();
        // A filtered read on a current database uses the parameterised procedure; the 190 row
        // covers the Where form.
        QTest::newRow("current, filtered")      << QStringLiteral("current") << QStringLiteral("(VKPREIS > 50)");
        QTest::newRow("version 190, filtered")  << QStringLiteral("old190")  << QStringLiteral("(ANZAHL > 0)");
        // clang-format on
    }

    void newStockQueryOnAnotherConnectionIsTheStockQuery()
    {
        QFETCH(QString, variant);
        QFETCH(QString, filter);
        Installation inst(variant);
        ScriptedUserInteraction ui;
        const TAppMod app = inst.app();
        TDataMod data(app, ui);
        QVERIFY(data.DataModuleCreate());
        data.SetStockFilter(filter);
        TFbQuery& stock = data.qryStore();

        // A separate connection built from the module's own connection settings.
        TFbDatabase second;
        TFbConnectionSettings::Of(data.IbDb()).ApplyTo(second);
        second.Connect();
        // The caller owns the returned query, which runs on the given connection with the same
        // filter.
        std::unique_ptr<TFbQuery> other = data.NewStockQuery(second, filter);
        // Compares count, name, type, size, label, tag and calculated flag for each column in
        // order.
        QCOMPARE(other->FieldCount(), stock.FieldCount());
        for (int i = 0; i < stock.FieldCount(); ++i) {
            const Field& a = stock.Fields(i);
            const Field& b = other->Fields(i);
            QCOMPARE(b.FieldName(), a.FieldName());
            QCOMPARE(b.DataType(), a.DataType());
            QCOMPARE(b.Size(), a.Size());
            QCOMPARE(b.DisplayLabel(), a.DisplayLabel());
            QCOMPARE(b.Tag(), a.Tag());
            QCOMPARE(b.Calculated(), a.Calculated());
        }
        int rows = 0;
        // Both queries advance together, so row i of one is compared with row i of the other.
        for (stock.Open(), other->Open(); !stock.Eof(); stock.Next(), other->Next(), ++rows) {
            QVERIFY(!other->Eof());
            for (int i = 0; i < stock.FieldCount(); ++i) {
                QCOMPARE(other->Fields(i).Value(), stock.Fields(i).Value());
            }
        }
        // The other query must end exactly when the stock query ends, not later.
        QVERIFY(other->Eof());
        // Guards against passing on an empty result.
        QVERIFY(rows > 0);
    }

    void olderConfigurationProceduresGiveTheVersion()
    {
        // A fixture without the newer configuration mechanism; the version must still be found,
        // here 250, through the older procedures.
        Installation inst(QStringLiteral("oldconfig"));
        ScriptedUserInteraction ui;
        const TAppMod app = inst.app();
        TDataMod data(app, ui);
        QVERIFY(data.DataModuleCreate());
        QVERIFY(!data.Config().HasNewMechanism());
        QCOMPARE(data.DbVersion(), 250);
    }

    void negativeVersionIsRefused()
    {
        // A fixture with a negative stored version: creation fails and the program is asked to
        // end.
        Installation inst(QStringLiteral("badversion"));
        ScriptedUserInteraction ui;
        const TAppMod app = inst.app();
        TDataMod data(app, ui);
        QVERIFY(!data.DataModuleCreate());
        QVERIFY(data.TerminateRequested());
        // Exactly one message, the wrong-version text, and no other dialog text.
        QCOMPARE(ui.messages(), QStringList{inst.msg("msgWrongDBVersion")});
        // The refused database must not stay connected.
        QVERIFY(!data.IbDb().Connected());
    }

    void localFallbackAsksForTheFolder_data()
    {
        QTest::addColumn<QString>(
            "choice"); // "": cancel; "empty": a folder without hv.fdb; "broken": a damaged hv.fdb; "good"
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("connects");
        // clang-format off
        QTest::newRow("cancelled")          << ""       << "msgNoDataFileSelected" << false;
        QTest::newRow("no database file")   << "empty"  << "msgNoDataFileFound"    << false;
        QTest::newRow("file does not open") << "broken" << "msgNoDBConnectLocal"   << false;
        QTest::newRow("good folder")        << "good"   << ""                      << true;
        // clang-format on
    }

    void localFallbackAsksForTheFolder()
    {
        QFETCH(QString, choice);
        QFETCH(QString, message);
        QFETCH(bool, connects);
        Installation inst;
        // DBFOLDER points at a folder that does not exist, so the module falls back to asking for
        // one.
        inst.setting(kConnect, QStringLiteral("DBFOLDER"), inst.dir.filePath(QStringLiteral("nirgends")));
        QString folder;
        if (choice == QLatin1String("empty") || choice == QLatin1String("broken")) {
            // A subfolder named after the choice, inside the installation's directory.
            folder = inst.dir.filePath(choice);
            QDir().mkpath(folder);
            if (choice == QLatin1String("broken")) {
                QFile bad(folder + QStringLiteral("/hv.fdb"));
                bad.open(QIODevice::WriteOnly);
                // 8 KiB of one repeated character stands in a file named hv.fdb that cannot open
                // as a database.
                bad.write(QByteArray(8192, 'x'));
            }
        } else if (choice == QLatin1String("good")) {
            folder = inst.db;
            folder.chop(1); // the dialog gives the folder without the separator
        }
        ScriptedUserInteraction ui;
        // The one answer to the folder question; it is empty when cancelling.
        ui.queueChoice(folder);
        const TAppMod app = inst.app();
        TDataMod data(app, ui);
        QCOMPARE(data.DataModuleCreate(), connects);
        // The first thing shown is the folder dialog, opened at the file system root.
        QCOMPARE(ui.shown().front().kind, ScriptedUserInteraction::Shown::FolderChoice);
        QCOMPARE(ui.shown().front().text, QDir::rootPath());
        if (message.isEmpty()) {
            QVERIFY(ui.messages().isEmpty());
            // Chosen as ".../db" without a separator, the folder is stored as inst.db, ".../db/",
            // with its separator.
            QCOMPARE(inst.read(kConnect, QStringLiteral("DBFOLDER")), inst.db);
            // The next start connects without asking.
            ScriptedUserInteraction again;
            // The first module's connection is closed before the second connects; the second must
            // find the stored folder and show nothing.
            TDataMod second(app, again);
            data.IbDb().Disconnect();
            QVERIFY(second.DataModuleCreate());
            QVERIFY(again.shown().isEmpty());
        } else {
            // Only msgNoDataFileFound carries a placeholder, filled with the chosen folder; the
            // other keys are compared as stored.
            QString expected = message == QLatin1String("msgNoDataFileFound")
                                   ? inst.msg("msgNoDataFileFound").replace(QStringLiteral("%s"), folder)
                                   : inst.msg(qPrintable(message));
            if (choice == QLatin1String("broken")) {
                // Followed by why the chosen file does not open, naming it.
                expected +=
                    QLatin1Char('\n')
                    + inst.msg("msgDbFileDamaged")
                          .replace(QStringLiteral("%s"), QDir::toNativeSeparators(folder + QStringLiteral("/hv.fdb")));
            }
            // One message, and only its start is compared, because more text may follow the
            // expected part; QVERIFY2 prints the actual text on failure.
            QCOMPARE(ui.messages().size(), 1);
            QVERIFY2(ui.messages().front().startsWith(expected), qPrintable(ui.messages().front()));
            QVERIFY(data.TerminateRequested());
            // A failed attempt never overwrites the stored folder.
            QCOMPARE(inst.read(kConnect, QStringLiteral("DBFOLDER")), inst.dir.filePath(QStringLiteral("nirgends")));
        }
    }

    // The login getters are called without DataModuleCreate and read the settings on each call.
    // The second pair of checks sees the values written between the calls.
    void loginComesFromTheSettingsWithBuiltInDefaults()
    {
        Installation inst;
        ScriptedUserInteraction ui;
        const TAppMod app = inst.app();
        TDataMod data(app, ui);
        // Without any DBUser or DBPassword setting the built-in login applies.
        QCOMPARE(data.GetDbUserName(), QStringLiteral("SYSDBA"));
        QCOMPARE(data.GetDbPassword(), QStringLiteral("masterkey"));
        inst.setting(kConnect, QStringLiteral("DBUser"), QStringLiteral("PORTELO"));
        // The password is stored scrambled with the application's password key, and GetDbPassword
        // unscrambles it.
        inst.setting(
            kConnect, QStringLiteral("DBPassword"), ScramblePassword(QStringLiteral("geheim"), app.PasswordKey()));
        QCOMPARE(data.GetDbUserName(), QStringLiteral("PORTELO"));
        QCOMPARE(data.GetDbPassword(), QStringLiteral("geheim"));
        // The file must not hold the plain password.
        QVERIFY(inst.read(kConnect, QStringLiteral("DBPassword")) != QStringLiteral("geheim"));
    }

    void imageDatabaseAnswersFromOneRead()
    {
        Installation inst;
        // With this setting on, creation also connects the image database.
        inst.setting(QStringLiteral("Settings"), QStringLiteral("ImagesFromDB"), QStringLiteral("1"));
        ScriptedUserInteraction ui;
        const TAppMod app = inst.app();
        TDataMod data(app, ui);
        QVERIFY(data.DataModuleCreate());
        QVERIFY(data.ImgDb().Connected());
        QVERIFY(ui.messages().isEmpty());

        // A stock item with several pictures, found in the image database itself.
        TFbQuery many(
            data.ImgDb(),
            QStringLiteral(
                "select parent_id, count(*) from images where image_art = 3 group by parent_id having count(*) >= 3"));
        many.Open();
        QVERIFY2(!many.Eof(), "the fixture has items with three or more pictures");
        // Stock number and its picture count, from the first group the query returns.
        const int stockNo = many.Fields(0).AsInteger();
        const int pictures = many.Fields(1).AsInteger();
        many.Close();
        QVERIFY(data.HasDbImages(stockNo));
        // A stock number with no pictures gives false.
        QVERIFY(!data.HasDbImages(-5));
        const QString two = data.GetDbImageFileNames(stockNo, 2);
        // With a limit of 2, names are the stock number padded to ten digits with zeros, a running
        // suffix, and ';' between them. For stock 42 that is
        // "0000000042_001.jpg;0000000042_002.jpg".
        QCOMPARE(two, QStringLiteral("%1_001.jpg;%1_002.jpg").arg(stockNo, 10, 10, QLatin1Char('0')));
        // Without a limit every picture is named, so a count of n gives n - 1 separators.
        QCOMPARE(data.GetDbImageFileNames(stockNo).count(QLatin1Char(';')), pictures - 1);
        // No pictures give an empty string.
        QCOMPARE(data.GetDbImageFileNames(-5), QString());

        QTemporaryDir out;
        // Saves the first two pictures; the folder's file names, listed in name order, must equal
        // the two names above.
        data.SaveImagesFromDb(stockNo, out.path(), 2);
        QCOMPARE(QDir(out.path()).entryList(QDir::Files).join(QLatin1Char(';')), two);
        // The first saved file must hold the bytes of the item's picture with the lowest lfdnr.
        TFbQuery first(
            data.ImgDb(),
            QStringLiteral("select first 1 image from images where image_art = 3 and parent_id = :nr order by lfdnr"));
        first.ParamByName(QStringLiteral("nr")).SetAsInteger(stockNo);
        first.Open();
        QFile saved(out.filePath(two.section(QLatin1Char(';'), 0, 0)));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), first.Fields(0).AsBytes().toByteArray());
    }

    void unreachableImageDatabaseSwitchesTheSettingOff()
    {
        Installation inst;
        // Removes the image database file so connecting to it fails.
        QFile::remove(inst.db + QStringLiteral("hv_img.fdb"));
        inst.setting(QStringLiteral("Settings"), QStringLiteral("ImagesFromDB"), QStringLiteral("1"));
        ScriptedUserInteraction ui;
        const TAppMod app = inst.app();
        TDataMod data(app, ui);
        // Creation still succeeds; only the image part is given up.
        QVERIFY(data.DataModuleCreate());
        // One combined message: the connect error and the reset notice, joined by "\n\r".
        QCOMPARE(
            ui.messages(),
            QStringList{inst.msg("msgImageDBConnectError") + QStringLiteral("\n\r") + inst.msg("msgResetSetupParam")});
        // The setting is switched off in the ini file, so the next start does not try again.
        QCOMPARE(inst.read(QStringLiteral("Settings"), QStringLiteral("ImagesFromDB")), QStringLiteral("0"));
        // Image lookups then report none.
        QVERIFY(!data.HasDbImages(1));
    }

    // GetShippingCostStep gives the smallest step not below the amount and the highest step when
    // the amount exceeds all. For example 14 gives 15, 15 gives 15 and 130 gives 120. Amounts of
    // zero and below give 0. The database adds 6.90, so 6.0 gives 6.9 while 5.0 still gives the
    // built-in 5.5.
    void shippingCostStepsAreBuiltInPlusTheDatabases_data()
    {
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("step");
        // clang-format off
        QTest::newRow("between steps")  << 14.0  << 15.0;
        QTest::newRow("equal to step")  << 15.0  << 15.0;
        QTest::newRow("above all")      << 130.0 << 120.0;
        QTest::newRow("zero")           << 0.0   << 0.0;
        QTest::newRow("negative")       << -3.0  << 0.0;
        QTest::newRow("below db step")  << 5.0   << 5.5;
        QTest::newRow("db step")        << 6.0   << 6.9;
        // clang-format on
    }

    void shippingCostStepsAreBuiltInPlusTheDatabases()
    {
        QFETCH(double, amount);
        QFETCH(double, step);
        Installation inst;
        // Empties the table so the only database steps are the two inserted below.
        inst.execute(QStringLiteral("delete from versandkosten"));
        inst.execute(QStringLiteral("insert into versandkosten (versandkosten_id, versandkosten) values (30, 6.90)"));
        inst.execute(QStringLiteral(
            "insert into versandkosten (versandkosten_id, versandkosten) values (0, 99)")); // id 0 is not loaded
        ScriptedUserInteraction ui;
        const TAppMod app = inst.app();
        TDataMod data(app, ui);
        QVERIFY(data.DataModuleCreate());
        // Nine records: the built-in steps plus the single loaded database row, since id 0 is left
        // out.
        QCOMPARE(data.tblShippingCosts().RecordCount(), 9);
        QCOMPARE(data.GetShippingCostStep(amount), step);
    }

    void lookupsPerRecord()
    {
        Installation inst;
        // Replaces the first stock item's references with three rows, two of them equal.
        inst.execute(QStringLiteral("delete from lager_kbaref where lager_nr = (select min(lager_nr) from lager)"));
        inst.execute(QStringLiteral(
            "insert into lager_kbaref (lager_nr, lfdnr, kbanr) select min(lager_nr), 1, '0603312' from lager"));
        inst.execute(QStringLiteral(
            "insert into lager_kbaref (lager_nr, lfdnr, kbanr) select min(lager_nr), 2, '0000000' from lager"));
        inst.execute(QStringLiteral(
            "insert into lager_kbaref (lager_nr, lfdnr, kbanr) select min(lager_nr), 3, '0603312' from lager"));
        ScriptedUserInteraction ui;
        const TAppMod app = inst.app();
        TDataMod data(app, ui);
        QVERIFY(data.DataModuleCreate());

        std::unique_ptr<TFbQuery> first = data.NewQuery(QStringLiteral("select min(lager_nr) from lager"));
        first->Open();
        const int stockNo = first->Fields(0).AsInteger();
        QStringList kba;
        QVERIFY(data.GetKbaReferences(stockNo, &kba));
        kba.sort();
        // The duplicate is reported once. Sorting first makes only the set count, not the order.
        QCOMPARE(kba, (QStringList{QStringLiteral("0000000"), QStringLiteral("0603312")}));
        // An unknown stock number gives false and clears the list it was given.
        QVERIFY(!data.GetKbaReferences(-1, &kba));
        QVERIFY(kba.isEmpty());
        // A null list gives false.
        QVERIFY(!data.GetKbaReferences(stockNo, nullptr));

        std::unique_ptr<TFbQuery> ebay =
            data.NewQuery(QStringLiteral("select first 1 lager_nr, ebay_artikel_nr from ebay"));
        ebay->Open();
        QVERIFY2(!ebay->Eof(), "the fixture has eBay numbers");
        QCOMPARE(data.GetEbayArticleNumber(ebay->Fields(0).AsInteger()), ebay->Fields(1).AsString());
        // A stock number without an eBay row gives an empty string.
        QCOMPARE(data.GetEbayArticleNumber(-1), QString());

        std::unique_ptr<TFbQuery> yard =
            data.NewQuery(QStringLiteral("select first 1 lp_id, lp_min, lp_max from lager_plaetze"));
        yard->Open();
        int low = -1;
        int high = -1;
        // Fills low and high from the yard's lp_min and lp_max.
        QVERIFY(data.GetStockYardRange(yard->Fields(0).AsInteger(), low, high));
        QCOMPARE(low, yard->Fields(1).AsInteger());
        QCOMPARE(high, yard->Fields(2).AsInteger());
        // An unknown yard gives false and resets low to 0.
        QVERIFY(!data.GetStockYardRange(-1, low, high));
        QCOMPARE(low, 0);
    }

    void listsAndTablesFromQueries()
    {
        Installation inst;
        ScriptedUserInteraction ui;
        const TAppMod app = inst.app();
        TDataMod data(app, ui);
        QVERIFY(data.DataModuleCreate());

        // Starts with one old entry, to show what the first call does with existing contents.
        QList<TzdLookUp> list{{1, QStringLiteral("alt")}};
        // With both flags true the old entry is gone and the list starts with an entry holding an
        // invalid value and empty text. The rows follow it: value from the first column, shown
        // text from the second.
        data.FillLookupList(
            &list, QStringLiteral("select fabcode, fabbez from kfz_hersteller order by fabbez"), true, true);
        QVERIFY(list.size() > 2);
        QVERIFY(!list[0].value.isValid());
        QCOMPARE(list[0].text, QString());
        QVERIFY(!list[1].text.isEmpty());
        QVERIFY(list[1].text != list[1].value.toString());
        const qsizetype before = list.size();
        data.FillLookupList(&list, QStringLiteral("select fabbez from kfz_hersteller"), false, false);
        // With both flags false the rows are appended without an empty entry. With an empty entry
        // plus n makers, before = n + 1 and the list grows to 2n + 1 = 2 * before - 1.
        QCOMPARE(list.size(), 2 * before - 1);
        QCOMPARE(list.back().text, list.back().value.toString()); // one column: its text is shown
        // A null list must be accepted.
        data.FillLookupList(nullptr, QStringLiteral("select 1 from rdb$database"), true, true);

        TMemTable criteria; // without columns: takes the query's
        data.LoadQueryIntoTable(QStringLiteral("select krit_id, krit_bez from view_part_krit order by krit_id"),
                                criteria);
        QCOMPARE(fieldNames(criteria), (QStringList{QStringLiteral("KRIT_ID"), QStringLiteral("KRIT_BEZ")}));
        QVERIFY(criteria.RecordCount() > 0);
        // After loading, the table stands on its first record.
        QCOMPARE(criteria.RecNo(), 1);

        TMemTable stock; // with its own columns: only the matching ones are filled
        stock.AddField(QStringLiteral("LAGER_NR"), FieldType::Integer);
        stock.AddField(QStringLiteral("VKPREIS"), FieldType::Float);
        stock.AddField(QStringLiteral("DATUM"), FieldType::DateTime);
        // The query's anzahl column has no table column and is ignored; DATUM has no query column
        // and stays null.
        data.LoadQueryIntoTable(QStringLiteral("select lager_nr, vkpreis, anzahl from lager"), stock);
        std::unique_ptr<TFbQuery> all = data.NewQuery(QStringLiteral("select count(*) from lager"));
        all->Open();
        // Every stock row is loaded.
        QCOMPARE(stock.RecordCount(), all->Fields(0).AsInteger());
        QVERIFY(stock.FieldByName(QStringLiteral("DATUM")).IsNull());
        // Sets formats by field type: two decimals for floats, a day-first date for date-times,
        // none for integers.
        TDataMod::SetFieldDisplayFormats(stock);
        QCOMPARE(stock.FieldByName(QStringLiteral("VKPREIS")).DisplayFormat(), QStringLiteral("0.00"));
        QCOMPARE(stock.FieldByName(QStringLiteral("DATUM")).DisplayFormat(), QStringLiteral("dd.mm.yyyy"));
        QCOMPARE(stock.FieldByName(QStringLiteral("LAGER_NR")).DisplayFormat(), QString());
    }

    void serverModeAsksForTheServerAndStoresIt()
    {
        // Runs only when a Firebird server was started for the tests and named in this variable.
        const QString server = qEnvironmentVariable("PORTELO_FB_SERVER");
        if (server.isEmpty()) {
            QSKIP("no Firebird server started for the tests (PORTELO_FB_SERVER)");
        }
        // No fixture and no client library file, so the module works in server mode with no
        // database folder.
        Installation inst(QString(), false);
        // The server's password, stored scrambled as the module expects it.
        inst.setting(kConnect,
                     QStringLiteral("DBPassword"),
                     ScramblePassword(qEnvironmentVariable("PORTELO_FB_PASSWORD", QStringLiteral("masterkey")),
                                      inst.app().PasswordKey()));
        const QString refused = QStringLiteral("127.0.0.1/1"); // nothing listens on port 1
        // A stored server that cannot be reached. (An empty one would find the local server here.)
        inst.setting(kConnect, QStringLiteral("SERVER"), refused);

        // Cancelled after a server that cannot be reached: nothing is stored, the program ends.
        {
            ScriptedUserInteraction ui;
            ui.queueServers({refused});
            const TAppMod app = inst.app();
            TDataMod data(app, ui);
            QVERIFY(!data.DataModuleCreate());
            QCOMPARE(ui.messages().size(), 1);
            // The general connect failure first, then the unreachable sentence naming the server.
            QVERIFY2(ui.messages().front().startsWith(
                         inst.msg("msgNoDBConnect") + QLatin1Char('\n')
                         + inst.msg("msgDbServerUnreachable").replace(QStringLiteral("%s"), refused)),
                     qPrintable(ui.messages().front()));
            // The stored server is left as it was.
            QCOMPARE(inst.read(kConnect, QStringLiteral("SERVER")), refused);
        }
        // The second try reaches the server: it is stored, and the next start needs no question.
        {
            ScriptedUserInteraction ui;
            // The first answer fails, the second reaches the server.
            ui.queueServers({refused, server});
            const TAppMod app = inst.app();
            TDataMod data(app, ui);
            QVERIFY(data.DataModuleCreate());
            // The server that worked replaces the stored one.
            QCOMPARE(inst.read(kConnect, QStringLiteral("SERVER")), server);
            QVERIFY(!data.LocalMode());
            data.SetStockFilter(QString());
            QVERIFY(count(data.qryStore()) > 0);
        }
        {
            ScriptedUserInteraction ui;
            const TAppMod app = inst.app();
            TDataMod data(app, ui);
            QVERIFY(data.DataModuleCreate());
            // With the working server stored, no question is asked.
            QVERIFY(ui.shown().isEmpty());
            // The image setting is turned on only after creation, so ConnectImageDb is called by
            // hand and must connect on the same server.
            inst.setting(QStringLiteral("Settings"), QStringLiteral("ImagesFromDB"), QStringLiteral("1"));
            QVERIFY(data.ConnectImageDb());
        }
        // A wrong password: the server refuses every try until the user cancels; nothing is stored.
        {
            inst.setting(kConnect,
                         QStringLiteral("DBPassword"),
                         ScramblePassword(QStringLiteral("falsch"), inst.app().PasswordKey()));
            ScriptedUserInteraction ui;
            // The server is reachable but the login fails; after this answer nothing else is
            // queued.
            ui.queueServers({server});
            const TAppMod app = inst.app();
            TDataMod data(app, ui);
            QVERIFY(!data.DataModuleCreate());
            QCOMPARE(ui.messages().size(), 1);
            // Said as a refused login, not as an unreachable server.
            QVERIFY2(
                ui.messages().front().startsWith(inst.msg("msgNoDBConnect") + QLatin1Char('\n')
                                                 + inst.msg("msgDbLoginRefused").replace(QStringLiteral("%s"), server)),
                qPrintable(ui.messages().front()));
            // The server from the earlier block stays stored.
            QCOMPARE(inst.read(kConnect, QStringLiteral("SERVER")), server);
        }
    }
};

// Runs without a GUI application object.
QTEST_GUILESS_MAIN(TestDataMod)
#include "tst_data_mod.moc"
