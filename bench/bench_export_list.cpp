// Export-list files: save and load of full stock rows against one plain
// buffered write and read of the same number of bytes, in the same run.
//   bench_export_list [rows]          default 100000
//   bench_export_list --million       also fills a table with 1,000,000 rows and reports memory

#include "search/export_table_columns.h"
#include "stock_rows.h"
#include "table/mem_table.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimeZone>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace {

double seconds(QElapsedTimer& timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool million = args.contains(QStringLiteral("--million"));
    int rows = 100000;
    for (const QString& a : args.mid(1)) {
        if (a.toInt() > 0) {
            rows = a.toInt();
        }
    }

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("lager.dat"));
    const QString plain = dir.filePath(QStringLiteral("plain.bin"));

    TMemTable table;
    DefineExportTable(table);
    table.Open();
    QElapsedTimer timer;
    timer.start();
    fillStockRows(table, rows);
    std::printf("filled %d full stock rows in %.3f s\n", rows, seconds(timer));

    // Each figure is the best of three runs, so page-cache warm-up does not favour either side.
    auto best = [&timer](auto&& work) {
        double fastest = 1e9;
        for (int run = 0; run < 3; ++run) {
            timer.restart();
            work();
            fastest = std::min(fastest, seconds(timer));
        }
        return fastest;
    };
    const double save = best([&] { table.SaveToBinaryFile(file); });
    const qint64 bytes = QFileInfo(file).size();
    const double mb = static_cast<double>(bytes) / 1e6;

    // Baseline: the same number of bytes with one buffered write, and the same made durable
    // (saving replaces the file atomically and durably).
    const QByteArray block(bytes, 'x');
    const double plainWrite = best([&] {
        QFile out(plain);
        out.open(QIODevice::WriteOnly);
        out.write(block);
    });
    const double plainWriteSync = best([&] {
        QFile out(plain);
        out.open(QIODevice::WriteOnly);
        out.write(block);
        out.flush();
        ::fdatasync(out.handle());
    });

    TMemTable loaded;
    DefineExportTable(loaded);
    loaded.Open();
    const double load = best([&] { loaded.LoadFromBinaryFile(file); });
    const double plainRead = best([&] {
        QFile in(file);
        in.open(QIODevice::ReadOnly);
        if (in.readAll().size() != bytes) {
            std::printf("short read\n");
        }
    });

    std::printf("file: %.1f MB, %d rows, %d columns\n",
                mb,
                loaded.RecordCount(),
                static_cast<int>(loaded.StoredFields().size()));
    std::printf("save:  %.3f s  %.0f MB/s   plain write %.3f s (%.0f MB/s)  ratio %.2f   "
                "[plain write + fdatasync %.3f s, ratio %.2f]\n",
                save,
                mb / save,
                plainWrite,
                mb / plainWrite,
                save / plainWrite,
                plainWriteSync,
                save / plainWriteSync);
    std::printf("load:  %.3f s  %.0f MB/s   plain read  %.3f s (%.0f MB/s)  ratio %.2f\n",
                load,
                mb / load,
                plainRead,
                mb / plainRead,
                load / plainRead);

    if (million) {
        table.Close();
        loaded.Close();
        const long before = rssKb();
        TMemTable big;
        DefineExportTable(big);
        big.Open();
        timer.restart();
        fillStockRows(big, 1000000);
        const long after = rssKb();
        std::printf("1,000,000 rows: filled in %.2f s, memory %.0f MB (%.0f bytes per row)\n",
                    seconds(timer),
                    (after - before) / 1024.0,
                    (after - before) * 1024.0 / 1e6);
        timer.restart();
        int found = 0;
        for (int i = 0; i < 1000000; i += 1000) {
            found += big.Locate(QStringLiteral("LAGER_NR"), 100000 + i) ? 1 : 0;
        }
        std::printf("1,000 locates by stock number (index built once): %.3f s, %d found\n", seconds(timer), found);
    }
    return 0;
}
