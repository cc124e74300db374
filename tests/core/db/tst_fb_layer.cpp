/*
 * Exercises the database layer against real files made by the embedded engine: TFbDatabase creates
 * and attaches a file, TFbQuery prepares a statement, binds named parameters, opens a cursor and
 * reads typed fields, and TFbStoredProc runs procedures with named inputs and outputs. Each case
 * builds its own Scratch, a new file in a temporary folder with one table that holds a column of
 * each kind. Queries lose their prepared state when the connection drops or is destroyed, and they
 * prepare again after a reconnect. Failures surface as DbError carrying the server's message.
 */
#include "db/db_error.h"
#include "db/fb_database.h"
#include "db/fb_query.h"
#include "db/fb_stored_proc.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

namespace {

// A fresh database file opened by the embedded engine, with one table of every kind of column.
struct Scratch
{
    // Declared before db so that it is destroyed after it: members are destroyed in reverse order,
    // so the database is released before its folder is removed.
    QTemporaryDir dir;
    TFbDatabase db;

    // The connection settings must be in place before CreateDatabase; the name is the file inside
    // the temporary folder.
    Scratch()
    {
        db.SetDatabaseName(dir.filePath(QStringLiteral("t.fdb")));
        db.SetUserName(QStringLiteral("SYSDBA"));
        db.SetEmbedded(true);
        db.SetReadOnly(false);
        db.CreateDatabase();
        db.ExecuteImmediate(
            QStringLiteral("create table teile (nr integer not null, bez varchar(10), code char(5), anzahl smallint, "
                           "preis double precision,"
                           " rabatt numeric(15,2), ezl date, merkmale blob sub_type 1, bild blob sub_type 0)"));
        // Commits the table so that the inserts made later in each case can use it.
        db.Commit();
    }

    // Binds by position, so values must follow the table's column order from nr to bild; an
    // invalid QVariant reads back as NULL, as the first case shows.
    void insert(const QVariantList& values)
    {
        TFbQuery q(
            db,
            QStringLiteral(
                "insert into teile values (:nr, :bez, :code, :anzahl, :preis, :rabatt, :ezl, :merkmale, :bild)"));
        for (int i = 0; i < values.size(); ++i) {
            q.Params(i).SetValue(values[i]);
        }
        q.ExecSQL();
    }
};

// Builds times in UTC so that comparisons do not depend on the machine's time zone.
QDateTime utc(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), QTimeZone::utc());
}

} // namespace

