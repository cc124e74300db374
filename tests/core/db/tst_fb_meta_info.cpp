/*
 * Checks TFBMetaInfo's schema questions against scratch Firebird databases built with the embedded
 * engine. Each slot builds a Scratch database from DDL statements, wraps its connection in
 * TFBMetaInfo and compares the answers about tables, views, procedures, columns and stored values
 * with data-driven rows. Names that carry quotes, brackets or statement text must simply be
 * answered false and must leave the schema intact. RecordingMetaInfo logs each of the four
 * overridden questions before forwarding it, so the last slot can check the order in which
 * HasNewConfig asks them. Other slots cover prepared statements from CreateQuery and
 * CreateStoredProc, and a dialect 3 database written by isql-fb.
 */
#include "db/db_error.h"
#include "db/fb_database.h"
#include "db/fb_meta_info.h"
#include "db/fb_query.h"
#include "db/fb_stored_proc.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Kind = TFBMetaInfo::ObjectKind;

// A fresh database file opened by the embedded engine, built from the given statements.
struct Scratch
{
    // Declared before db, so the database object is destroyed first and the temporary folder, with
    // the database file in it, is removed afterwards.
    QTemporaryDir dir;
    // Owned here; each slot connects its TFBMetaInfo to this one connection.
    TFbDatabase db;

    // Runs the statements in the given order, so a row or view must come after the table it uses;
    // an empty list leaves an empty database.
    explicit Scratch(const QStringList& ddl)
    {
        db.SetDatabaseName(dir.filePath(QStringLiteral("t.fdb")));
        db.SetUserName(QStringLiteral("SYSDBA"));
        db.SetEmbedded(true);
        // Cleared so the creation and the statements below may write.
        db.SetReadOnly(false);
        db.CreateDatabase();
        for (const QString& statement : ddl) {
            db.ExecuteImmediate(statement);
            // Committing after each statement puts every object in place before a later statement
            // refers to it, e.g. VIEW_CONFIG selects from SYS_CONFIG.
            db.Commit();
        }
    }
};

// SYS_CONFIG in the shape HasNewConfig checks for, with an integer CFG_ID column.
const QString kConfigTable =
    QStringLiteral("create table SYS_CONFIG (CFG_ID integer not null, CFG_VALUE varchar(255), CFG_INFO varchar(40))");
// The row with CFG_ID 10100; the last slot shows HasNewConfig asking ValueExists for exactly this
// key.
const QString kVersionRow = QStringLiteral("insert into SYS_CONFIG values (10100, '300', 'Version')");
// A second row whose key is not 10100, so a table lacking the 10100 row still holds data.
const QString kOtherRow = QStringLiteral("insert into SYS_CONFIG values (10054, '-1', 'Bildnamen')");
// The body only returns its default; the slots need just the procedure's input and output names.
const QString kReadConfig =
    QStringLiteral("create procedure READ_CONFIG (CFG_ID integer, DEF_VALUE varchar(255)) "
                   "returns (RETURN_VALUE varchar(255)) as begin RETURN_VALUE = DEF_VALUE; end");
// Covers two of the three table columns, so the view's column list differs from the table's.
const QString kView = QStringLiteral("create view VIEW_CONFIG as select CFG_ID, CFG_VALUE from SYS_CONFIG");

// Every object the slots need, ordered so each statement's dependencies come first.
QStringList fullSchema()
{
    return {kConfigTable, kVersionRow, kOtherRow, kReadConfig, kView};
}

// Forwards every question to the real answers and notes it, so a decision's order can be checked.
class RecordingMetaInfo : public TFBMetaInfo
{
public:
    using TFBMetaInfo::TFBMetaInfo;
    // Each override appends one entry in call order, before forwarding, so a call that throws is
    // still recorded.
    QStringList calls;

    // The kind is written as its integer value, giving entries like ObjectExists(READ_CONFIG,2).
    bool ObjectExists(const QString& name, ObjectKind kind) override
    {
        calls << QStringLiteral("ObjectExists(%1,%2)").arg(name).arg(static_cast<int>(kind));
        return TFBMetaInfo::ObjectExists(name, kind);
    }
    bool TableExists(const QString& name) override
    {
        calls << QStringLiteral("TableExists(%1)").arg(name);
        return TFBMetaInfo::TableExists(name);
    }
    bool ProcedureExists(const QString& name) override
    {
        calls << QStringLiteral("ProcedureExists(%1)").arg(name);
        return TFBMetaInfo::ProcedureExists(name);
    }
    // Table and column fill the first two placeholders in one arg call, the integer the third.
    bool ValueExists(const QString& table, const QString& column, int value) override
    {
        calls << QStringLiteral("ValueExists(%1,%2,%3)").arg(table, column).arg(value);
        return TFBMetaInfo::ValueExists(table, column, value);
    }
};

} // namespace

