// Picture lookup for many rows: the per-call search lists the whole image folder
// for every stock number, the index lists it once per operation. Goal: the
// index answers 100,000 lookups (its build included) in less time than 100
// per-call searches take. Also the index kept in temporary files, which large
// folders use.

#include "images/image_files.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kStockNumbers = 80000; // 2 or 3 pictures each: 200,000 files
constexpr int kPerCallLookups = 100;
constexpr int kIndexedLookups = 100000;

// Names as an image folder holds them: "<n>_<k>.jpg", every fifth number
// zero-padded, every seventh with ".JPG", every third with a plain "<n>.jpg"
// as its first picture.
QString pictureName(int stockNo, int k)
{
    const QString number =
        stockNo % 5 == 0 ? QStringLiteral("%1").arg(stockNo, 10, 10, QLatin1Char('0')) : QString::number(stockNo);
    const QString extension = stockNo % 7 == 0 ? QStringLiteral(".JPG") : QStringLiteral(".jpg");
    if (k == 1 && stockNo % 3 == 0) {
        return number + extension;
    }
    return number + QStringLiteral("_%1").arg(k, 3, 10, QLatin1Char('0')) + extension;
}

int createFolder(const QString& folder)
{
    int count = 0;
    for (int n = 1; n <= kStockNumbers; ++n) {
        const int pictures = 2 + n % 2;
        for (int k = 1; k <= pictures; ++k) {
            QFile file(folder + QLatin1Char('/') + pictureName(n, k));
            if (!file.open(QIODevice::WriteOnly)) {
                std::fprintf(stderr, "cannot create %s\n", qPrintable(file.fileName()));
                return -1;
            }
            ++count;
        }
    }
    return count;
}

// Stock numbers spread over the whole range, a few of them without pictures.
int perCallNumber(int i)
{
    return 1 + (i * 7919) % (kStockNumbers + 2000);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    const int files = createFolder(dir.path());
    if (files < 0) {
        return 1;
    }
    std::printf("folder: %d files created in %.1f s\n", files, timer.elapsed() / 1000.0);

    // Per-call: each lookup lists the folder again.
    qint64 perCallFound = 0;
    QStringList perCallResults;
    timer.restart();
    for (int i = 0; i < kPerCallLookups; ++i) {
        const QString result = FindImageFiles(QString::number(perCallNumber(i)), dir.path());
        perCallFound += result.isEmpty() ? 0 : result.count(QLatin1Char(';')) + 1;
        perCallResults.append(result);
    }
    const qint64 perCallNs = timer.nsecsElapsed();

    // Indexed: one listing, then every lookup from the index.
    qint64 indexedFound = 0;
    timer.restart();
    const TImageFileIndex index(dir.path());
    const qint64 buildNs = timer.nsecsElapsed();
    for (int n = 1; n <= kIndexedLookups; ++n) {
        const QString result = index.FindImageFiles(QString::number(n));
        indexedFound += result.isEmpty() ? 0 : result.count(QLatin1Char(';')) + 1;
    }
    const qint64 indexedNs = timer.nsecsElapsed();

    // Both forms must agree, or the figures compare different work.
    for (int i = 0; i < kPerCallLookups; ++i) {
        if (index.FindImageFiles(QString::number(perCallNumber(i))) != perCallResults[i]) {
            std::fprintf(stderr, "index and per-call search differ for %d\n", perCallNumber(i));
            return 1;
        }
    }

    // The same index kept in temporary files, as for folders past its memory budget.
    qint64 storedFound = 0;
    timer.restart();
    const TImageFileIndex stored(dir.path(), 0);
    const qint64 storedBuildNs = timer.nsecsElapsed();
    for (int n = 1; n <= kIndexedLookups; ++n) {
        const QString result = stored.FindImageFiles(QString::number(n));
        storedFound += result.isEmpty() ? 0 : result.count(QLatin1Char(';')) + 1;
    }
    const qint64 storedNs = timer.nsecsElapsed();
    if (!stored.InTemporaryFiles() || storedFound != indexedFound) {
        std::fprintf(stderr, "the index in temporary files differs from the one in memory\n");
        return 1;
    }

    const double perCallMs = perCallNs / 1e6;
    const double indexedMs = indexedNs / 1e6;
    std::printf("per-call: %d lookups in %.1f ms (%.2f ms each), %lld names found\n",
                kPerCallLookups,
                perCallMs,
                perCallMs / kPerCallLookups,
                static_cast<long long>(perCallFound));
    std::printf("indexed:  %d lookups in %.1f ms (index build %.1f ms, %.2f us per lookup), %lld names found\n",
                kIndexedLookups,
                indexedMs,
                buildNs / 1e6,
                (indexedNs - buildNs) / 1e3 / kIndexedLookups,
                static_cast<long long>(indexedFound));
    std::printf("in temporary files: %d lookups in %.1f ms (index build %.1f ms, %.2f us per lookup)\n",
                kIndexedLookups,
                storedNs / 1e6,
                storedBuildNs / 1e6,
                (storedNs - storedBuildNs) / 1e3 / kIndexedLookups);
    std::printf("ratio: %d per-call lookups take %.1fx the time of %d indexed ones (goal: above 1)\n",
                kPerCallLookups,
                perCallMs / indexedMs,
                kIndexedLookups);
    std::printf("per lookup: indexed is %.0fx faster\n", (perCallMs / kPerCallLookups) / (indexedMs / kIndexedLookups));
    return 0;
}
