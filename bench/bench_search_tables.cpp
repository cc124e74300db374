// The search and export tables on a 100,000-part stock with its picture folder
// (some 200,000 files), each against its baseline in the same run, medians of
// several rounds:
//   search: RunSearch of the whole stock into the search table (picture names
//           from the kept picture index) vs the bare fetch of the same rows
//           through our database layer (every field read)        goal <= 1.5
//   copy:   CopySearchResult of those rows into an empty export list
//           vs the search                                        goal <= 0.3
//   delete: 50,000 selected rows of the 100,000-row list, vs the search
//                                                                goal <= 0.3
//   open:   OpenExportList of a saved 100,000-row list with its stock check
//           vs loading the same file alone plus the stock-number query
//                                                                goal <= 1.5
// and for each, the longest time between two turns of the event loop, with a
// progress display that lets events through at most every 30 ms (goal <= 100 ms).
//   bench_search_tables [parts] [rounds]   defaults 100000 and 5

#include "app/app_mod.h"
#include "app/ini_file.h"
#include "app/progress_sink.h"
#include "bench_fixture.h"
#include "bench_timing.h"
#include "db/data_mod.h"
#include "images/image_index_cache.h"
#include "search/export_list_file.h"
#include "search/search_tables.h"
#include "silent_interaction.h"
#include "table/mem_table.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <numeric>
#include <vector>

namespace {

/** The window's way of staying responsive: pending events every 30 ms at most. */
class EventProgress : public ProgressSink
{
public:
    EventProgress() { m_clock.start(); }
    void SetProgress(const QString&, bool, int) override { turn(); }
    void StepProgress() override { maybeTurn(); }
    void KeepResponsive() override { maybeTurn(); }

private:
    void maybeTurn()
    {
        if (m_clock.elapsed() - m_last >= 30) {
            turn();
        }
    }
    void turn()
    {
        QCoreApplication::processEvents();
        m_last = m_clock.elapsed();
    }
    QElapsedTimer m_clock;
    qint64 m_last = 0;
};

/** Runs an operation and measures it and the longest gap between two turns of the event loop. */
struct Measured
{
    double elapsed = 0;
    double longestGap = 0;
};

Measured measure(const std::function<void()>& operation)
{
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(0);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start();
    clock.start();
    operation();
    const qint64 elapsed = clock.nsecsElapsed();
    QCoreApplication::processEvents(); // the gap up to the end counts too
    tick.stop();
    return {ms(elapsed), ms(longest)};
}

qint64 drain(Dataset& q)
{
    qint64 touched = 0;
    for (; !q.Eof(); q.Next()) {
        for (int i = 0; i < q.FieldCount(); ++i) {
            const Field& f = q.Fields(i);
            if (!f.IsNull()) {
                touched += isTextType(f.DataType()) ? f.AsBytes().size() : 1;
            }
        }
    }
    return touched;
}

struct Series
{
    std::vector<double> time;
    std::vector<double> gap;
    void add(const Measured& m)
    {
        time.push_back(m.elapsed);
        gap.push_back(m.longestGap);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication qapp(argc, argv);
    const QStringList args = qapp.arguments();
    const int parts = args.value(1, QStringLiteral("100000")).toInt();
    const int rounds = std::max(1, args.value(2, QStringLiteral("5")).toInt());

    const QString fixture = BenchFixture(parts);
    if (fixture.isEmpty()) {
        std::printf("fixture generation failed\n");
        return 1;
    }
    const QString pictures = fixture + QStringLiteral("/Bilder/");
    const qsizetype pictureCount = QDir(pictures).entryList(QDir::Files).size();

    // Our own copy of the databases (the embedded engine lets one process hold a file) and a program folder.
    QTemporaryDir install;
    const QString prog = install.path() + QStringLiteral("/prog/");
    const QString db = install.path() + QStringLiteral("/db/");
    QDir().mkpath(prog);
    QDir().mkpath(db);
    for (const char* file : {"hv.fdb", "hv_img.fdb"}) {
        QFile::copy(fixture + QLatin1Char('/') + QLatin1String(file), db + QLatin1String(file));
    }
    QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/hvPTLStr.ini"),
                prog + QStringLiteral("hvPTLStr.ini"));
    QFile lib(prog + QStringLiteral("libfbclient.so"));
    lib.open(QIODevice::WriteOnly);
    lib.close();
    TIniFile(prog + QStringLiteral("hvPTL.ini")).WriteString(QStringLiteral("CONNECT"), QStringLiteral("DBFOLDER"), db);