// Every slot builds its own Scratch database, so no slot sees another's data or schema.
class TestFbMetaInfo : public QObject
{
    Q_OBJECT

private slots:
    // Each row pairs a name and kind with the expected answer of ObjectExists and, for tables and
    // procedures, of TableExists or ProcedureExists.
    void objectsAreFoundByTheirStoredName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("exists");

        // clang-format off
        QTest::newRow("table")                  << "SYS_CONFIG"              << Kind::Table     << true;
        // Stored names are upper case and no case folding is expected: only the exact stored form
        // is found.
        QTest::newRow("table in lower case")    << "sys_config"              << Kind::Table     << false;
        QTest::newRow("table in mixed case")    << "Sys_Config"              << Kind::Table     << false;
        // Tables and views are not told apart: a table is found when a view is asked for, and the
        // other way round.
        QTest::newRow("table asked as view")    << "SYS_CONFIG"              << Kind::View      << true;
        QTest::newRow("view asked as table")    << "VIEW_CONFIG"             << Kind::Table     << true;
        // System tables count as tables too.
        QTest::newRow("system table")           << "RDB$RELATIONS"           << Kind::Table     << true;
        // Trailing blanks are ignored, as when comparing the blank-padded stored names; a leading
        // blank is not, as the next row shows.
        QTest::newRow("trailing blanks")        << "SYS_CONFIG   "           << Kind::Table     << true;
        QTest::newRow("leading blank")          << " SYS_CONFIG"             << Kind::Table     << false;
        QTest::newRow("missing table")          << "LAGER"                   << Kind::Table     << false;
        QTest::newRow("procedure")              << "READ_CONFIG"             << Kind::Procedure << true;
        // Procedures and tables are kept apart, unlike tables and views.
        QTest::newRow("procedure as table")     << "READ_CONFIG"             << Kind::Table     << false;
        QTest::newRow("table as procedure")     << "SYS_CONFIG"              << Kind::Procedure << false;
        // An empty name is never an object.
        QTest::newRow("empty name")             << ""                        << Kind::Table     << false;
        // A name longer than any stored name is an ordinary miss, not an error, whatever its
        // length.
        QTest::newRow("longer than Firebird 3") << QString(40, QLatin1Char('S')) << Kind::Table << false;
        QTest::newRow("longer than any name")   << QString(300, QLatin1Char('S')) << Kind::Table << false;
        // Even a hundred trailing blanks, taking the name past any stored length, are still
        // ignored.
        QTest::newRow("padded beyond any name") << "SYS_CONFIG" + QString(100, QLatin1Char(' ')) << Kind::Table << true;
        // These rows carry quotes, brackets and a statement separator; each must be answered false
        // as a name, never taken as part of a condition.
        QTest::newRow("quote, always true")     << "X' or '1' = '1"          << Kind::Table     << false;
        QTest::newRow("quote, closing bracket") << "X') or (1 = 1"           << Kind::Procedure << false;
        QTest::newRow("double quotes")          << "X\" or \"1\" = \"1"      << Kind::Table     << false;
        QTest::newRow("statement separator")    << "SYS_CONFIG'; drop table SYS_CONFIG; --" << Kind::Table << false;
        // clang-format on
    }

    // A fresh database per row means one row could not hide a schema change from the next.
    void objectsAreFoundByTheirStoredName()
    {
        QFETCH(QString, name);
        QFETCH(Kind, kind);
        QFETCH(bool, exists);
        Scratch s(fullSchema());
        TFBMetaInfo meta(s.db);
        QCOMPARE(meta.ObjectExists(name, kind), exists);
        // There is no separate view method; Kind::View is checked only through ObjectExists.
        if (kind == Kind::Table) {
            QCOMPARE(meta.TableExists(name), exists);
        } else if (kind == Kind::Procedure) {
            QCOMPARE(meta.ProcedureExists(name), exists);
        }
        QVERIFY(meta.TableExists(QStringLiteral("SYS_CONFIG"))); // nothing a name did reached the schema
    }

    // Column names come back in defined order with the blank padding of the stored names removed.
    void columnNamesComeInOrderWithoutPadding()
    {
        Scratch s(fullSchema());
        TFBMetaInfo meta(s.db);
        QCOMPARE(meta.GetColumnNames(QStringLiteral("SYS_CONFIG"), Kind::Table),
                 (QStringList{"CFG_ID", "CFG_VALUE", "CFG_INFO"}));
        QCOMPARE(meta.GetColumnNames(QStringLiteral("VIEW_CONFIG"), Kind::View), (QStringList{"CFG_ID", "CFG_VALUE"}));
        // For a procedure, input parameters come first, then output parameters.
        QCOMPARE(meta.GetColumnNames(QStringLiteral("READ_CONFIG"), Kind::Procedure),
                 (QStringList{"CFG_ID", "DEF_VALUE", "RETURN_VALUE"}));
        // Unknown objects, wrong kinds and quoted names give an empty list rather than an error.
        QCOMPARE(meta.GetColumnNames(QStringLiteral("sys_config"), Kind::Table), QStringList());
        QCOMPARE(meta.GetColumnNames(QStringLiteral("READ_CONFIG"), Kind::Table), QStringList());
        QCOMPARE(meta.GetColumnNames(QStringLiteral("X' or '1' = '1"), Kind::Table), QStringList());
    }

    // Object names keep the exact-case rule above, while column names match in any case.
    void columnsAreComparedWithoutRegardToCase_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("column");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("exists");

        // clang-format off
        QTest::newRow("padded stored name")   << "SYS_CONFIG"  << "CFG_ID"          << Kind::Table     << true;
        // A lower-case column still matches the upper-case stored name.
        QTest::newRow("column in lower case") << "SYS_CONFIG"  << "cfg_id"          << Kind::Table     << true;
        QTest::newRow("last column")          << "SYS_CONFIG"  << "CFG_INFO"        << Kind::Table     << true;
        QTest::newRow("missing column")       << "SYS_CONFIG"  << "CFG_WERT"        << Kind::Table     << false;
        // Only whole names match; a prefix of a column is not a column.
        QTest::newRow("part of a name")       << "SYS_CONFIG"  << "CFG"             << Kind::Table     << false;
        QTest::newRow("table in lower case")  << "sys_config"  << "CFG_ID"          << Kind::Table     << false;
        QTest::newRow("view column")          << "VIEW_CONFIG" << "CFG_VALUE"       << Kind::View      << true;
        // For a procedure, input and output parameters both count as its columns.
        QTest::newRow("input parameter")      << "READ_CONFIG" << "DEF_VALUE"       << Kind::Procedure << true;
        QTest::newRow("output parameter")     << "READ_CONFIG" << "return_value"    << Kind::Procedure << true;
        // The kind decides where to look: a procedure parameter is no column of a table.
        QTest::newRow("parameter of a table") << "SYS_CONFIG"  << "DEF_VALUE"       << Kind::Table     << false;
        QTest::newRow("quote in the column")  << "SYS_CONFIG"  << "CFG_ID' or '1'='1" << Kind::Table   << false;
        // clang-format on
    }

    void columnsAreComparedWithoutRegardToCase()
    {
        QFETCH(QString, name);
        QFETCH(QString, column);
        QFETCH(Kind, kind);
        QFETCH(bool, exists);
        Scratch s(fullSchema());
        TFBMetaInfo meta(s.db);
        QCOMPARE(meta.HasColumn(name, column, kind), exists);
        // ColumnExists is the table-only form and must agree with HasColumn.
        if (kind == Kind::Table) {
            QCOMPARE(meta.ColumnExists(name, column), exists);
        }
    }

    // Rows whose table or column does not exist must be answered false without querying; the next
    // slot shows such a query would throw.
    void valuesAreLookedUpOnlyInExistingTablesAndColumns_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("exists");

        // clang-format off
        QTest::newRow("stored value")           << "SYS_CONFIG"  << "CFG_ID"   << 10100 << true;
        QTest::newRow("other stored value")     << "SYS_CONFIG"  << "CFG_ID"   << 10054 << true;
        QTest::newRow("value not stored")       << "SYS_CONFIG"  << "CFG_ID"   << 4711  << false;
        QTest::newRow("column in lower case")   << "SYS_CONFIG"  << "cfg_id"   << 10100 << true;
        // The integer is found in a text column holding it as text too, here CFG_VALUE '300'.
        QTest::newRow("text column")            << "SYS_CONFIG"  << "CFG_VALUE" << 300  << true;
        QTest::newRow("view")                   << "VIEW_CONFIG" << "CFG_ID"   << 10100 << true;
        // A blank the caller adds to the table name is ignored, as in the name checks above.
        QTest::newRow("table padded by caller") << "SYS_CONFIG " << "CFG_ID"   << 10100 << true;
        // Each of these would throw if it reached a query: the table or column is not there.
        QTest::newRow("missing table")          << "LAGER"       << "CFG_ID"   << 10100 << false;
        QTest::newRow("table in lower case")    << "sys_config"  << "CFG_ID"   << 10100 << false;
        QTest::newRow("missing column")         << "SYS_CONFIG"  << "LAGER_NR" << 10100 << false;
        QTest::newRow("procedure as table")     << "READ_CONFIG" << "CFG_ID"   << 10100 << false;
        // A condition posing as a column or table name is no existing name, so no query is built
        // from it.
        QTest::newRow("condition as column")    << "SYS_CONFIG"  << "CFG_ID = CFG_ID or CFG_ID" << 1 << false;
        QTest::newRow("statement as table")     << "SYS_CONFIG where 1 = 1 or CFG_ID" << "CFG_ID" << 1 << false;
        // clang-format on
    }

    void valuesAreLookedUpOnlyInExistingTablesAndColumns()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(int, value);
        QFETCH(bool, exists);
        Scratch s(fullSchema());
        TFBMetaInfo meta(s.db);
        QCOMPARE(meta.ValueExists(table, column, value), exists);
    }

    // Selecting from a missing table or filtering on a missing column throws DbError, so the false
    // answers above did not come from a query that ran.
    void askingAMissingTableWouldHaveFailed()
    {
        // What the rows above rely on: had ValueExists queried a missing table or column, it would have thrown.
        Scratch s(fullSchema());
        QVERIFY_THROWS_EXCEPTION(DbError, CreateQuery(s.db, QStringLiteral("select count(*) from LAGER")));
        QVERIFY_THROWS_EXCEPTION(
            DbError, CreateQuery(s.db, QStringLiteral("select count(*) from SYS_CONFIG where LAGER_NR = 1")));
    }

    // Needs isql-fb on the path to write a dialect 3 database with lower-case quoted names;
    // skipped without it.
    void namesThatNeedQuotingAreNotQueried()
    {
        // A dialect 1 database cannot hold such names; a dialect 3 one can, and we still talk dialect 1 to it.
        const QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
        if (isql.isEmpty()) {
            QSKIP("isql-fb is needed to create a dialect 3 database");
        }
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("d3.fdb"));
        QProcess process;
        process.start(isql, {QStringLiteral("-q")});
        process.write(QStringLiteral("set sql dialect 3;\n"
                                     "create database '%1' user 'SYSDBA';\n"
                                     "create table \"kleine\" (\"x\" integer);\n"
                                     "create table GROSS (\"klein\" integer);\n"
                                     "commit;\n"
                                     "insert into \"kleine\" values (1);\n"
                                     "insert into GROSS values (1);\n"
                                     "commit;\n")
                          .arg(file)
                          .toUtf8());
        // Ends isql's input so it can reach the end of the script and exit.
        process.closeWriteChannel();
        // Waits at most 60 seconds; a non-zero exit fails with isql's error output as the message.
        QVERIFY(process.waitForFinished(60000));
        QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());

        TFbDatabase db;
        db.SetDatabaseName(file);
        db.SetEmbedded(true);
        db.Connect();
        TFBMetaInfo meta(db);
        // Lower-case names are found only in their stored lower-case form.
        QVERIFY(meta.TableExists(QStringLiteral("kleine")));
        QVERIFY(!meta.TableExists(QStringLiteral("KLEINE")));
        QVERIFY(meta.ColumnExists(QStringLiteral("kleine"), QStringLiteral("x")));
        // Unquoted, "kleine" would mean KLEINE and "klein" KLEIN: other objects, so no answer is given.
        try {
            // ValueExists must throw rather than build a statement in which the unquoted name
            // would name the different object KLEINE; the message must show the table in double
            // quotes.
            meta.ValueExists(QStringLiteral("kleine"), QStringLiteral("x"), 1);
            QFAIL("a table name that needs quoting was written into a statement");
        } catch (const DbError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("\"kleine\"")), qPrintable(e.message()));
        }
        QVERIFY(meta.ColumnExists(QStringLiteral("GROSS"), QStringLiteral("klein")));
        // An upper-case table with a lower-case column is refused the same way.
        QVERIFY_THROWS_EXCEPTION(DbError, meta.ValueExists(QStringLiteral("GROSS"), QStringLiteral("klein"), 1));
        // A column that exists in no case form is answered false without that error.
        QVERIFY(!meta.ValueExists(QStringLiteral("GROSS"), QStringLiteral("gross"), 1));
    }

    // CreateQuery and CreateStoredProc return objects already prepared and throw DbError when the
    // statement or procedure cannot be prepared.
    void queriesAndProcedureCallsArePrepared()
    {
        Scratch s(fullSchema());
        const std::unique_ptr<TFbQuery> query =
            CreateQuery(s.db, QStringLiteral("select CFG_VALUE from SYS_CONFIG where CFG_ID = :id"));
        QVERIFY(query->Prepared());
        // The named parameter :id counts as one parameter and is set through ParamByName without
        // the colon.
        QCOMPARE(query->ParamCount(), 1);
        query->ParamByName(QStringLiteral("id")).SetAsInteger(10100);
        query->Open();
        QCOMPARE(query->Fields(0).AsString(), QStringLiteral("300"));
        QVERIFY_THROWS_EXCEPTION(DbError, CreateQuery(s.db, QStringLiteral("select from")));

        const std::unique_ptr<TFbStoredProc> proc = CreateStoredProc(s.db, QStringLiteral("READ_CONFIG"));
        QVERIFY(proc->Prepared());
        // Input and output names are listed separately, each in declared order.
        QCOMPARE(proc->InputNames(), (QStringList{"CFG_ID", "DEF_VALUE"}));
        QCOMPARE(proc->OutputNames(), QStringList{"RETURN_VALUE"});
        // Unknown procedure names throw at creation, and so does a name with statement text
        // appended.
        QVERIFY_THROWS_EXCEPTION(DbError, CreateStoredProc(s.db, QStringLiteral("READ_CFGINTVALUE")));
        QVERIFY_THROWS_EXCEPTION(DbError, CreateStoredProc(s.db, QStringLiteral("READ_CONFIG; drop table SYS_CONFIG")));
    }

    // Each row gives a schema, the expected HasNewConfig answer, and whether READ_CONFIG should be
    // asked about at all.
    void newConfigNeedsTableVersionRowAndProcedure_data()
    {
        QTest::addColumn<QStringList>("schema");
        QTest::addColumn<bool>("hasNewConfig");
        QTest::addColumn<bool>("procedureAsked");

        // A SYS_CONFIG without CFG_ID, so only the column check can reject it.
        const QString noCfgId = QStringLiteral("create table SYS_CONFIG (ID integer, CFG_VALUE varchar(255))");
        // clang-format off
        QTest::newRow("everything there")    << fullSchema()                                   << true  << true;
        QTest::newRow("no table")            << QStringList{kReadConfig}                       << false << false;
        // Table and procedure exist but the 10100 row is missing; the procedure is then never
        // asked about.
        QTest::newRow("no version row")      << QStringList{kConfigTable, kOtherRow, kReadConfig} << false << false;
        QTest::newRow("no CFG_ID column")    << QStringList{noCfgId, kReadConfig}              << false << false;
        // Only the procedure is missing, so it is reached and answered false.
        QTest::newRow("no procedure")        << QStringList{kConfigTable, kVersionRow}         << false << true;
        // clang-format on
    }

    void newConfigNeedsTableVersionRowAndProcedure()
    {
        QFETCH(QStringList, schema);
        QFETCH(bool, hasNewConfig);
        QFETCH(bool, procedureAsked);
        Scratch s(schema);
        // HasNewConfig takes either the database or a TFBMetaInfo; both forms must agree.
        QCOMPARE(HasNewConfig(s.db), hasNewConfig);

        RecordingMetaInfo meta(s.db);
        QCOMPARE(HasNewConfig(meta), hasNewConfig);
        QVERIFY(!meta.calls.isEmpty());
        // The first question is always whether SYS_CONFIG exists.
        QCOMPARE(meta.calls.first(), QStringLiteral("TableExists(SYS_CONFIG)"));
        const QStringList asked = meta.calls.filter(QStringLiteral("READ_CONFIG"));
        // READ_CONFIG is asked about only after every earlier check passed.
        QCOMPARE(asked.isEmpty(), !procedureAsked);
        if (procedureAsked) {
            // When reached, the procedure question comes last, through ObjectExists with kind
            // value 2, and the 10100 row lookup came before it.
            QCOMPARE(meta.calls.last(), QStringLiteral("ObjectExists(READ_CONFIG,2)"));
            QVERIFY(meta.calls.contains(QStringLiteral("ValueExists(SYS_CONFIG,CFG_ID,10100)")));
        }
    }
};

QTEST_GUILESS_MAIN(TestFbMetaInfo)
#include "tst_fb_meta_info.moc"
