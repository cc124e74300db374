/*
 * Tests ThvConfig, a reader of numbered configuration entries that works against an embedded
 * Firebird database through one of two stored-procedure mechanisms. Each test builds a fresh
 * scratch database with ConfigDb, picking the tables and procedures it gets through the Part
 * flags. It then attaches a ThvConfig with SetDatabase, which the tests expect to detect the
 * mechanism and prepare its call. It checks what ReadString, ReadInteger and ReadBool return for
 * stored values, missing entries and failing procedures. Two helper queries let tests see what the
 * database received: one reads CFG_EMPFANGEN, the other lists this connection's prepared
 * statements in the server's monitoring tables.
 */
#include "db/db_error.h"
#include "db/fb_database.h"
#include "db/fb_meta_info.h"
#include "db/fb_query.h"
#include "db/hv_config.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

// Which parts of the two configuration mechanisms a scratch database gets.
enum Part
{
    ConfigTable = 0x01,  // SYS_CONFIG with its entries, but without the version entry
    VersionEntry = 0x02, // SYS_CONFIG row 10100
    ReadConfig = 0x04,   // READ_CONFIG
    OtherProcs = 0x08,   // READ_USER_CONFIG, WRITE_CONFIG, WRITE_USER_CONFIG
    OldProcs = 0x10,     // READ_CFGINTVALUE, READ_CFGSTRVALUE, READ_CFGBOOLVALUE
    // Every flag except OldProcs, so a database built from it has no old procedures.
    NewMechanism = ConfigTable | VersionEntry | ReadConfig | OtherProcs,
};

// Entry 666 makes every procedure fail; entries absent from the tables give the default passed in.
const int kFailingEntry = 666;

// dir is declared before db, so the directory exists when the constructor creates the file and is
// destroyed only after db.
struct ConfigDb
{
    QTemporaryDir dir;
    TFbDatabase db;