    TAppMod app(prog, prog);
    SilentInteraction ui(DialogResult::Yes);
    TDataMod data(app, ui);
    if (!data.DataModuleCreate()) {
        std::printf("no connection\n");
        return 1;
    }
    const int version = data.DbVersion();
    const SearchRowSettings settings{pictures, false, false};
    const QString listFile = install.path() + QStringLiteral("/lager.dat");
    const QString stockSql = QStringLiteral("select lager_nr from lager where ( (anzahl <> 0) and (ausgebucht = 0))");
    TImageIndexCache images; // kept between searches, as the window keeps it
    EventProgress progress;

    Series bare;
    Series search;
    Series copy;
    Series removal;
    Series loadBare;
    Series open;
    double firstSearch = 0;
    int rows = 0;
    QRandomGenerator random(4711);
    // Round 0 warms the engine and the file cache and lists the picture folder; it is not counted.
    for (int round = 0; round <= rounds; ++round) {
        const Measured b = measure([&] {
            data.SetStockFilter(QString());
            data.qryStore().Open();
            drain(data.qryStore());
            data.qryStore().Close();
        });
        TMemTable tblSearch;
        DefineSearchTable(tblSearch, DbFeatures(version));
        const Measured s = measure(
            [&] { RunSearch(data, QString(), tblSearch, settings, images, progress, QStringLiteral("Suche")); });
        rows = tblSearch.RecordCount();
        TMemTable tblExport;
        DefineExportList(tblExport, DbFeatures(version));
        const Measured c = measure([&] { CopySearchResult(tblSearch, tblExport, progress, QStringLiteral("Kopie")); });
        if (round == 0) {
            firstSearch = s.elapsed;
            tblExport.SaveToBinaryFile(listFile);
        }
        QList<int> all(tblExport.RecordCount());
        std::iota(all.begin(), all.end(), 0);
        std::shuffle(all.begin(), all.end(), random);
        const QList<int> chosen = all.mid(0, all.size() / 2);
        const Measured d = measure([&] { DeleteRows(tblExport, chosen, true, ui, QStringLiteral("Löschen?")); });
        tblExport.Close();

        const Measured lb = measure([&] {
            TMemTable loaded;
            DefineExportList(loaded, DbFeatures(version));
            loaded.Open();
            loaded.LoadFromBinaryFile(listFile);
            std::unique_ptr<TFbQuery> q = data.NewQuery(stockSql);
            q->Open();
            drain(*q);
        });
        TMemTable opened;
        DefineExportList(opened, DbFeatures(version));
        opened.Open();
        const Measured o =
            measure([&] { OpenExportList(data, listFile, opened, progress, QStringLiteral("Abgleich")); });
        if (round > 0) {
            bare.add(b);
            search.add(s);
            copy.add(c);
            removal.add(d);
            loadBare.add(lb);
            open.add(o);
        }
    }

    // Where a search spends the time in which no event can pass: the count and the query's first row.
    QElapsedTimer t;
    t.start();
    data.CountStock(QString());
    const double counting = ms(t.nsecsElapsed());
    t.restart();
    data.SetStockFilter(QString());
    data.qryStore().Open();
    const double firstRow = ms(t.nsecsElapsed());
    data.qryStore().Close();

    const double sb = median(bare.time);
    const double ss = median(search.time);
    const double sc = median(copy.time);
    const double sd = median(removal.time);
    const double lb = median(loadBare.time);
    const double so = median(open.time);
    std::printf("search and export tables on %d parts (%d rows), %lld picture files, median of %d rounds\n",
                parts,
                rows,
                static_cast<long long>(pictureCount),
                rounds);
    std::printf("  bare fetch of the stock:              %8.1f ms  longest gap %6.1f ms\n", sb, median(bare.gap));
    std::printf("  RunSearch into the search table:      %8.1f ms  longest gap %6.1f ms  ratio %.2f (goal <= 1.5)\n",
                ss,
                median(search.gap),
                ss / sb);
    std::printf("    first search, listing the pictures: %8.1f ms\n", firstSearch);
    std::printf("    CountStock alone:                   %8.1f ms\n", counting);
    std::printf("    stock query up to its first row:    %8.1f ms\n", firstRow);
    std::printf(
        "  CopySearchResult into an empty list:  %8.1f ms  longest gap %6.1f ms  vs search %.2f (goal <= 0.3)\n",
        sc,
        median(copy.gap),
        sc / ss);
    std::printf(
        "  deleting half the selected rows:      %8.1f ms  longest gap %6.1f ms  vs search %.2f (goal <= 0.3)\n",
        sd,
        median(removal.gap),
        sd / ss);
    std::printf("  list file alone + stock numbers:      %8.1f ms  longest gap %6.1f ms\n", lb, median(loadBare.gap));
    std::printf("  OpenExportList with stock check:      %8.1f ms  longest gap %6.1f ms  ratio %.2f (goal <= 1.5)\n",
                so,
                median(open.gap),
                so / lb);
    std::printf("  goal for every longest gap: <= 100 ms\n");
    return 0;
}
