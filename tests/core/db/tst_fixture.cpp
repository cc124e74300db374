/*
 * Runs the fixture generator as a separate program into temporary folders and checks what the
 * embedded engine then reads from hv.fdb and hv_img.fdb. Fixture calls generate, keeps any failure
 * text in error and otherwise connects; REQUIRE_FIXTURE must pass before a fixture's connection is
 * used. The slots compare the stock procedures' columns and row counts with the views and tables,
 * read configuration per variant through old and new procedures, match stored pictures against the
 * Bilder folder, and check awkward byte values, reproducibility by seed and the overwrite guard.
 * dumpFixture folds rows and files into one hash so two generator runs can be compared.
 */
#include "db/fb_database.h"
#include "db/fb_environment.h"
#include "db/fb_query.h"
#include "db/fb_stored_proc.h"
#include "fixture_db.h"
#include "images/image_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The parts-database fixture as the program sees it: the generator is run as
// a program, and its databases are read through the database layer with the
// embedded engine.

namespace {

// One expected stock-record column: the name the field reports, its FieldType, and for
// FieldType::String its width.
struct Column
{
    const char* name;
    FieldType type;
    int width; // text columns
};

// The stock-record columns the stock procedures deliver, in order.
const std::vector<Column>& stockColumns()
{
    // Built once on first call; order matters because fields are compared by position. The last
    // four entries are the later columns the old190 procedure lacks.
    static const std::vector<Column> columns = {
        // clang-format off
        {"LAGER_NR", FieldType::Integer, 0},       {"FAHRZEUG_NR", FieldType::String, 10},
        {"SCHWACKECODE", FieldType::String, 8},    {"ETEIL_BEZ", FieldType::String, 60},
        {"EINBAU_SEITE", FieldType::String, 3},    {"VKPREIS", FieldType::Float, 0},
        {"PART_CODE", FieldType::String, 5},       {"RABATT_SATZ", FieldType::SmallInt, 0},
        {"UST_SATZ", FieldType::Float, 0},         {"ANZAHL", FieldType::SmallInt, 0},
        {"QUALITY", FieldType::String, 1},         {"FABCODE", FieldType::String, 3},
        {"FABBEZ", FieldType::String, 35},         {"MODELLGRPCODE", FieldType::String, 6},
        {"MODELLGRPBEZ", FieldType::String, 30},   {"TYPBEZ", FieldType::String, 50},
        {"KW", FieldType::SmallInt, 0},            {"PS", FieldType::SmallInt, 0},
        {"HUBRAUM", FieldType::SmallInt, 0},       {"TUEREN", FieldType::SmallInt, 0},
        {"KAT", FieldType::SmallInt, 0},           {"KATART", FieldType::String, 3},
        {"MOTART", FieldType::String, 1},          {"BAUZEIT", FieldType::String, 15},
        {"PROD_BEGIN", FieldType::SmallInt, 0},    {"PROD_END", FieldType::SmallInt, 0},
        {"AUFBAU", FieldType::String, 20},         {"WERKSCODE", FieldType::String, 30},
        {"LP_KFZ", FieldType::SmallInt, 0},        {"UGRPTEXT", FieldType::String, 60},
        {"VERSANDKOSTEN", FieldType::Float, 0},    {"EZL", FieldType::DateTime, 0},
        {"LAUFLEISTUNG", FieldType::String, 10},   {"FAHRGESTELNR", FieldType::String, 17},
        {"FARBE", FieldType::String, 30},          {"KBANR", FieldType::String, 7},
        {"MOTARTBEZ", FieldType::String, 30},      {"VKPREIS_GEW", FieldType::Float, 0},
        {"KFZ_ID", FieldType::Integer, 0},         {"PART_PROPERTIES", FieldType::Memo, 0},
        {"CAR_PROPERTIES", FieldType::Memo, 0},    {"EBAY", FieldType::SmallInt, 0},
        {"SONDERVERSAND", FieldType::SmallInt, 0}, {"INS_DATE", FieldType::DateTime, 0},
        {"UPD_DATE", FieldType::DateTime, 0},
        // clang-format on
    };
    return columns;
}

// Runs the generator with --out and the folder, then args; returns an empty list on success, or
// one entry starting "generator failed: " followed by everything it printed.
QStringList generate(const QString& folder, const QStringList& args)
{
    QProcess generator;
    // Merged channels so the failure text holds both standard output and standard error.
    generator.setProcessChannelMode(QProcess::MergedChannels);
    generator.start(FixtureDb::generatorPath(), QStringList{QStringLiteral("--out"), folder} + args);
    // Up to two minutes; a timeout, a crash and a non-zero exit code all count as failure.
    const bool finished = generator.waitForFinished(120000);
    const QString output = QString::fromUtf8(generator.readAll());
    if (!finished || generator.exitStatus() != QProcess::NormalExit || generator.exitCode() != 0) {
        return {QStringLiteral("generator failed: ") + output};
    }
    return {};
}

// A generated fixture, opened by the embedded engine.
struct Fixture
{
    // Declared first so the connection is destroyed before the folder and its database files are
    // removed.
    QTemporaryDir dir;
    TFbDatabase db;
    // Empty unless generation failed, in which case db stays unconnected.
    QString error;