    explicit ConfigDb(int parts)
    {
        // Each instance gets its own file in its own temporary directory, so tests never share
        // state.
        db.SetDatabaseName(dir.filePath(QStringLiteral("hv.fdb")));
        db.SetUserName(QStringLiteral("SYSDBA"));
        db.SetEmbedded(true);
        db.SetReadOnly(false);
        db.CreateDatabase();
        // Every test procedure raises this exception for kFailingEntry; the error test looks for
        // its message text.
        run(QStringLiteral("create exception CFG_FEHLER 'Konfiguration nicht lesbar'"));
        if (parts & ConfigTable) {
            run(QStringLiteral("create table SYS_CONFIG (CFG_ID integer not null, CFG_VALUE varchar(255))"));
            // The texts cover the parsing cases the tests check: negative, non-numeric, leading
            // blank, empty, and digits followed by letters.
            const QList<std::pair<int, const char*>> rows = {
                {10054, "0"}, {1, "-1"}, {2, "1"}, {3, "nein"}, {4, "abc"}, {5, " 42"}, {6, ""}, {7, "12abc"}};
            for (const auto& [id, value] : rows) {
                run(QStringLiteral("insert into SYS_CONFIG values (%1, '%2')").arg(id).arg(QLatin1String(value)));
            }
            // Inserted apart from the list because the quoted '%2' template would store an empty
            // string, not null.
            run(QStringLiteral("insert into SYS_CONFIG values (8, null)"));
        }
        if (parts & VersionEntry) {
            // Kept apart from ConfigTable so a SYS_CONFIG without the version row can be built,
            // which detection must treat as the old mechanism.
            run(QStringLiteral("insert into SYS_CONFIG values (10100, '300')"));
        }
        if (parts & ReadConfig) {
            // ROW_COUNT is 0 after the singleton select only when no row matched, so a missing
            // entry yields DEF_VALUE. A row holding null yields null, not the default, which is
            // what entry 8 tests.
            run(QStringLiteral("create procedure READ_CONFIG (CFG_ID integer, DEF_VALUE varchar(255)) "
                               "returns (RETURN_VALUE varchar(255)) as begin "
                               "if (CFG_ID = 666) then exception CFG_FEHLER; "
                               "select CFG_VALUE from SYS_CONFIG where CFG_ID = :CFG_ID into :RETURN_VALUE; "
                               "if (ROW_COUNT = 0) then RETURN_VALUE = DEF_VALUE; end"));
        }
        if (parts & OtherProcs) {
            // Stubs that only need to exist: READ_USER_CONFIG echoes the default and both writers
            // do nothing.
            run(QStringLiteral("create procedure READ_USER_CONFIG (CFG_ID integer, DEF_VALUE varchar(255)) "
                               "returns (RETURN_VALUE varchar(255)) as begin RETURN_VALUE = DEF_VALUE; end"));
            run(QStringLiteral(
                "create procedure WRITE_CONFIG (CFG_ID integer, CFG_VALUE varchar(255)) as begin exit; end"));
            run(QStringLiteral(
                "create procedure WRITE_USER_CONFIG (CFG_ID integer, CFG_VALUE varchar(255)) as begin exit; end"));
        }
        if (parts & OldProcs) {
            // One row per ID holds both an integer and a text, so ID 1 reads 5 as a number and
            // 'fünf' as a text.
            run(QStringLiteral("create table CFG_WERTE (ID integer not null, INTWERT integer, STRWERT varchar(255))"));
            run(QStringLiteral("insert into CFG_WERTE values (10100, 190, 'Version 190')"));
            run(QStringLiteral("insert into CFG_WERTE values (10054, 0, 'nein')"));
            run(QStringLiteral("insert into CFG_WERTE values (1, 5, 'fünf')"));
            // What READ_CFGBOOLVALUE was given, so the tests see the default as the database saw it.
            run(QStringLiteral("create table CFG_EMPFANGEN (ID integer, DEFVAL integer)"));
            // Same lookup-or-default pattern as READ_CONFIG, but typed integer.
            run(QStringLiteral("create procedure READ_CFGINTVALUE (ID integer, DEFVAL integer) "
                               "returns (INTVAL integer) as begin "
                               "if (ID = 666) then exception CFG_FEHLER; "
                               "select INTWERT from CFG_WERTE where ID = :ID into :INTVAL; "
                               "if (ROW_COUNT = 0) then INTVAL = DEFVAL; end"));
            run(QStringLiteral("create procedure READ_CFGSTRVALUE (ID integer, DEFVAL varchar(255)) "
                               "returns (STRVAL varchar(255)) as begin "
                               "if (ID = 666) then exception CFG_FEHLER; "
                               "select STRWERT from CFG_WERTE where ID = :ID into :STRVAL; "
                               "if (ROW_COUNT = 0) then STRVAL = DEFVAL; end"));
            // The ID and default are logged before the lookup, so calls for missing entries are
            // recorded too. The value comes from INTWERT, so ID 1 gives 5.
            run(QStringLiteral("create procedure READ_CFGBOOLVALUE (ID integer, DEFVAL integer) "
                               "returns (BOOLVAL integer) as begin "
                               "if (ID = 666) then exception CFG_FEHLER; "
                               "insert into CFG_EMPFANGEN values (:ID, :DEFVAL); "
                               "select INTWERT from CFG_WERTE where ID = :ID into :BOOLVAL; "
                               "if (ROW_COUNT = 0) then BOOLVAL = DEFVAL; end"));
        }
    }

    // Committing after each statement lets a table or procedure created here be used by the next
    // statement.
    void run(const QString& sql)
    {
        db.ExecuteImmediate(sql);
        db.Commit();
    }

    // One element per logged call of READ_CFGBOOLVALUE with this ID; the tests expect exactly one
    // call per entry they read.
    QList<int> defaultsReceived(int entry)
    {
        QList<int> received;
        TFbQuery q(db, QStringLiteral("select DEFVAL from CFG_EMPFANGEN where ID = :id"));
        q.ParamByName(QStringLiteral("id")).SetAsInteger(entry);
        for (q.Open(); !q.Eof(); q.Next()) {
            received << q.Fields(0).AsInteger();
        }
        return received;
    }

