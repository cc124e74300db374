// The recovery copy of a long export list while the user keeps working:
// a price is edited every 20 ms for a while, and the copy follows the list.
// Measured in the same run against the baseline of writing the same list on
// the window's thread at the same moments: the longest gap between two turns
// of the event loop, and what each copy costs the window's thread, early and
// after many changes (flat when the cost does not grow with the changes).
//   bench_list_recovery [rows] [seconds]     defaults 100000 and 20
// The copy is written after 300 ms of quiet, at the latest 1 s after a change
// (the program waits 1.5 s and 5 s; shorter here, so one run holds many copies).

#include "search/export_list_document.h"
#include "search/export_list_recovery.h"
#include "search/export_table_columns.h"
#include "stock_rows.h"
#include "table/mem_table.h"

#include "bench_timing.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

constexpr int kEditMs = 20;
constexpr int kQuietMs = 300;
constexpr int kMaxDelayMs = 1000;

/** Longest time between two turns of the event loop while it runs. */
class GapWatch
{
public:
    GapWatch()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, ms(m_since));
            m_since.start();
        });
        m_timer.start(1);
        m_since.start();
    }
    double longest() const { return m_longest; }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    double m_longest = 0;
};

/** Edits one price every kEditMs for seconds, then leaves the event loop. */
void keepEditing(TMemTable& list, int seconds, const std::function<void()>& afterEdit)
{
    Field& price = list.FieldByName(QStringLiteral("VKPREIS"));
    // Counted on from one run to the next, so every edit changes a price.
    static int edit = 0;
    const int first = edit;
    QTimer edits;
    QObject::connect(&edits, &QTimer::timeout, [&] {
        ++edit;
        list.SetRecNo(1 + (edit * 7919) % list.RecordCount());
        list.Edit();
        price.SetAsFloat(10.0 + edit);
        list.Post();
        afterEdit();
    });
    edits.start(kEditMs);
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    if (qEnvironmentVariableIsSet("PORTELO_BENCH_VERBOSE")) {
        std::fprintf(stderr, "%d edits in %d s\n", edit - first, seconds);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int rows = args.value(1).toInt() > 0 ? args.value(1).toInt() : 100000;
    const int seconds = args.value(2).toInt() > 0 ? args.value(2).toInt() : 20;

    QTemporaryDir dir;
    TMemTable list;
    DefineExportTable(list);
    list.Open();
    fillStockRows(list, rows);
    ExportListDocument document;
    document.Emptied(0); // everything in it is unsaved

    // Baseline: the list written on the window's thread whenever a copy is due.
    double baselineGap = 0;
    double baselineWriteMs = 0;
    int baselineWrites = 0;
    {
        const QString file = dir.filePath(QStringLiteral("baseline.dat"));
        RecoverySchedule schedule(nullptr, [&] {
            QElapsedTimer t;
            t.start();
            list.SaveToBinaryFile(file);
            baselineWriteMs = std::max(baselineWriteMs, ms(t));
            ++baselineWrites;
        });
        schedule.SetDelays(kQuietMs, kMaxDelayMs);
        GapWatch gaps;
        keepEditing(list, seconds, [&] { schedule.Changed(); });
        baselineGap = gaps.longest();
        std::printf("list %d rows, %.1f MB as a list file\n", rows, static_cast<double>(QFileInfo(file).size()) / 1e6);
    }

    // The recovery copy: taken on the window's thread, written on another.
    ExportListRecovery recovery(list, document, dir.filePath(QStringLiteral("Wiederherstellung")), nullptr);
    recovery.Claim();
    recovery.Schedule().SetDelays(kQuietMs, kMaxDelayMs);
    recovery.Arm();
    const quint64 startChanges = list.ChangeCount();
    std::vector<double> take;
    std::vector<double> write;
    std::vector<quint64> changesAt;
    int seen = 0;
    GapWatch gaps;
    keepEditing(list, seconds, [&] {
        recovery.Update();
        const ExportListRecovery::Figures& f = recovery.WriteFigures();
        if (f.writes != seen) {
            seen = f.writes;
            take.push_back(f.lastTakeMs);
            write.push_back(f.lastWriteMs);
            changesAt.push_back(list.ChangeCount() - startChanges);
            if (qEnvironmentVariableIsSet("PORTELO_BENCH_VERBOSE")) {
                std::fprintf(stderr, "copy %d: take %.1f ms, write %.1f ms\n", f.writes, f.lastTakeMs, f.lastWriteMs);
            }
        }
    });
    const double recoveryGap = gaps.longest();
    recovery.Flush();

    std::printf("baseline: written on the window's thread %d times, longest write %.1f ms, "
                "longest event-loop gap %.1f ms\n",
                baselineWrites,
                baselineWriteMs,
                baselineGap);
    std::printf("recovery copy: %zu copies, longest event-loop gap %.1f ms (goal <= 100 ms), "
                "%.2f x the baseline's\n",
                take.size(),
                recoveryGap,
                recoveryGap / std::max(baselineGap, 0.001));
    if (take.size() >= 6) {
        const size_t third = take.size() / 3;
        const std::vector<double> earlyTake(take.begin(), take.begin() + static_cast<std::ptrdiff_t>(third));
        const std::vector<double> lateTake(take.end() - static_cast<std::ptrdiff_t>(third), take.end());
        const std::vector<double> earlyWrite(write.begin(), write.begin() + static_cast<std::ptrdiff_t>(third));
        const std::vector<double> lateWrite(write.end() - static_cast<std::ptrdiff_t>(third), write.end());
        std::printf("taking a copy on the window's thread: median %.1f ms after %llu changes, %.1f ms after %llu "
                    "(ratio %.2f, flat = 1)\n",
                    median(earlyTake),
                    static_cast<unsigned long long>(changesAt[third - 1]),
                    median(lateTake),
                    static_cast<unsigned long long>(changesAt.back()),
                    median(lateTake) / median(earlyTake));
        std::printf("writing a copy on its own thread: median %.1f ms early, %.1f ms late (ratio %.2f)\n",
                    median(earlyWrite),
                    median(lateWrite),
                    median(lateWrite) / median(earlyWrite));
    }
    std::printf("resident memory %ld MB\n", rssKb() / 1024);
    return 0;
}