    // parts goes to --parts, variant to --variant, and more follows them; defaults give 120 parts.
    explicit Fixture(const QString& variant, int parts = 120, const QStringList& more = {})
    {
        const QStringList failure = generate(
            dir.path(),
            QStringList{QStringLiteral("--parts"), QString::number(parts), QStringLiteral("--variant"), variant}
                + more);
        if (!failure.isEmpty()) {
            error = failure.first();
            // Returns without connecting, so callers check error through REQUIRE_FIXTURE before
            // using db.
            return;
        }
        // The generator writes the parts database as hv.fdb into the folder.
        db.SetDatabaseName(dir.filePath(QStringLiteral("hv.fdb")));
        db.SetUserName(QStringLiteral("SYSDBA"));
        db.SetPassword(QStringLiteral("masterkey"));
        db.SetEmbedded(true);
        db.Connect();
    }

    // Returns the first field of the first row as an integer, so it also serves single-value
    // selects such as app_id.
    int count(const QString& sql)
    {
        TFbQuery q(db, sql);
        q.Open();
        return q.Fields(0).AsInteger();
    }
};

// Fails the current slot with the generator's output when the fixture could not be built.
#define REQUIRE_FIXTURE(f) QVERIFY2((f).error.isEmpty(), qPrintable((f).error))

// An unopenable file gives an empty array, which differs from any non-empty picture.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every row of the stock procedure and of the image table as text, and every
// picture file: what "the same data" means for two runs.
QByteArray dumpFixture(Fixture& f)
{
    // One SHA-256 over every part in a fixed order, so equal results mean the same data.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    TFbQuery stock(f.db, QStringLiteral("select * from portelo('')"));
    for (stock.Open(); !stock.Eof(); stock.Next()) {
        for (int i = 0; i < stock.FieldCount(); ++i) {
            // A marker for null keeps a null field apart from an empty text.
            hash.addData(stock.Fields(i).IsNull() ? QByteArrayView("<null>")
                                                  : QByteArrayView(stock.Fields(i).AsString().toUtf8()));
            // The separator keeps field boundaries in the hash: fields "ab","c" and "a","bc" give
            // different input.
            hash.addData("|");
        }
    }
    // Pictures live in a second database, hv_img.fdb, beside hv.fdb.
    TFbDatabase images;
    images.SetDatabaseName(f.dir.filePath(QStringLiteral("hv_img.fdb")));
    images.SetUserName(QStringLiteral("SYSDBA"));
    images.SetEmbedded(true);
    images.Connect();
    // Ordered by image_id so rows enter the hash in the same order on every run.
    TFbQuery pictures(images, QStringLiteral("select * from images order by image_id"));
    for (pictures.Open(); !pictures.Eof(); pictures.Next()) {
        for (int i = 0; i < pictures.FieldCount(); ++i) {
            // Fields are hashed as raw bytes, so blobs and text count byte for byte.
            hash.addData(pictures.Fields(i).AsBytes());
            hash.addData("|");
        }
    }
    const QDir folder(f.dir.filePath(QStringLiteral("Bilder")));
    // Sorted by name, and the name is hashed too, so a renamed file changes the result even with
    // equal bytes.
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
        hash.addData(name.toUtf8());
        hash.addData(fileBytes(folder.filePath(name)));
    }
    return hash.result();
}

} // namespace