class TestFbLayer : public QObject
{
    Q_OBJECT

private slots:
    void typedFieldsCarryEveryKindOfValue()
    {
        Scratch s;
        // The text holds non-ASCII letters and a euro sign, the memo holds a CR LF and the blob
        // holds a zero byte, and each value must come back unchanged.
        s.insert({4711,
                  QStringLiteral("Größe €"),
                  QStringLiteral("AB"),
                  -3,
                  92.44,
                  12.5,
                  utc(2003, 4, 1, 12, 30),
                  QStringLiteral("Farbe=rot;blau\r\nZustand=gut"),
                  QByteArray("\x00\xFF\x01", 3)});
        // Only nr is set; every other column is NULL.
        s.insert(
            {4712, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
        s.db.Commit();

        TFbQuery q(s.db, QStringLiteral("select * from teile order by nr"));
        q.Open();
        QCOMPARE(q.FieldCount(), 9);
        QCOMPARE(q.FieldByName(QStringLiteral("bez")).DataType(), FieldType::String);
        QCOMPARE(q.FieldByName(QStringLiteral("BEZ")).Size(), 10);
        QCOMPARE(q.FieldByName(QStringLiteral("ANZAHL")).DataType(), FieldType::SmallInt);
        QCOMPARE(q.FieldByName(QStringLiteral("NR")).DataType(), FieldType::Integer);
        QCOMPARE(q.FieldByName(QStringLiteral("PREIS")).DataType(), FieldType::Float);
        // NUMERIC(15,2) is read as Float, like DOUBLE PRECISION, so 12.5 comes back as a double.
        QCOMPARE(q.FieldByName(QStringLiteral("RABATT")).DataType(), FieldType::Float);
        QCOMPARE(q.FieldByName(QStringLiteral("EZL")).DataType(), FieldType::DateTime);
        QCOMPARE(q.FieldByName(QStringLiteral("MERKMALE")).DataType(), FieldType::Memo);
        QCOMPARE(q.FieldByName(QStringLiteral("BILD")).DataType(), FieldType::Blob);
        // RecordCount reports -1 instead of a row count on an open cursor.
        QCOMPARE(q.RecordCount(), -1);

        QVERIFY(!q.Eof());
        QCOMPARE(q.FieldByName(QStringLiteral("NR")).AsInteger(), 4711);
        QCOMPARE(q.FieldByName(QStringLiteral("BEZ")).AsString(), QStringLiteral("Größe €"));
        // AsBytes gives one byte per character, seven bytes for the seven characters of the text,
        // not UTF-8. The literal is split in two because \xDF followed by e would otherwise be
        // read as a single hex escape.
        QCOMPARE(q.FieldByName(QStringLiteral("BEZ")).AsBytes(),
                 QByteArrayView("Gr\xF6\xDF"
                                "e \x80"));
        QCOMPARE(q.FieldByName(QStringLiteral("CODE")).AsString(), QStringLiteral("AB")); // CHAR without its padding
        QCOMPARE(q.FieldByName(QStringLiteral("ANZAHL")).AsInteger(), -3);
        QCOMPARE(q.FieldByName(QStringLiteral("PREIS")).AsFloat(), 92.44);
        QCOMPARE(q.FieldByName(QStringLiteral("RABATT")).AsFloat(), 12.5);
        QCOMPARE(q.FieldByName(QStringLiteral("EZL")).AsDateTime(), utc(2003, 4, 1, 12, 30));
        QCOMPARE(q.FieldByName(QStringLiteral("MERKMALE")).AsString(), QStringLiteral("Farbe=rot;blau\r\nZustand=gut"));
        QCOMPARE(q.FieldByName(QStringLiteral("BILD")).AsBytes(), QByteArrayView("\x00\xFF\x01", 3));

        q.Next();
        QVERIFY(!q.Eof());
        for (const char* name : {"BEZ", "CODE", "ANZAHL", "PREIS", "RABATT", "EZL", "MERKMALE", "BILD"}) {
            QVERIFY2(q.FieldByName(QLatin1String(name)).IsNull(), name);
        }
        q.Next();
        QVERIFY(q.Eof());
        // Once past the last row, Eof is true and fields read as null instead of keeping the last
        // values.
        QVERIFY(q.FieldByName(QStringLiteral("NR")).IsNull());
    }

    void preparedOnceOpenedManyTimes()
    {
        Scratch s;
        for (int i = 1; i <= 50; ++i) {
            s.insert({i,
                      QStringLiteral("Teil %1").arg(i),
                      QVariant(),
                      i % 7,
                      QVariant(),
                      QVariant(),
                      QVariant(),
                      QVariant(),
                      QVariant()});
        }
        s.db.Commit();
        // The quoted ':nr' is text. For nr 5, rows 5 and 6 match, and for 49, rows 49 and 50
        // match, so each run gives two names.
        TFbQuery q(s.db, QStringLiteral("select bez from teile where nr = :nr or (nr = :nr + 1 and ':nr' = ':nr')"));
        q.Prepare();
        QCOMPARE(q.ParamCount(), 1); // one name used twice; the quoted ones are text
        for (int nr : {5, 17, 49}) {
            // ParamByName finds the parameter by its upper-case name although it is written :nr.
            q.ParamByName(QStringLiteral("NR")).SetAsInteger(nr);
            QStringList names;
            for (q.Open(); !q.Eof(); q.Next()) {
                names << q.Fields(0).AsString();
            }
            QCOMPARE(names.size(), 2);
        }
        // Opening again with new values does not drop the prepared statement.
        QVERIFY(q.Prepared());
        // ParamByName throws for an unknown name, whereas FindParam returns null.
        QVERIFY_THROWS_EXCEPTION(DbError, q.ParamByName(QStringLiteral("fehlt")));
    }

    void parametersAreFoundByNameInAnySpelling_data()
    {
        QTest::addColumn<QString>("lookup");
        QTest::addColumn<bool>("found");
        // clang-format off
        QTest::newRow("as written")          << QStringLiteral("straße") << true;
        // ß matches SS in any case, and a leading colon is ignored; a colon alone or a different
        // name finds nothing.
        QTest::newRow("upper case")          << QStringLiteral("STRASSE") << true;
        QTest::newRow("mixed case")          << QStringLiteral("Straße") << true;
        QTest::newRow("with colon")          << QStringLiteral(":strasse") << true;
        QTest::newRow("other name")          << QStringLiteral("strass") << false;
        QTest::newRow("longer name")         << QStringLiteral("strasse1") << false;
        QTest::newRow("colon alone")         << QStringLiteral(":") << false;
        // clang-format on
    }

    void parametersAreFoundByNameInAnySpelling()
    {
        QFETCH(QString, lookup);
        QFETCH(bool, found);
        Scratch s;
        TFbQuery q(s.db, QStringLiteral("select nr from teile where bez = :straße or bez = :nr"));
        TValueField* param = q.FindParam(lookup);
        QCOMPARE(param != nullptr, found);
        if (found) {
            // A found parameter is the same object as the first positional one, since :straße
            // comes first in the text.
            QCOMPARE(param, &q.Params(0));
        }
    }

    void aFailedOpenOrFetchLeavesTheQueryUsable()
    {
        Scratch s;
        s.insert({1, QStringLiteral("7"), {}, {}, {}, {}, {}, {}, {}});
        s.insert({2, QStringLiteral("kein"), {}, {}, {}, {}, {}, {}, {}});
        s.db.Commit();
        TFbQuery q(s.db,
                   QStringLiteral("select cast(bez as integer) from teile where nr <= cast(cast(:bis as varchar(5)) as "
                                  "integer) order by nr"));
        // The cast of "x" to an integer fails when the statement runs, not when the value is set.
        q.ParamByName(QStringLiteral("bis")).SetAsString(QStringLiteral("x"));
        QVERIFY_THROWS_EXCEPTION(DbError, q.Open()); // the parameter cannot be converted
        q.ParamByName(QStringLiteral("bis")).SetAsInteger(2);
        q.Open();
        QCOMPARE(q.Fields(0).AsInteger(), 7);
        // Row 2 holds "kein", which cannot become an integer, so the failure comes while fetching,
        // after row 1 has been read as 7.
        QVERIFY_THROWS_EXCEPTION(DbError, q.Next()); // the second row cannot be converted
        // Runs twice to show that one clean Open after the failures is followed by another; with
        // bis 1, only row 1, "7", comes back.
        for (int run = 0; run < 2; ++run) {
            q.Close();
            q.ParamByName(QStringLiteral("bis")).SetAsInteger(1);
            QStringList values;
            for (q.Open(); !q.Eof(); q.Next()) {
                values << q.Fields(0).AsString();
            }
            QCOMPARE(values, QStringList{QStringLiteral("7")});
        }
    }

    void firstReopensAForwardOnlyCursor()
    {
        Scratch s;
        s.insert({1, QStringLiteral("a"), {}, {}, {}, {}, {}, {}, {}});
        s.insert({2, QStringLiteral("b"), {}, {}, {}, {}, {}, {}, {}});
        // The rows are not committed, yet the query on the same database sees them.
        TFbQuery q(s.db, QStringLiteral("select nr from teile order by nr"));
        q.Open();
        q.Next();
        QCOMPARE(q.Fields(0).AsInteger(), 2);
        // First goes back to row 1 even though the cursor only reads forward.
        q.First();
        QCOMPARE(q.Fields(0).AsInteger(), 1);
    }

    void resultColumnsCanBeLeftOutNarrowedAndComputed()
    {
        Scratch s;
        s.insert({1, QStringLiteral("Motorhaube"), {}, {}, {}, {}, utc(1999, 5, 1), {}, {}});
        TFbQuery q(s.db, QStringLiteral("select nr, bez, ezl, code from teile"));
        // All of this is set before Open: CODE is dropped from the result, BEZ is cut to 5
        // characters, and BJ is added as a calculated text field.
        q.RemoveResultColumn(QStringLiteral("CODE"));
        q.SetResultColumnWidth(QStringLiteral("BEZ"), 5);
        Field& bj = q.AddCalculatedField(QStringLiteral("BJ"), FieldType::String, 10);
        // NR and BJ come first, and the fields not listed follow; four fields are left once CODE
        // is dropped.
        q.SetFieldOrder({QStringLiteral("NR"), QStringLiteral("BJ")});
        // Runs when a row is read: with EZL 1999-05-01 it sets BJ to "Bj 1999", and it leaves BJ
        // null when EZL is null.
        q.SetOnCalcFields([](TFbQuery& query) {
            const Field& ezl = query.FieldByName(QStringLiteral("EZL"));
            if (!ezl.IsNull()) {
                query.FieldByName(QStringLiteral("BJ"))
                    .SetAsString(QStringLiteral("Bj %1").arg(ezl.AsDateTime().date().year()));
            }
        });
        q.Open();
        QCOMPARE(q.FieldCount(), 4);
        QCOMPARE(q.Fields(1).FieldName(), QStringLiteral("BJ"));
        QVERIFY(q.Fields(1).Calculated());
        // The reference returned by AddCalculatedField stays valid through Open and is the very
        // field in position 1.
        QCOMPARE(&q.Fields(1), &bj);
        QCOMPARE(q.FindField(QStringLiteral("CODE")), nullptr);
        QCOMPARE(q.FieldByName(QStringLiteral("BEZ")).Size(), 5);
        // "Motorhaube" cut to width 5 reads "Motor".
        QCOMPARE(q.FieldByName(QStringLiteral("BEZ")).AsString(), QStringLiteral("Motor"));
        QCOMPARE(bj.AsString(), QStringLiteral("Bj 1999"));
    }

    void storedProceduresTakeNamedInputsAndGiveNamedOutputs()
    {
        Scratch s;
        s.db.ExecuteImmediate(
            QStringLiteral("create procedure read_cfgintvalue (id integer, defval integer) returns (intval integer) as "
                           "begin if (id = 10100) then intval = 300; else intval = defval; end"));
        s.db.ExecuteImmediate(
            QStringLiteral("create procedure portelo (param varchar(4000)) returns (nr integer, bez varchar(10)) as "
                           "declare variable stmt varchar(5000); begin stmt = 'select nr, bez from teile'; "
                           "if (param <> '') then stmt = stmt || ' where ' || param; "
                           "for execute statement stmt into :nr, :bez do suspend; end"));
        s.db.Commit();
        s.insert({1, QStringLiteral("O'Neil"), {}, {}, {}, {}, {}, {}, {}});
        s.insert({2, QStringLiteral("Tür"), {}, {}, {}, {}, {}, {}, {}});

        TFbStoredProc proc(s.db, QStringLiteral("READ_CFGINTVALUE"));
        // Inputs and outputs are known only once Prepare has read the procedure's declaration.
        QCOMPARE(proc.InputNames(), QStringList());
        proc.Prepare();
        QCOMPARE(proc.InputNames(), (QStringList{"ID", "DEFVAL"}));
        QCOMPARE(proc.OutputNames(), QStringList{"INTVAL"});
        // ID 10100 gives the fixed 300; any other ID, here 4, gives back DEFVAL, which is 17.
        for (const auto& [id, expected] : {std::pair{10100, 300}, std::pair{4, 17}}) {
            proc.ParamByName(QStringLiteral("ID")).SetAsInteger(id);
            proc.ParamByName(QStringLiteral("DEFVAL")).SetAsInteger(17);
            proc.ExecProc();
            // Outputs are read through ParamByName as well, by their declared names.
            QCOMPARE(proc.ParamByName(QStringLiteral("INTVAL")).AsInteger(), expected);
        }

        TFbStoredProc missing(s.db, QStringLiteral("READ_CONFIG"));
        // A procedure that does not exist fails at Prepare.
        QVERIFY_THROWS_EXCEPTION(DbError, missing.Prepare());
        TFbStoredProc injected(s.db, QStringLiteral("X; drop table teile"));
        // A name that is not a procedure name fails at Prepare as well; the table is still read
        // afterwards, so it is still there.
        QVERIFY_THROWS_EXCEPTION(DbError, injected.Prepare());

        // The procedure builds its own statement from param and returns rows with suspend, so it
        // is queried with select like a table.
        TFbQuery stock(s.db, QStringLiteral("select * from portelo(:param)"));
        // An empty param adds no where clause, so both rows come back.
        stock.ParamByName(QStringLiteral("param")).SetAsString(QString());
        int all = 0;
        for (stock.Open(); !stock.Eof(); stock.Next()) {
            ++all;
        }
        QCOMPARE(all, 2);
        // The quote inside the name is doubled as SQL requires; only row 1 matches.
        stock.ParamByName(QStringLiteral("param")).SetAsString(QStringLiteral("bez = 'O''Neil'"));
        stock.Open();
        QCOMPARE(stock.FieldByName(QStringLiteral("NR")).AsInteger(), 1);
        stock.Next();
        QVERIFY(stock.Eof());
    }

    void failuresCarryTheServersMessage()
    {
        Scratch s;
        try {
            TFbQuery q(s.db, QStringLiteral("select nichts from nirgends"));
            q.Open();
            QFAIL("a bad statement was accepted");
        } catch (const DbError& e) {
            // The server names the unknown table in upper case, and that text reaches the DbError
            // message.
            QVERIFY2(e.message().contains(QStringLiteral("NIRGENDS")), qPrintable(e.message()));
        }
        TFbQuery tooLong(s.db, QStringLiteral("insert into teile (nr, bez) values (1, :bez)"));
        // 21 characters do not fit varchar(10), so ExecSQL throws.
        tooLong.ParamByName(QStringLiteral("bez")).SetAsString(QStringLiteral("viel zu lang für zehn"));
        QVERIFY_THROWS_EXCEPTION(DbError, tooLong.ExecSQL());

        TFbDatabase missing;
        missing.SetDatabaseName(s.dir.filePath(QStringLiteral("fehlt/hv.fdb")));
        missing.SetEmbedded(true);
        // The folder fehlt does not exist, so Connect throws and leaves the database disconnected.
        QVERIFY_THROWS_EXCEPTION(DbError, missing.Connect());
        QVERIFY(!missing.Connected());
    }

    void disconnectReleasesStatementsAndTheyPrepareAgain()
    {
        Scratch s;
        s.insert({1, QStringLiteral("a"), {}, {}, {}, {}, {}, {}, {}});
        s.db.Commit();
        TFbQuery q(s.db, QStringLiteral("select nr from teile"));
        q.Open();
        // Disconnect closes and unprepares the query on the connection.
        s.db.Disconnect();
        QVERIFY(!q.Prepared());
        QVERIFY(!q.Active());
        // While disconnected, Open throws rather than reconnecting.
        QVERIFY_THROWS_EXCEPTION(DbError, q.Open());
        s.db.Connect();
        // After Connect, Open prepares the statement again by itself.
        q.Open();
        QCOMPARE(q.Fields(0).AsInteger(), 1);
    }

    void aConnectionLostInTheMiddleOfAQueryGivesAnError()
    {
        Scratch s;
        // 2000 rows leave many rows unread when the attachment is ended.
        s.db.ExecuteImmediate(
            QStringLiteral("execute block as declare i integer = 0; begin "
                           "while (i < 2000) do begin insert into teile (nr) values (:i); i = i + 1; end end"));
        s.db.Commit();
        TFbQuery q(s.db, QStringLiteral("select nr from teile"));
        q.Open();
        q.Next();

        // A second attachment ends the first one, as an administrator or a server shutdown would.
        TFbDatabase admin;
        admin.SetDatabaseName(s.db.DatabaseName());
        admin.SetEmbedded(true);
        admin.SetReadOnly(false);
        admin.Connect();
        // Deleting rows of mon$attachments ends those attachments, here every one except the
        // admin's own.
        admin.ExecuteImmediate(
            QStringLiteral("delete from mon$attachments where mon$attachment_id <> current_connection"));
        admin.Commit();

        bool failed = false;
        try {
            // Bounded by the row count so that the loop ends even if no error comes; failed then
            // stays false and the check below fails.
            for (int i = 0; i < 2000 && !q.Eof(); ++i) {
                q.Next();
            }
        } catch (const DbError& e) {
            failed = true;
            QVERIFY(!e.message().isEmpty());
        }
        QVERIFY2(failed, "reading on a lost connection must fail");
        s.db.Disconnect(); // releases what is left without throwing
        QVERIFY(!s.db.Connected());
        admin.Disconnect();
        // A fresh Connect after the admin has left gives a working attachment, and the query
        // prepares again on it.
        s.db.Connect();
        q.Open();
        QCOMPARE(q.Fields(0).IsNull(), false);
    }

    void aQueryMayOutliveItsConnection()
    {
        // Scratch is on the heap so that it can be destroyed while the queries still exist.
        auto s = std::make_unique<Scratch>();
        auto q = std::make_unique<TFbQuery>(s->db, QStringLiteral("select 1 from rdb$database"));
        q->Open();
        auto unprepared = std::make_unique<TFbQuery>(s->db, QStringLiteral("select 2 from rdb$database"));
        // Destroying the database unprepares the open query, and Open then throws.
        s.reset();
        QVERIFY(!q->Prepared());
        QVERIFY_THROWS_EXCEPTION(DbError, q->Open());
        q.reset();
        unprepared.reset(); // no call into the destroyed connection (ASan/valgrind would see it)
    }

    void afterConnectRunsInsideConnectAndCanFailIt()
    {
        Scratch s;
        s.db.Disconnect();
        int calls = 0;
        // The callback opens a query on the connection being set up, so it runs once the
        // attachment exists, while Connect is still running.
        s.db.SetAfterConnect([&] {
            ++calls;
            TFbQuery q(s.db, QStringLiteral("select count(*) from teile"));
            q.Open();
        });
        s.db.Connect();
        QCOMPARE(calls, 1);
        s.db.Disconnect();
        // An exception from the callback makes Connect throw and leaves the database disconnected,
        // so a failed check leaves no open connection.
        s.db.SetAfterConnect([] { throw DbError(QStringLiteral("Version passt nicht")); });
        QVERIFY_THROWS_EXCEPTION(DbError, s.db.Connect());
        QVERIFY(!s.db.Connected());
    }
};

QTEST_GUILESS_MAIN(TestFbLayer)
#include "tst_fb_layer.moc"
