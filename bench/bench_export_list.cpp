// Export-list files: save and load of full stock rows against one plain
// buffered write and read of the same number of bytes, in the same run.
//   bench_export_list [rows]          default 100000
//   bench_export_list --million       also fills a table with 1,000,000 rows and reports memory

#include "search/export_table_columns.h"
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

const QStringList kParts = {QStringLiteral("Außenspiegel links elektrisch"),
                            QStringLiteral("Scheinwerfer rechts Xenon"),
                            QStringLiteral("Tür hinten links"),
                            QStringLiteral("Lichtmaschine 90A"),
                            QStringLiteral("Getriebe 5-Gang Schaltgetriebe")};
const QStringList kMakers = {QStringLiteral("Volkswagen"), QStringLiteral("Opel"), QStringLiteral("Mercedes-Benz")};

void fill(TMemTable& t, int rows)
{
    QRandomGenerator rng(42);
    const QList<Field*> f = t.StoredFields();
    t.DisableControls();
    for (int i = 0; i < rows; ++i) {
        t.Append();
        for (Field* field : f) {
            switch (field->DataType()) {
            case FieldType::String: {
                const QString& base = field->Size() >= 30 ? kParts[i % kParts.size()] : kMakers[i % kMakers.size()];
                field->SetAsString(field->FieldName() == QLatin1String("ImageFileName")
                                       ? QStringLiteral("%1_001.jpg;%1_002.jpg;%1_003.jpg").arg(100000 + i)
                                       : base.left(field->Size()));
                break;
            }
            case FieldType::SmallInt:
                field->SetAsInteger(static_cast<int>(rng.bounded(300)));
                break;
            case FieldType::Integer:
                field->SetAsInteger(100000 + i);
                break;
            case FieldType::Float:
                field->SetAsFloat(rng.bounded(50000) / 100.0);
                break;
            case FieldType::DateTime:
                field->SetAsDateTime(
                    QDateTime(QDate(2000 + i % 24, 1 + i % 12, 1 + i % 28), QTime(10, 0), QTimeZone::utc()));
                break;
            case FieldType::Memo:
                field->SetAsString(
                    QStringLiteral("Farbe=schwarz;silber\r\nZustand=gebraucht, gut\r\nEinbauort=vorne links\r\n"
                                   "Hersteller-Nr.=1K0 959 %1\r\nGewicht=%2 kg")
                        .arg(i % 1000)
                        .arg(i % 40));
                break;
            default:
                break;
            }
        }
        t.Post();
    }
    t.EnableControls();
}

long rssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLong();
        }
    }
    return -1;
}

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
    fill(table, rows);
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
        fill(big, 1000000);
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