    // Statements of this connection that call the procedure, as the server's monitoring lists them.
    QList<int> preparedCallsOf(const QString& procedure)
    {
        db.Commit(); // the monitoring snapshot lives as long as the transaction
        TFbQuery q(db,
                   QStringLiteral("select MON$STATEMENT_ID from MON$STATEMENTS where MON$ATTACHMENT_ID = "
                                  "CURRENT_CONNECTION and MON$SQL_TEXT like :text order by 1"));
        // The pattern matches only statement texts that start with this exact call form. The tests
        // thus expect the reader's prepared call to be written this way, with no blank before the
        // parenthesis.
        q.ParamByName(QStringLiteral("text")).SetAsString(QStringLiteral("execute procedure %1(%").arg(procedure));
        QList<int> ids;
        for (q.Open(); !q.Eof(); q.Next()) {
            ids << q.Fields(0).AsInteger();
        }
        // Ends the transaction that held the snapshot, so the next call sees a fresh one.
        db.Commit();
        return ids;
    }
};

} // namespace

// Each private slot is a Qt Test case; a slot ending in _data supplies the rows its namesake runs
// once per row.
class TestHvConfig : public QObject
{
    Q_OBJECT

private slots:
    void mechanismIsDetectedFromTheDatabase_data()
    {
        QTest::addColumn<int>("parts");
        QTest::addColumn<bool>("newMechanism");
        QTest::addColumn<int>("version");

        // clang-format off
        QTest::newRow("new mechanism")                   << int(NewMechanism)                         << true  << 300;
        // Detection needs READ_CONFIG and the version row, but not the other three procedures.
        QTest::newRow("only READ_CONFIG of the four")    << (ConfigTable | VersionEntry | ReadConfig) << true  << 300;
        // When both mechanisms are present, the new one wins: the version is 300 from SYS_CONFIG,
        // not 190 from CFG_WERTE.
        QTest::newRow("both, new one complete")          << (NewMechanism | OldProcs)                 << true  << 300;
        QTest::newRow("old procedures only")             << int(OldProcs)                             << false << 190;
        // Without the version row the old mechanism is chosen even though READ_CONFIG exists, and
        // the version comes from CFG_WERTE.
        QTest::newRow("SYS_CONFIG without version row")  << (ConfigTable | ReadConfig | OldProcs)     << false << 190;
        QTest::newRow("SYS_CONFIG without READ_CONFIG")  << (ConfigTable | VersionEntry | OldProcs)   << false << 190;
        // clang-format on
    }

    // Whichever mechanism is picked, entry 10054 is stored as 0 in both tables, so ReadBool must
    // give false despite the default true.
    void mechanismIsDetectedFromTheDatabase()
    {
        QFETCH(int, parts);
        QFETCH(bool, newMechanism);
        QFETCH(int, version);
        ConfigDb c(parts);
        ThvConfig config;
        config.SetDatabase(&c.db);
        QCOMPARE(config.Database(), &c.db);
        QCOMPARE(config.HasNewMechanism(), newMechanism);
        QCOMPARE(config.ReadInteger(10100, 0), version);
        QCOMPARE(config.ReadBool(10054, true), false);
    }

    // For each entry, the expected text from ReadString and the expected number from ReadInteger,
    // both read with the same default.
    void newMechanismReadsTexts_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<int>("defaultValue");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("integer");