class TestFixture : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all other slots.
    void initTestCase()
    {
        // An ordinary user needs a lock folder of their own for the embedded engine.
        PrepareEmbeddedEngine();
    }

    // laterColumns says whether the procedure delivers the last four stock columns.
    void stockProceduresDeliverTheStockRecordColumns_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("laterColumns");

        // clang-format off
        QTest::newRow("current")          << "current"    << "select * from portelo('')"    << true;
        // ec283 has portelo_ec beside portelo, and both must deliver the full record.
        QTest::newRow("ec283 portelo_ec") << "ec283"      << "select * from portelo_ec('')" << true;
        QTest::newRow("ec283 portelo")    << "ec283"      << "select * from portelo('')"    << true;
        QTest::newRow("oldconfig")        << "oldconfig"  << "select * from portelo('')"    << true;
        QTest::newRow("badversion")       << "badversion" << "select * from portelo('')"    << true;
        // old190's procedure takes no filter argument, so it is selected without parentheses and
        // lacks the later columns.
        QTest::newRow("old190 no input")  << "old190"     << "select * from portelo"        << false;
        // clang-format on
    }

    void stockProceduresDeliverTheStockRecordColumns()
    {
        QFETCH(QString, variant);
        QFETCH(QString, sql);
        QFETCH(bool, laterColumns);
        Fixture f(variant, 40);
        REQUIRE_FIXTURE(f);

        std::vector<Column> expected;
        for (const Column& c : stockColumns()) {
            const QByteArray name(c.name);
            // Builds the expected list from stockColumns, dropping EBAY, SONDERVERSAND, INS_DATE
            // and UPD_DATE for the older procedure.
            if (laterColumns
                || (name != "EBAY" && name != "SONDERVERSAND" && name != "INS_DATE" && name != "UPD_DATE")) {
                expected.push_back(c);
            }
        }
        TFbQuery q(f.db, sql);
        q.Open();
        // Count, names in order and types must match; width is checked only for text columns.
        QCOMPARE(q.FieldCount(), static_cast<int>(expected.size()));
        for (size_t i = 0; i < expected.size(); ++i) {
            const Field& field = q.Fields(static_cast<int>(i));
            QCOMPARE(field.FieldName(), QLatin1String(expected[i].name));
            QVERIFY2(field.DataType() == expected[i].type, expected[i].name);
            if (expected[i].type == FieldType::String) {
                QVERIFY2(field.Size() == expected[i].width, expected[i].name);
            }
        }
        // Forty generated parts must yield at least one row.
        QVERIFY(!q.Eof());
    }

    // Each row names a variant and a parts count; zero parts checks the empty stock.
    void emptyFilterGivesTheStockTheViewCounts_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<int>("parts");

        // clang-format off
        QTest::newRow("current")     << "current" << 300;
        QTest::newRow("ec283")       << "ec283"   << 120;
        QTest::newRow("empty stock") << "current" << 0;
        // clang-format on
    }

    void emptyFilterGivesTheStockTheViewCounts()
    {
        QFETCH(QString, variant);
        QFETCH(int, parts);
        Fixture f(variant, parts);
        REQUIRE_FIXTURE(f);

        // The view count is the reference every procedure call is compared with.
        const int view = f.count(QStringLiteral("select count(*) from view_portelo"));
        // The view shows what is not booked out and whose quantity is not 0 (negative counts).
        QCOMPARE(view, f.count(QStringLiteral("select count(*) from lager where ausgebucht = 0 and anzahl <> 0")));
        // lager holds every generated part, including those the view leaves out.
        QCOMPARE(f.count(QStringLiteral("select count(*) from lager")), parts);
        // An empty text, null and blanks must all act as no filter.
        for (const char* sql : {"select count(*) from portelo('')",
                                "select count(*) from portelo(null)",
                                "select count(*) from portelo('   ')"}) {
            QCOMPARE(f.count(QLatin1String(sql)), view);
        }
        // Only ec283 has portelo_ec.
        if (variant == QLatin1String("ec283")) {
            QCOMPARE(f.count(QStringLiteral("select count(*) from portelo_ec('')")), view);
        }
        // With stock, some parts must be left out of the view and some listed ones must have
        // negative counts; with zero parts these checks are skipped.
        if (parts > 0) {
            QVERIFY(view < parts);
            QVERIFY(f.count(QStringLiteral("select count(*) from portelo('') where anzahl < 0")) > 0);
        }
    }

    // Each filter is WHERE-clause text handed to the procedure, with varied spacing and name case.
    void filterRestrictsLikeTheViewCount_data()
    {
        QTest::addColumn<QString>("filter");

        // clang-format off
        QTest::newRow("designation")  << "(ETEIL_BEZ like 'T%')";
        QTest::newRow("maker, group") << "(Fabcode = 'VW')  and  (part_code in (select part_code from part_kat where (hptgrpnr = 3)))";
        QTest::newRow("price gross")  << "  (vkpreis * ((100 + ust_satz) / 100) > 100)  and  (lp_kfz = 0)";
        QTest::newRow("stock yard")   << " (LP_Id = 7) and (lp_nr >= 5) and (lp_nr <= 40)";
        // Doubled single quotes inside a literal; this filter may match no row, which the last
        // check allows.
        QTest::newRow("doubled quote") << "(ETEIL_BEZ = 'Tür ''X''')";
        // clang-format on
    }

    void filterRestrictsLikeTheViewCount()
    {
        QFETCH(QString, filter);
        // 600 parts give each filter rows to match and rows to exclude.
        Fixture f(QStringLiteral("current"), 600);
        REQUIRE_FIXTURE(f);

        const int all = f.count(QStringLiteral("select count(*) from view_portelo"));
        // Reference count: the same filter applied directly to the view.
        const int counted = f.count(QStringLiteral("select count(*) from view_portelo where ") + filter);
        TFbQuery q(f.db, QStringLiteral("select * from portelo(:param)"));
        // The filter reaches the procedure as a parameter value, not as part of the statement
        // text.
        q.ParamByName(QStringLiteral("param")).SetAsString(filter);
        int rows = 0;
        int previous = 0;
        for (q.Open(); !q.Eof(); q.Next()) {
            ++rows;
            // Stock numbers must rise strictly; previous starts at 0, so the first must be
            // positive.
            QVERIFY(q.FieldByName(QStringLiteral("LAGER_NR")).AsInteger() > previous); // ordered by stock number
            previous = q.FieldByName(QStringLiteral("LAGER_NR")).AsInteger();
            if (filter.startsWith(QLatin1String("(ETEIL_BEZ like"))) {
                // For the designation filter each row's text is checked, not only the count.
                QVERIFY(q.FieldByName(QStringLiteral("ETEIL_BEZ")).AsString().startsWith(QLatin1Char('T')));
            }
        }
        QCOMPARE(rows, counted);
        // Every filter must drop some rows.
        QVERIFY(rows < all);
        if (!filter.contains(QLatin1String("''X''"))) {
            QVERIFY(rows > 0);
        }
    }

    // old190's procedure has no filter parameter, so the WHERE clause follows the procedure name,
    // here with "Where" in mixed case.
    void oldStockProcedureTakesTheFilterAsWhereClause()
    {
        Fixture f(QStringLiteral("old190"), 300);
        REQUIRE_FIXTURE(f);
        const int counted = f.count(QStringLiteral("select count(*) from view_portelo where (ETEIL_BEZ like 'T%')"));
        QVERIFY(counted > 0);
        QCOMPARE(f.count(QStringLiteral("select count(*) from portelo Where (ETEIL_BEZ like 'T%')")), counted);
        QCOMPARE(f.count(QStringLiteral("select count(*) from portelo")),
                 f.count(QStringLiteral("select count(*) from view_portelo")));
    }

    // Each row gives what the configuration tables and procedures must show for one variant.
    void configurationEntriesPerVariant_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<bool>("newConfig");
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("appId");
        QTest::addColumn<QString>("zeroPadEntry"); // stored text of 10054, empty when missing

        // clang-format off
        QTest::newRow("current")    << "current"    << true  << 300 << 1 << "-1";
        QTest::newRow("ec283")      << "ec283"      << true  << 283 << 3 << "-1";
        // old190 stores no 10054 entry at all.
        QTest::newRow("old190")     << "old190"     << true  << 190 << 1 << "";
        // oldconfig has neither SYS_CONFIG nor READ_CONFIG and stores "0" for 10054.
        QTest::newRow("oldconfig")  << "oldconfig"  << false << 250 << 1 << "0";
        // badversion stores -1 as its version.
        QTest::newRow("badversion") << "badversion" << true  << -1  << 1 << "-1";
        // clang-format on
    }

    void configurationEntriesPerVariant()
    {
        QFETCH(QString, variant);
        QFETCH(bool, newConfig);
        QFETCH(int, version);
        QFETCH(int, appId);
        QFETCH(QString, zeroPadEntry);
        Fixture f(variant, 5);
        REQUIRE_FIXTURE(f);

        // count reads the single app_id value here, not a count.
        QCOMPARE(f.count(QStringLiteral("select app_id from sys_appname")), appId);
        QCOMPARE(f.count(QStringLiteral("select count(*) from rdb$relations where rdb$relation_name = 'SYS_CONFIG'")),
                 newConfig ? 1 : 0);
        QCOMPARE(
            f.count(QStringLiteral("select count(*) from rdb$procedures where rdb$procedure_name = 'READ_CONFIG'")),
            newConfig ? 1 : 0);

        // The older procedures, called as the program calls them (execute procedure).
        TFbStoredProc intValue(f.db, QStringLiteral("READ_CFGINTVALUE"));
        // Inputs are set by name, ExecProc runs the procedure, and outputs are read back through
        // ParamByName.
        intValue.ParamByName(QStringLiteral("ID")).SetAsInteger(10100);
        intValue.ParamByName(QStringLiteral("DEFVAL")).SetAsInteger(0);
        intValue.ExecProc();
        QCOMPARE(intValue.ParamByName(QStringLiteral("INTVAL")).AsInteger(), version);

        TFbStoredProc boolValue(f.db, QStringLiteral("READ_CFGBOOLVALUE"));
        // Using both -1 and 0 as default tells a missing entry, which echoes the default, from a
        // stored one.
        for (int defaultValue : {-1, 0}) {
            boolValue.ParamByName(QStringLiteral("ID")).SetAsInteger(10054);
            boolValue.ParamByName(QStringLiteral("DEFVAL")).SetAsInteger(defaultValue);
            boolValue.ExecProc();
            // E.g. oldconfig stores "0", giving 0 for both defaults; current stores "-1", giving
            // -1; old190 stores none, giving -1 then 0.
            const int expected = zeroPadEntry.isEmpty() ? defaultValue : (zeroPadEntry == QLatin1String("0") ? 0 : -1);
            QCOMPARE(boolValue.ParamByName(QStringLiteral("BOOLVAL")).AsInteger(), expected);
        }

        // Only variants with the new configuration have READ_CONFIG, which returns text: version
        // 300 comes back as "300".
        if (newConfig) {
            TFbStoredProc read(f.db, QStringLiteral("READ_CONFIG"));
            read.ParamByName(QStringLiteral("CFG_ID")).SetAsInteger(10100);
            read.ParamByName(QStringLiteral("DEF_VALUE")).SetAsString(QStringLiteral("0"));
            read.ExecProc();
            QCOMPARE(read.ParamByName(QStringLiteral("RETURN_VALUE")).AsString(), QString::number(version));
            // The same procedure object is reused with new parameters for the second call.
            read.ParamByName(QStringLiteral("CFG_ID")).SetAsInteger(10054);
            read.ParamByName(QStringLiteral("DEF_VALUE")).SetAsString(QStringLiteral("default"));
            read.ExecProc();
            QCOMPARE(read.ParamByName(QStringLiteral("RETURN_VALUE")).AsString(),
                     zeroPadEntry.isEmpty() ? QStringLiteral("default") : zeroPadEntry);
            // The version key must be stored exactly once.
            QCOMPARE(f.count(QStringLiteral("select count(*) from sys_config where cfg_id = 10100")), 1);
        }
    }

    void writtenConfigurationIsReadByBothMechanisms()
    {
        Fixture f(QStringLiteral("current"), 5);
        REQUIRE_FIXTURE(f);
        // The read-only flag is cleared and the connection reopened before any procedure writes.
        f.db.SetReadOnly(false);
        f.db.Disconnect();
        f.db.Connect();
        TFbStoredProc write(f.db, QStringLiteral("WRITE_CONFIG"));
        write.ParamByName(QStringLiteral("CFG_ID")).SetAsInteger(10100);
        write.ParamByName(QStringLiteral("CFG_VALUE")).SetAsString(QStringLiteral("212"));
        write.ExecProc();
        TFbStoredProc writeUser(f.db, QStringLiteral("WRITE_USER_CONFIG"));
        writeUser.ParamByName(QStringLiteral("CFG_ID")).SetAsInteger(10300);
        writeUser.ParamByName(QStringLiteral("CFG_VALUE")).SetAsString(QStringLiteral("mein Wert"));
        writeUser.ExecProc();
        f.db.Commit();

        TFbStoredProc intValue(f.db, QStringLiteral("READ_CFGINTVALUE"));
        intValue.ParamByName(QStringLiteral("ID")).SetAsInteger(10100);
        intValue.ParamByName(QStringLiteral("DEFVAL")).SetAsInteger(0);
        intValue.ExecProc();
        // A value written through WRITE_CONFIG is read back by the older READ_CFGINTVALUE as the
        // integer 212.
        QCOMPARE(intValue.ParamByName(QStringLiteral("INTVAL")).AsInteger(), 212);

        TFbStoredProc readUser(f.db, QStringLiteral("READ_USER_CONFIG"));
        readUser.ParamByName(QStringLiteral("CFG_ID")).SetAsInteger(10300);
        readUser.ParamByName(QStringLiteral("DEF_VALUE")).SetAsString(QStringLiteral("x"));
        readUser.ExecProc();
        // The user value comes back through READ_USER_CONFIG as written.
        QCOMPARE(readUser.ParamByName(QStringLiteral("RETURN_VALUE")).AsString(), QStringLiteral("mein Wert"));
        // A user's own value is not the global one.
        TFbStoredProc read(f.db, QStringLiteral("READ_CONFIG"));
        read.ParamByName(QStringLiteral("CFG_ID")).SetAsInteger(10300);
        read.ParamByName(QStringLiteral("DEF_VALUE")).SetAsString(QStringLiteral("x"));
        read.ExecProc();
        // READ_CONFIG finds no global 10300 entry and returns the default "x".
        QCOMPARE(read.ParamByName(QStringLiteral("RETURN_VALUE")).AsString(), QStringLiteral("x"));
    }

    // zeroPad tells MakeImageFileName which naming the variant's files use.
    void picturesInTheImageDatabaseMatchTheFolder_data()
    {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<bool>("zeroPad");

        // clang-format off
        QTest::newRow("padded names")   << "current"   << true;
        QTest::newRow("unpadded names") << "oldconfig" << false;
        // clang-format on
    }

    void picturesInTheImageDatabaseMatchTheFolder()
    {
        QFETCH(QString, variant);
        QFETCH(bool, zeroPad);
        // Enough parts that some have several pictures and some none.
        Fixture f(variant, 80);
        REQUIRE_FIXTURE(f);
        TFbDatabase images;
        images.SetDatabaseName(f.dir.filePath(QStringLiteral("hv_img.fdb")));
        images.SetUserName(QStringLiteral("SYSDBA"));
        images.SetEmbedded(true);
        images.Connect();

        // Picture files sit in the Bilder subfolder.
        const QDir folder(f.dir.filePath(QStringLiteral("Bilder")));
        const QStringList files = folder.entryList(QDir::Files);
        // Only image_art 3 rows are stock pictures; ordering by parent and lfdnr lists each part's
        // pictures in position order.
        TFbQuery q(images,
                   QStringLiteral("select image_id, parent_id, image from images where image_art = 3 "
                                  "order by parent_id, lfdnr"));
        int rows = 0;
        // Starts at -1 so the first row always opens a new part.
        int parent = -1;
        int position = 0;
        int previousId = 0;
        bool idsOutOfOrder = false;
        QSet<int> partsWithPictures;
        for (q.Open(); !q.Eof(); q.Next()) {
            ++rows;
            const int id = q.FieldByName(QStringLiteral("IMAGE_ID")).AsInteger();
            // A new parent resets the position count.
            if (q.FieldByName(QStringLiteral("PARENT_ID")).AsInteger() != parent) {
                parent = q.FieldByName(QStringLiteral("PARENT_ID")).AsInteger();
                position = 0;
            } else if (id < previousId) {
                idsOutOfOrder = true;
            }
            previousId = id;
            partsWithPictures.insert(parent);
            const QByteArray blob = q.FieldByName(QStringLiteral("IMAGE")).AsBytes().toByteArray();
            // Each blob must start and end with the given fixed byte sequences.
            QVERIFY(blob.startsWith("\xFF\xD8\xFF\xE0") && blob.endsWith("\xFF\xD9"));
            // The name comes from the part and the 1-based position, so the second picture of part
            // 17 is MakeImageFileName(17, 2, zeroPad).
            const QString name = MakeImageFileName(parent, ++position, zeroPad);
            QVERIFY2(files.contains(name), qPrintable(name));
            // File and blob must match byte for byte.
            QCOMPARE(fileBytes(folder.filePath(name)), blob);
        }
        // As many rows as files, with every row's file found, so no file is left unmatched.
        QCOMPARE(rows, files.size());
        QVERIFY(rows > 0);
        // Needs at least one part whose pictures were inserted out of lfdnr order.
        QVERIFY2(idsOutOfOrder, "pictures are inserted out of their LFDNR order for some parts");
        // Some parts have no picture; vehicle pictures are no stock pictures.
        QVERIFY(partsWithPictures.size() < f.count(QStringLiteral("select count(*) from lager")));
        // Other image_art values must be present too.
        TFbQuery vehicles(images, QStringLiteral("select count(*) from images where image_art <> 3"));
        vehicles.Open();
        QVERIFY(vehicles.Fields(0).AsInteger() > 0);
    }

    // Each check must find at least one row, so the stock holds the cases other tests need.
    void stockHoldsTheCasesTestsRelyOn()
    {
        Fixture f(QStringLiteral("current"), 400);
        REQUIRE_FIXTURE(f);
        const QStringList checks = {
            // umlauts and ß in designations
            QStringLiteral(
                "select count(*) from view_portelo where eteil_bez containing 'ü' or eteil_bez containing 'ß'"),
            QStringLiteral("select count(*) from lager where anzahl = 0"),
            QStringLiteral("select count(*) from lager where anzahl < 0"),
            QStringLiteral("select count(*) from lager where ausgebucht <> 0"),
            QStringLiteral("select count(*) from view_portelo where ezl is null"),
            QStringLiteral("select count(*) from view_portelo where kbanr = '0000000'"),
            QStringLiteral("select count(*) from view_portelo where versandkosten = 0"),
            QStringLiteral("select count(*) from view_portelo where versandkosten > 0"),
            QStringLiteral("select count(*) from view_portelo where lp_kfz = 0"),
            QStringLiteral("select count(*) from view_portelo where lp_kfz = -1"),
            QStringLiteral("select count(*) from view_portelo where ebay = -1"),
            QStringLiteral("select count(*) from view_portelo where char_length(motartbez) > 15"),
            // several values of one property in a row
            QStringLiteral("select count(*) from view_portelo where part_properties containing '#4|OE-Nummer|'"),
            QStringLiteral("select count(*) from lager where part_properties is null"),
            QStringLiteral("select count(*) from lager_plaetze where lp_kfz = -1"),
            QStringLiteral("select count(*) from lager_plaetze where lp_kfz = 0"),
            QStringLiteral("select count(*) from view_part_krit"),
            QStringLiteral("select count(*) from mandant where id = 1 and mand_name1 containing 'Müller'"),
            QStringLiteral("select count(*) from get_part_kat_search('TÜR%')"),
            QStringLiteral("select count(*) from versandkosten where versandkosten_id > 0"),
        };
        // The failing statement becomes the message.
        for (const QString& sql : checks) {
            QVERIFY2(f.count(sql) > 0, qPrintable(sql));
        }
        // Every eBay offer is flagged on its stock row, and only those.
        QCOMPARE(f.count(QStringLiteral("select count(*) from lager where ebay = -1")),
                 f.count(QStringLiteral("select count(*) from ebay")));
        // No ebay row may point at a stock row whose EBAY flag is not -1.
        QCOMPARE(f.count(QStringLiteral("select count(*) from lager l join ebay e on e.lager_nr = l.lager_nr "
                                        "where l.ebay <> -1")),
                 0);
        // Some stock item lists one KBA number twice; the distinct form gives it once.
        TFbQuery repeated(f.db,
                          QStringLiteral("select first 1 lager_nr from lager_kbaref group by lager_nr "
                                         "having count(*) > count(distinct kbanr)"));
        repeated.Open();
        QVERIFY(!repeated.Eof());
        // A stock number whose KBA list repeats an entry.
        const int nr = repeated.Fields(0).AsInteger();
        const int all = f.count(QStringLiteral("select count(*) from get_kbaref(%1)").arg(nr));
        const int distinct = f.count(QStringLiteral("select count(distinct kbanr) from get_kbaref(%1)").arg(nr));
        // get_kbaref must return the repeat: the distinct count is positive but smaller than the
        // full count.
        QVERIFY(distinct > 0 && distinct < all);
        // The inactive criterion stays out of the view.
        QCOMPARE(f.count(QStringLiteral("select count(*) from view_part_krit where krit_id = 15")), 0);
    }

    // --awkward adds texts with quotes, markup characters, control characters and bytes above 127,
    // which must be read back unchanged.
    void awkwardValuesArriveByteForByte()
    {
        Fixture f(QStringLiteral("current"), 70, {QStringLiteral("--awkward")});
        REQUIRE_FIXTURE(f);

        // Windows-1252: "€" is 80, "ü" FC, "ß" DF, "ä" E4, "ö" F6.
        const QList<QByteArray> designations = {
            QByteArray("T\xFCr vorne links \"Sport\" 'Edition'"),
            QByteArray("Sto\xDF"
                       "f\xE4nger vorne & Grill <Chrom>"),
            QByteArray("Scheinwerfer ]]> Xenon 120 \x80"),
            QByteArray("Au\xDF"
                       "enspiegel links\telektrisch"),
            QByteArray("Kotfl\xFCgel vorne\nrechts"),
            QByteArray("Lenkrad \"Leder\" & <Airbag> ]]> 'neu'\r\n99 \x80"),
        };
        // Literals are split after \xDF because a following hex digit such as e or f would
        // otherwise be taken into the escape.
        const QByteArray awkwardName("Ma\xDF"
                                     "e \"au\xDF"
                                     "en\" & <innen>");
        // The first memo lists one property twice.
        const QList<QByteArray> memos = {
            QByteArray("4|OE-Nummer|1J0 941 015 \"B\"#4|OE-Nummer|1J0 941 016 'C'#7|Zustand|gut & <gepr\xFC"
                       "ft>"),
            "20|" + awkwardName + QByteArray("|120 \x80 ]]> netto#7|Zustand|Kratzer\tlinks\r\nDelle rechts"),
            QByteArray("5|Ersatzteilhersteller|Hella <KG> & Co. \"Licht\"#9|Pr\xFC"
                       "fzeichen 'E1'\tECE|E1 ]]> 02 \x80"),
        };
        const QByteArray carMemo(
            "Ausstattung|Sitzheizung \"Komfort\" & <Leder> ]]> \x80#Farbcode|L'9Z\tblau\nmetallic");

        // Raw bytes are collected from every row, so a change to any single byte shows.
        QSet<QByteArray> seenNames;
        QSet<QByteArray> seenMemos;
        QSet<QByteArray> seenCarMemos;
        TFbQuery q(f.db, QStringLiteral("select * from portelo('')"));
        for (q.Open(); !q.Eof(); q.Next()) {
            seenNames.insert(q.FieldByName(QStringLiteral("ETEIL_BEZ")).AsBytes().toByteArray());
            seenMemos.insert(q.FieldByName(QStringLiteral("PART_PROPERTIES")).AsBytes().toByteArray());
            seenCarMemos.insert(q.FieldByName(QStringLiteral("CAR_PROPERTIES")).AsBytes().toByteArray());
        }
        for (const QByteArray& name : designations) {
            // Percent-encoding makes the expected bytes printable in the failure message.
            QVERIFY2(seenNames.contains(name), name.toPercentEncoding().constData());
        }
        for (const QByteArray& memo : memos) {
            QVERIFY2(seenMemos.contains(memo), memo.toPercentEncoding().constData());
        }
        QVERIFY(seenCarMemos.contains(carMemo));
        // Criterion 20's name must come back as the awkward name.
        TFbQuery krit(f.db, QStringLiteral("select krit_bez from view_part_krit where krit_id = 20"));
        krit.Open();
        QVERIFY(!krit.Eof());
        QCOMPARE(krit.Fields(0).AsBytes(), QByteArrayView(awkwardName));

        // A stock filter finds them with its quotes doubled.
        TFbQuery filtered(f.db, QStringLiteral("select count(*) from portelo(:param)"));
        // The designation's single quotes are doubled inside the SQL literal; its double quotes
        // stay as they are.
        filtered.ParamByName(QStringLiteral("param"))
            .SetAsString(QStringLiteral("(ETEIL_BEZ like 'T%\"Sport\" ''Edition''')"));
        filtered.Open();
        const int found = filtered.Fields(0).AsInteger();
        QVERIFY(found > 0);
        // Must equal a direct exact-match count on the view.
        QCOMPARE(found,
                 f.count(QStringLiteral("select count(*) from view_portelo "
                                        "where eteil_bez = 'Tür vorne links \"Sport\" ''Edition'''")));
    }

    // Without --awkward none of the special characters may occur in the three text fields.
    void plainFixtureHasNoAwkwardValues()
    {
        Fixture f(QStringLiteral("current"), 200);
        REQUIRE_FIXTURE(f);
        TFbQuery q(f.db, QStringLiteral("select eteil_bez, part_properties, car_properties from portelo('')"));
        for (q.Open(); !q.Eof(); q.Next()) {
            for (int i = 0; i < 3; ++i) {
                const QByteArrayView text = q.Fields(i).AsBytes();
                for (char c : {'"', '\'', '&', '<', '>', '\t', '\n', '\r', '\x80'}) {
                    QVERIFY2(!text.contains(c), text.toByteArray().constData());
                }
            }
        }
    }

    // a and b use seed 7, c seed 8, all with --awkward and 150 parts.
    void sameSeedGivesTheSameData()
    {
        Fixture a(QStringLiteral("current"),
                  150,
                  {QStringLiteral("--seed"), QStringLiteral("7"), QStringLiteral("--awkward")});
        Fixture b(QStringLiteral("current"),
                  150,
                  {QStringLiteral("--seed"), QStringLiteral("7"), QStringLiteral("--awkward")});
        Fixture c(QStringLiteral("current"),
                  150,
                  {QStringLiteral("--seed"), QStringLiteral("8"), QStringLiteral("--awkward")});
        REQUIRE_FIXTURE(a);
        REQUIRE_FIXTURE(b);
        REQUIRE_FIXTURE(c);
        const QByteArray first = dumpFixture(a);
        // The same seed must give identical hashes, a different seed a different one.
        QCOMPARE(dumpFixture(b), first);
        QVERIFY(dumpFixture(c) != first);
    }

    // A second run into a filled folder must fail and mention --force; with --force it overwrites.
    void refusesToOverwriteUnlessForced()
    {
        QTemporaryDir dir;
        QVERIFY(generate(dir.path(), {QStringLiteral("--parts"), QStringLiteral("3")}).isEmpty());
        const QStringList again = generate(dir.path(), {QStringLiteral("--parts"), QStringLiteral("3")});
        QVERIFY(!again.isEmpty());
        QVERIFY2(again.first().contains(QLatin1String("--force")), qPrintable(again.first()));
        // The forced run generates 4 parts instead of 3.
        QVERIFY(generate(dir.path(), {QStringLiteral("--parts"), QStringLiteral("4"), QStringLiteral("--force")})
                    .isEmpty());
        TFbDatabase db;
        db.SetDatabaseName(dir.filePath(QStringLiteral("hv.fdb")));
        db.SetEmbedded(true);
        db.Connect();
        TFbQuery q(db, QStringLiteral("select count(*) from lager"));
        q.Open();
        // Four rows show the forced run replaced the first database.
        QCOMPARE(q.Fields(0).AsInteger(), 4);
    }
};

QTEST_GUILESS_MAIN(TestFixture)
#include "tst_fixture.moc"
