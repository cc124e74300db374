// The stock query and the per-record lookups on the embedded database:
// - 100,000 stock records through portelo(:param) into a TMemTable, against the
//   bare fetch of the same statement into nothing and against isql-fb writing
//   the same rows to /dev/null;
// - 100,000 calls each of GetKbaReferences and GetEbayArticleNumber, against
//   the same calls with a statement prepared per call.
//   bench_stock_fetch [parts]     default 100000 (the fixture is generated once into the temp folder)
//   bench_stock_fetch --lookups [parts]   the per-record lookups only (for profiling them)

#include "bench_fixture.h"
#include "app/app_mod.h"
#include "app/ini_file.h"
#include "db/data_mod.h"
#include "db/stock_record.h"
#include "silent_interaction.h"
#include "table/mem_table.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Turns the nanoseconds since the last start or restart into seconds; it does not restart the
// clock, so every measurement below calls start or restart on t first.
double seconds(QElapsedTimer& t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e9;
}

// Reads every field of every row, as a writer would, without keeping anything.
qint64 drain(TFbQuery& q)
{
    qint64 touched = 0;
    // The query is opened here, so callers hand it over unopened and this reads it from its first
    // row to its end.
    for (q.Open(); !q.Eof(); q.Next()) {
        for (int i = 0; i < q.FieldCount(); ++i) {
            const Field& f = q.Fields(i);
            if (!f.IsNull()) {
                // Text fields add their byte length, any other non-null field adds 1 and null
                // fields add nothing; a row holding "ABC", an integer and a null adds 3 + 1 + 0 =
                // 4.
                touched += isTextType(f.DataType()) ? f.AsBytes().size() : 1;
            }
        }
    }
    return touched;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // "--bare DIR": only the bare fetch of the stock in DIR/hv.fdb, in seconds (for the export benchmark).
    if (app.arguments().value(1) == QLatin1String("--bare")) {
        TFbDatabase db;
        db.SetDatabaseName(app.arguments().value(2) + QStringLiteral("/hv.fdb"));
        db.SetEmbedded(true);
        db.Connect();
        TFbQuery q(db, QStringLiteral("select * from portelo(:param)"));
        // An empty parameter, as in the portelo('') of the isql script below, so both fetch the
        // same rows.
        q.ParamByName(QStringLiteral("param")).SetAsString(QString());
        QElapsedTimer t;
        t.start();
        drain(q);
        std::printf("%.3f\n", seconds(t));
        return 0;
    }
    QStringList args = app.arguments();
    const bool lookupsOnly = args.value(1) == QLatin1String("--lookups");
    if (lookupsOnly) {
        // Dropping the flag leaves the part count at index 1 in both forms of the command line.
        args.removeAt(1);
    }
    const int parts = args.value(1, QStringLiteral("100000")).toInt();
    QElapsedTimer generation;
    generation.start();
    // Checked before BenchFixture runs, so the generation time is printed only when the fixture's
    // database was not yet in the temp folder.
    const bool made = QFile::exists(QDir::tempPath() + QStringLiteral("/portelo-bench-fixture-%1/hv.fdb").arg(parts));
    const QString fixture = BenchFixture(parts);
    if (fixture.isEmpty()) {
        std::printf("fixture generation failed\n");
        return 1;
    }
    if (!made) {
        std::printf("fixture of %d parts generated in %.1f s\n", parts, seconds(generation));
    }

    // A program folder with the client library beside it: local mode on the fixture.
    QTemporaryDir install;
    QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/hvPTLStr.ini"),
                install.filePath(QStringLiteral("hvPTLStr.ini")));
    // Only an empty file of that name is written; nothing is loaded from it here.
    QFile lib(install.filePath(QStringLiteral("libfbclient.so")));
    lib.open(QIODevice::WriteOnly);
    lib.close();
    // DBFOLDER points the connection of TDataMod at the fixture folder, so DataModuleCreate opens
    // the fixture's databases.
    TIniFile(install.filePath(QStringLiteral("hvPTL.ini")))
        .WriteString(QStringLiteral("CONNECT"), QStringLiteral("DBFOLDER"), fixture);
    TAppMod appMod(install.path(), install.path());
    SilentInteraction ui;
    TDataMod data(appMod, ui);
    if (!data.DataModuleCreate()) {
        std::printf("cannot open the fixture\n");
        return 1;
    }

    QElapsedTimer t;
    if (!lookupsOnly) {
        data.SetStockFilter(QString());
        t.start();
        // The bare fetch runs first; touched and bare are the baseline for the table copy and for
        // isql-fb.
        const qint64 touched = drain(data.qryStore());
        const double bare = seconds(t);

        TMemTable table;
        for (const ColumnDef& c : StockRecordColumns()) {
            // MOTARTBEZ gets a width of 15 in the table; every other column keeps its declared
            // size.
            table.AddField(c.name, c.type, c.name == QLatin1String("MOTARTBEZ") ? 15 : c.size);
        }
        table.Open();
        t.restart();
        TFbQuery& q = data.qryStore();
        // Source and target fields are paired once, by name, skipping calculated fields and
        // columns the table lacks, so the row loop copies without any name lookup.
        std::vector<std::pair<const Field*, Field*>> pairs;
        q.Open();
        for (int i = 0; i < q.FieldCount(); ++i) {
            if (Field* target = table.FindField(q.Fields(i).FieldName()); target && !q.Fields(i).Calculated()) {
                pairs.emplace_back(&q.Fields(i), target);
            }
        }
        // Controls stay disabled for the whole append loop and are enabled again after it, before
        // the time is taken.
        table.DisableControls();
        for (; !q.Eof(); q.Next()) {
            table.Append();
            for (const auto& [source, target] : pairs) {
                CopyFieldValue(*source, *target);
            }
            table.Post();
        }
        table.EnableControls();
        const double intoTable = seconds(t);
        // The row count of the table also serves as the row count of the bare fetch for its rows
        // per second.
        const int rows = table.RecordCount();

        // The database's own command-line client, the same statement, rows to /dev/null.
        QFile script(install.filePath(QStringLiteral("fetch.sql")));
        script.open(QIODevice::WriteOnly);
        // set list on writes each field on its own line; the output goes to /dev/null anyway.
        script.write("set list on;\nselect * from portelo('');\n");
        script.close();
        QProcess isql;
        isql.setStandardOutputFile(QStringLiteral("/dev/null"));
        const QString isqlPath = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
        // Stays -1 when isql-fb is not on the path, and the check before its report then leaves
        // the line out.
        double client = -1;
        // The connection is given up for the client process and made again afterwards, because the
        // lookups below need it.
        data.IbDb().Disconnect(); // the embedded engine lets one process hold the file
        if (!isqlPath.isEmpty()) {
            t.restart();
            isql.start(isqlPath,
                       {QStringLiteral("-q"),
                        QStringLiteral("-user"),
                        QStringLiteral("SYSDBA"),
                        QStringLiteral("-ch"),
                        QStringLiteral("ISO8859_1"),
                        QStringLiteral("-i"),
                        script.fileName(),
                        fixture + QStringLiteral("/hv.fdb")});
            isql.waitForFinished(-1);
            client = seconds(t);
        }
        data.IbDb().Connect();

        std::printf("stock fetch of %d rows (%lld bytes and values read)\n", rows, touched);
        std::printf("  bare fetch with our layer:   %.3f s  (%.0f rows/s)\n", bare, rows / bare);
        std::printf("  into a TMemTable:            %.3f s  ratio %.2f to the bare fetch (goal <= 1.3)\n",
                    intoTable,
                    intoTable / bare);
        if (client > 0) {
            std::printf("  isql-fb to /dev/null:        %.3f s  bare fetch is %.2fx faster (goal > 1)\n",
                        client,
                        client / bare);
        }
    }

    // Per-record lookups, over the stock numbers the fixture has.
    const int calls = std::min(parts, 100000);
    std::unique_ptr<TFbQuery> lowest = data.NewQuery(QStringLiteral("select min(lager_nr) from lager"));
    lowest->Open();
    // The lookups run over base to base + calls - 1; found and numbers count how many of those
    // gave a result.
    const int base = lowest->Fields(0).AsInteger();
    lowest.reset();
    QStringList kba;
    t.restart();
    int found = 0;
    for (int i = 0; i < calls; ++i) {
        // Timed against the loop below, which builds and prepares the same KBA statement anew for
        // every stock number.
        found += data.GetKbaReferences(base + i, &kba) ? 1 : 0;
    }
    const double kbaPrepared = seconds(t);
    t.restart();
    for (int i = 0; i < calls; ++i) {
        TFbQuery perCall(data.IbDb(), QStringLiteral("SELECT distinct(kbanr) FROM GET_KBAREF(:lager_nr)"));
        perCall.ParamByName(QStringLiteral("lager_nr")).SetAsInteger(base + i);
        // The empty body still fetches every row, as GetKbaReferences has to in order to fill its
        // list.
        for (perCall.Open(); !perCall.Eof(); perCall.Next()) {
        }
    }
    const double kbaPerCall = seconds(t);
    t.restart();
    int numbers = 0;
    for (int i = 0; i < calls; ++i) {
        numbers += data.GetEbayArticleNumber(base + i).isEmpty() ? 0 : 1;
    }
    const double ebayPrepared = seconds(t);
    t.restart();
    for (int i = 0; i < calls; ++i) {
        TFbQuery perCall(data.IbDb(), QStringLiteral("select ebay_artikel_nr from ebay where (lager_nr = :nr)"));
        perCall.ParamByName(QStringLiteral("nr")).SetAsInteger(base + i);
        // Opening alone is timed, the counterpart of the single value GetEbayArticleNumber reads.
        perCall.Open();
    }
    const double ebayPerCall = seconds(t);
    // The ratio is the per-call time over the prepared time; 20 s against 2 s gives 10.0, which
    // meets the goal of at least 5.
    std::printf("GetKbaReferences x %d:      %.0f calls/s prepared once, %.0f calls/s prepared per call, ratio %.1f "
                "(goal >= 5); %d with references\n",
                calls,
                calls / kbaPrepared,
                calls / kbaPerCall,
                kbaPerCall / kbaPrepared,
                found);
    std::printf("GetEbayArticleNumber x %d:  %.0f calls/s prepared once, %.0f calls/s prepared per call, ratio %.1f "
                "(goal >= 5); %d with numbers\n",
                calls,
                calls / ebayPrepared,
                calls / ebayPerCall,
                ebayPerCall / ebayPrepared,
                numbers);
    return 0;
}