        // clang-format off
        QTest::newRow("version")               << 10100 << 7 << "300"   << 300;
        QTest::newRow("negative")              << 1     << 7 << "-1"    << -1;
        QTest::newRow("missing: the default")  << 9999  << 7 << "7"     << 7;
        QTest::newRow("missing: negative")     << 9999  << -3 << "-3"   << -3;
        // A text that is not a number gives 0, not the default.
        QTest::newRow("no number: 0")          << 4     << 7 << "abc"   << 0;
        // The whole text must be a number: "12abc" gives 0, not 12.
        QTest::newRow("number and text: 0")    << 7     << 7 << "12abc" << 0;
        QTest::newRow("empty text: 0")         << 6     << 7 << ""      << 0;
        // A null value reads as an empty text and as 0.
        QTest::newRow("null: 0")               << 8     << 7 << ""      << 0;
        // The blank stays in the text, but the integer parse accepts it: " 42" gives 42.
        QTest::newRow("leading blank")         << 5     << 7 << " 42"   << 42;
        // clang-format on
    }

    // The default goes to ReadString as decimal text. For example, 7 becomes "7", so missing entry
    // 9999 returns "7" as text and 7 as a number.
    void newMechanismReadsTexts()
    {
        QFETCH(int, entry);
        QFETCH(int, defaultValue);
        QFETCH(QString, text);
        QFETCH(int, integer);
        ConfigDb c(NewMechanism);
        ThvConfig config;
        config.SetDatabase(&c.db);
        QCOMPARE(config.ReadString(entry, QString::number(defaultValue)), text);
        QCOMPARE(config.ReadInteger(entry, defaultValue), integer);
    }

    // Only the text "0" is false; every other stored text, including empty and null, is true. The
    // default applies only to missing entries.
    void newMechanismReadsBooleansAsNotZero_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<bool>("defaultValue");
        QTest::addColumn<bool>("expected");

        // clang-format off
        QTest::newRow("\"0\"")                  << 10054 << true  << false;
        QTest::newRow("\"-1\"")                 << 1     << false << true;
        QTest::newRow("\"1\"")                  << 2     << false << true;
        QTest::newRow("any other text")         << 3     << false << true;
        QTest::newRow("empty text")             << 6     << false << true;
        QTest::newRow("null")                   << 8     << false << true;
        QTest::newRow("missing, default true")  << 9999  << true  << true;
        QTest::newRow("missing, default false") << 9999  << false << false;
        // A failing read gives false even when the default is true.
        QTest::newRow("error, default true")    << kFailingEntry << true << false;
        // clang-format on
    }

    void newMechanismReadsBooleansAsNotZero()
    {
        QFETCH(int, entry);
        QFETCH(bool, defaultValue);
        QFETCH(bool, expected);
        ConfigDb c(NewMechanism);
        ThvConfig config;
        config.SetDatabase(&c.db);
        QCOMPARE(config.ReadBool(entry, defaultValue), expected);
    }

    // ReadString passes a procedure failure on as DbError, while ReadInteger returns 0 and
    // ReadBool returns false.
    void newMechanismSwallowsErrorsOnlyForNumbersAndBooleans()
    {
        ConfigDb c(NewMechanism);
        ThvConfig config;
        config.SetDatabase(&c.db);
        // A missing entry returns the default text unchanged, even when it looks like a number.
        QCOMPARE(config.ReadString(9999, QStringLiteral("-1")), QStringLiteral("-1"));
        try {
            config.ReadString(kFailingEntry, QStringLiteral("x"));
            QFAIL("a failing READ_CONFIG was not reported");
        } catch (const DbError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("Konfiguration nicht lesbar")), qPrintable(e.message()));
        }
        QCOMPARE(config.ReadInteger(kFailingEntry, 7), 0);
        QCOMPARE(config.ReadBool(kFailingEntry, true), false);
        // A default too long for DEF_VALUE fails in the layer: the same rule holds.
        QVERIFY_THROWS_EXCEPTION(DbError, config.ReadString(9999, QString(300, QLatin1Char('x'))));
        // The reader goes on working after failures.
        QCOMPARE(config.ReadInteger(10100, 0), 300);
    }

    // With only the old procedures, reads go through READ_CFGINTVALUE, READ_CFGSTRVALUE and
    // READ_CFGBOOLVALUE, and missing entries give the default passed in.
    void oldMechanismReadsThroughItsProcedures()
    {
        ConfigDb c(OldProcs);
        ThvConfig config;
        config.SetDatabase(&c.db);
        QVERIFY(!config.HasNewMechanism());
        QCOMPARE(config.ReadInteger(10100, 0), 190);
        QCOMPARE(config.ReadInteger(9999, 17), 17);
        QCOMPARE(config.ReadString(1, QStringLiteral("x")), QStringLiteral("fünf"));
        QCOMPARE(config.ReadString(9999, QStringLiteral("Vorgabe")), QStringLiteral("Vorgabe"));
        QCOMPARE(config.ReadBool(10054, true), false);
        QCOMPARE(config.ReadBool(1, false), true); // 5: anything but 0 is true
        QCOMPARE(config.ReadBool(9999, true), true);
        QCOMPARE(config.ReadBool(9998, false), false);

        // These free functions call the old procedures directly on the database, without a
        // ThvConfig.
        QCOMPARE(ReadCfgIntValue(c.db, 10100, 0), 190);
        QCOMPARE(ReadCfgStrValue(c.db, 10100, QString()), QStringLiteral("Version 190"));
        // Entry 9997 is missing, so the default true comes back; the call is also logged and
        // checked below.
        QCOMPARE(ReadCfgBoolValue(c.db, 9997, true), true);

        // The boolean default reaches the procedure as -1 for true and 0 for false.
        QCOMPARE(c.defaultsReceived(9999), QList<int>{-1});
        // The default false for 9998 was logged as 0.
        QCOMPARE(c.defaultsReceived(9998), QList<int>{0});
        QCOMPARE(c.defaultsReceived(9997), QList<int>{-1});
    }

    // Unlike the new mechanism, every read type throws DbError on a procedure failure.
    void oldMechanismLetsErrorsThrough()
    {
        ConfigDb c(OldProcs);
        ThvConfig config;
        config.SetDatabase(&c.db);
        QVERIFY_THROWS_EXCEPTION(DbError, config.ReadInteger(kFailingEntry, 7));
        QVERIFY_THROWS_EXCEPTION(DbError, config.ReadBool(kFailingEntry, true));
        QVERIFY_THROWS_EXCEPTION(DbError, config.ReadString(kFailingEntry, QString()));
        QVERIFY_THROWS_EXCEPTION(DbError, ReadCfgIntValue(c.db, kFailingEntry, 7));
        // After the failures, the reader still reads through the same database.
        QCOMPARE(config.ReadInteger(10100, 0), 190);

        // Without any configuration procedure, the older mechanism is assumed and its calls fail.
        ConfigDb bare(ConfigTable | ReadConfig);
        // This database has SYS_CONFIG and READ_CONFIG but no version row and no old procedures,
        // so the old mechanism is assumed.
        config.SetDatabase(&bare.db);
        QVERIFY(!config.HasNewMechanism());
        QVERIFY_THROWS_EXCEPTION(DbError, config.ReadInteger(10100, 0));
        QVERIFY_THROWS_EXCEPTION(DbError, config.ReadBool(10054, true));
        QVERIFY_THROWS_EXCEPTION(DbError, config.ReadString(10100, QString()));
        // bare and c are destroyed before config, so detaching here leaves config without a
        // pointer to a destroyed database.
        config.SetDatabase(nullptr);
    }

    // A default-constructed reader has no database, and every read type throws.
    void withoutDatabaseEveryReadFails()
    {
        ThvConfig config;
        QCOMPARE(config.Database(), nullptr);
        QVERIFY(!config.HasNewMechanism());
        QVERIFY_THROWS_EXCEPTION(DbError, config.ReadString(10100, QString()));
        QVERIFY_THROWS_EXCEPTION(DbError, config.ReadInteger(10100, 0));
        QVERIFY_THROWS_EXCEPTION(DbError, config.ReadBool(10054, true));

        ConfigDb c(NewMechanism);
        config.SetDatabase(&c.db);
        QCOMPARE(config.ReadInteger(10100, 0), 300);
        // Detaching returns the reader to the same state as a new one.
        config.SetDatabase(nullptr);
        QVERIFY(!config.HasNewMechanism());
        QVERIFY_THROWS_EXCEPTION(DbError, config.ReadInteger(10100, 0));
        QVERIFY_THROWS_EXCEPTION(DbError, config.ReadBool(10054, true));
    }

    // Detection runs inside SetDatabase, so a disconnected database makes SetDatabase itself
    // throw.
    void aFailedDetectionLeavesTheReaderEmpty()
    {
        ConfigDb c(NewMechanism);
        ThvConfig config;
        config.SetDatabase(&c.db);
        c.db.Disconnect();
        QVERIFY_THROWS_EXCEPTION(DbError, config.SetDatabase(&c.db));
        // The failed call clears the reader rather than keeping the database it had before.
        QCOMPARE(config.Database(), nullptr);
        QVERIFY(!config.HasNewMechanism());
        c.db.Connect();
        // Reconnecting alone does not restore the reader; only a new SetDatabase does.
        QVERIFY_THROWS_EXCEPTION(DbError, config.ReadInteger(10100, 0));
        config.SetDatabase(&c.db);
        QCOMPARE(config.ReadInteger(10100, 0), 300);
    }

    // Watches the server's monitoring tables to count this connection's prepared READ_CONFIG
    // calls.
    void readConfigIsPreparedOnceAndReused()
    {
        ConfigDb c(NewMechanism);
        // Before any reader is attached there is no prepared call, so later counts come from the
        // reader alone.
        QCOMPARE(c.preparedCallsOf(QStringLiteral("READ_CONFIG")), QList<int>());
        ThvConfig config;
        config.SetDatabase(&c.db);
        const QList<int> prepared = c.preparedCallsOf(QStringLiteral("READ_CONFIG"));
        // SetDatabase prepares exactly one call before any read.
        QCOMPARE(prepared.size(), 1);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(config.ReadInteger(10100, 0), 300);
            QCOMPARE(config.ReadBool(10054, true), false);
        }
        // Ten reads leave the same statement IDs, so the prepared call is reused rather than
        // prepared again.
        QCOMPARE(c.preparedCallsOf(QStringLiteral("READ_CONFIG")), prepared);
        // Only the procedure the reader uses is prepared.
        for (const char* unused : {"READ_USER_CONFIG", "WRITE_CONFIG", "WRITE_USER_CONFIG"}) {
            QVERIFY2(c.preparedCallsOf(QLatin1String(unused)).isEmpty(), unused);
        }

        // A new SetDatabase frees the old call before preparing its own.
        config.SetDatabase(&c.db);
        const QList<int> again = c.preparedCallsOf(QStringLiteral("READ_CONFIG"));
        QCOMPARE(again.size(), 1);
        // A new statement ID shows the call was prepared anew, while the count of one shows the
        // old one was freed.
        QVERIFY(again != prepared);
        config.SetDatabase(nullptr);
        // Detaching frees the prepared call.
        QCOMPARE(c.preparedCallsOf(QStringLiteral("READ_CONFIG")), QList<int>());
    }

    // Unlike the failed detection case, here SetDatabase succeeded first. The reader must then
    // keep working after the database disconnects and reconnects, with no new SetDatabase.
    void readsGoOnAfterAReconnect()
    {
        ConfigDb c(NewMechanism);
        ThvConfig config;
        config.SetDatabase(&c.db);
        c.db.Disconnect();
        c.db.Connect();
        QCOMPARE(config.ReadInteger(10100, 0), 300);
    }
};

// Builds main with a non-GUI application object. The moc include that follows is needed because
// this Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestHvConfig)
#include "tst_hv_config.moc"
