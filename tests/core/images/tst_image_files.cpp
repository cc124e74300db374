/*
 * Tests how pictures of a stock number are named and found in a folder. MakeImageFileName builds
 * the names and FindImageFiles searches the folder directly. TImageFileIndex builds an index of
 * the folder once and must give the same answers, whether it is held in memory or moved to
 * temporary files past a memory budget. Results are names joined with ";" in directory listing
 * order, so inListingOrder derives each expected value from the real listing rather than a fixed
 * string. fillTrickyFolder sets up names that each sit just inside or just outside a matching
 * rule.
 */
#include "images/image_files.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Creates an empty file; a failed open is recorded against the running test, naming the path.
void touch(const QString& fileName)
{
    QFile file(fileName);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(fileName));
}

// A folder of names that each trip one rule of the masks.
const QStringList kTrickyFiles = {
    QStringLiteral("4711.jPg"), // beside the folder "4711.jpg"
    QStringLiteral("4711_001.JPG"),
    QStringLiteral("4711_12.jpg"),        // index too short
    QStringLiteral("4711_0001.jpg"),      // index too long
    QStringLiteral("4711_001.jpeg"),      // other extension
    QStringLiteral("4711_a_b.jpg"),       // any three characters count as the index
    QStringLiteral("47110.jpg"),          // another number
    QStringLiteral("0000004711.JPG"),     // padded
    QStringLiteral("0000004711_001.jpg"), // padded with index
    QStringLiteral("0004711.jpg"),        // padded, but not to 10
    QStringLiteral("1234567890.jpg"),     // ten digits: plain and padded coincide
    QStringLiteral("1234567890_001.JPG"),
    QStringLiteral("12345678901_002.jpg"), // eleven digits
    QStringLiteral("4711_001.jpg.bak"),
    QStringLiteral("x4711.jpg"),
    QStringLiteral("4711_.jpg"),
    QStringLiteral("4711____.jpg"),
    QStringLiteral("4711_äbc.Jpg"),
    QStringLiteral("abc_001.jpg"),
    QStringLiteral("ABC.JPG"),
    QStringLiteral("_001.jpg"),
    QStringLiteral("4711_001.jpg"),
};

void fillTrickyFolder(const QString& folder)
{
    for (const QString& name : kTrickyFiles) {
        touch(folder + QLatin1Char('/') + name);
    }
    // Folders are never pictures, even when their names match.
    QVERIFY(QDir(folder).mkdir(QStringLiteral("4711.jpg")));
    // A matching folder that holds a matching file shows that the search does not descend into
    // subfolders.
    QVERIFY(QDir(folder).mkdir(QStringLiteral("4711_002.jpg")));
    touch(folder + QLatin1String("/4711_002.jpg/4711_003.jpg"));
}

// The expected result: the given names in the order the directory listing
// returns them, joined with ";".
QString inListingOrder(const QString& folder, const QStringList& names)
{
    // Unsorted, so the expected order is the file system's own, which the code under test is
    // expected to return; hidden and system files are listed too.
    const QStringList listing =
        QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    QStringList ordered;
    for (const QString& entry : listing) {
        if (names.contains(entry)) {
            ordered.append(entry);
        }
    }
    // A name missing from the folder yields a marker that no search returns, so the comparison
    // fails instead of passing on a shorter list.
    if (ordered.size() != names.size()) {
        qWarning("expected names missing from the folder: %s", qPrintable(names.join(QLatin1Char(';'))));
        return QStringLiteral("<missing>");
    }
    return ordered.join(QLatin1Char(';'));
}

// The order here does not matter, since inListingOrder reorders. 4711_12 and 4711_0001 are left
// out because their index is not three characters long.
const QStringList kFor4711 = {
    QStringLiteral("4711.jPg"),
    QStringLiteral("4711_001.JPG"),
    QStringLiteral("4711_a_b.jpg"),
    QStringLiteral("0000004711.JPG"),
    QStringLiteral("0000004711_001.jpg"),
    QStringLiteral("4711____.jpg"),
    QStringLiteral("4711_äbc.Jpg"),
    QStringLiteral("4711_001.jpg"),
};

} // namespace

class TestImageFiles : public QObject
{
    Q_OBJECT

private slots:
    void makeImageFileName_data()
    {
        QTest::addColumn<int>("stockNo");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("zeroPad");
        QTest::addColumn<QString>("name");
        // clang-format off
        QTest::newRow("padded")                  << 4711       << 2    << true  << "0000004711_002.jpg";
        QTest::newRow("unpadded")                << 4711       << 2    << false << "4711_002.jpg";
        // An index past 999 keeps all its digits; the three-digit width is only a minimum.
        QTest::newRow("long index, padded")      << 4711       << 1000 << true  << "0000004711_1000.jpg";
        QTest::newRow("long index, unpadded")    << 4711       << 1000 << false << "4711_1000.jpg";
        // Already ten digits, so padding adds nothing.
        QTest::newRow("ten digits stay")         << 1234567890 << 12   << true  << "1234567890_012.jpg";
        QTest::newRow("first picture")           << 7          << 1    << false << "7_001.jpg";
        // Padding 7 to ten digits gives 0000000007, and index 999 still fits in three digits.
        QTest::newRow("three-digit index")       << 7          << 999  << true  << "0000000007_999.jpg";
        // clang-format on
    }

    void makeImageFileName()
    {
        QFETCH(int, stockNo);
        QFETCH(int, index);
        QFETCH(bool, zeroPad);
        QFETCH(QString, name);
        QCOMPARE(MakeImageFileName(stockNo, index, zeroPad), name);
    }

    void findsTheNamesOfTheExample()
    {
        QTemporaryDir dir;
        // 4711_12.jpg has a two-digit index and must be left out.
        for (const char* name : {"4711.jpg", "0000004711_001.JPG", "4711_12.jpg"}) {
            touch(dir.filePath(QLatin1String(name)));
        }
        const QString expected =
            inListingOrder(dir.path(), {QStringLiteral("4711.jpg"), QStringLiteral("0000004711_001.JPG")});
        QCOMPARE(FindImageFiles(QStringLiteral("4711"), dir.path()), expected);
        // A fresh index is built from the same folder for each check.
        QCOMPARE(TImageFileIndex(dir.path()).FindImageFiles(QStringLiteral("4711")), expected);
    }

    void findImageFiles_data()
    {
        QTest::addColumn<QString>("stockNo");
        QTest::addColumn<QStringList>("names");
        // clang-format off
        QTest::newRow("plain and padded")      << "4711"        << kFor4711;
        // ? stands for one character, so in this folder 47?1 finds the same files as 4711.
        QTest::newRow("wildcard in number")    << "47?1"        << kFor4711;
        QTest::newRow("longer number")         << "47110"       << QStringList{"47110.jpg"};
        // 0004711 is found as written and padded to ten digits, 0000004711; the plain 4711 files
        // are not found.
        QTest::newRow("partly padded text")    << "0004711"     << QStringList{"0000004711.JPG", "0000004711_001.jpg", "0004711.jpg"};
        QTest::newRow("already padded text")   << "0000004711"  << QStringList{"0000004711.JPG", "0000004711_001.jpg"};
        // The plain and padded masks match the same names here, yet each name appears once.
        QTest::newRow("ten digits, each once") << "1234567890"  << QStringList{"1234567890.jpg", "1234567890_001.JPG"};
        // A number longer than ten digits is searched as written.
        QTest::newRow("eleven digits")         << "12345678901" << QStringList{"12345678901_002.jpg"};
        // Case is ignored in both the number and the names.
        QTest::newRow("letters, lower")        << "abc"         << QStringList{"ABC.JPG", "abc_001.jpg"};
        QTest::newRow("letters, upper")        << "ABC"         << QStringList{"ABC.JPG", "abc_001.jpg"};
        // The text may carry an index of its own and then matches as a plain name.
        QTest::newRow("four-digit index")      << "4711_0001"   << QStringList{"4711_0001.jpg"};
        // 4711_.jpg is found only this way, never under 4711, since its index is empty.
        QTest::newRow("trailing low line")     << "4711_"       << QStringList{"4711_.jpg"};
        QTest::newRow("nothing")               << "999"         << QStringList{};
        // clang-format on
    }

    void findImageFiles()
    {
        QFETCH(QString, stockNo);
        QFETCH(QStringList, names);
        QTemporaryDir dir;
        fillTrickyFolder(dir.path());
        const QString expected = inListingOrder(dir.path(), names);
        QCOMPARE(FindImageFiles(stockNo, dir.path()), expected);
        QCOMPARE(TImageFileIndex(dir.path()).FindImageFiles(stockNo), expected);
    }

    void indexAgreesWithTheSearchForEveryNumber_data()
    {
        QTest::addColumn<qsizetype>("memoryBudget");
        QTest::addColumn<bool>("inTemporaryFiles");
        // clang-format off
        QTest::newRow("in memory")                     << TImageFileIndex::kDefaultMemoryBudget << false;
        // A budget of 0 puts the index in temporary files from the start.
        QTest::newRow("in temporary files throughout") << qsizetype(0)                           << true;
        // The tricky folder outgrows a budget of 600, so the index is moved to temporary files
        // while it is built.
        QTest::newRow("moved there part way")          << qsizetype(600)                         << true;
        // clang-format on
    }

    void indexAgreesWithTheSearchForEveryNumber()
    {
        QFETCH(qsizetype, memoryBudget);
        QFETCH(bool, inTemporaryFiles);
        QTemporaryDir dir;
        fillTrickyFolder(dir.path());
        const TImageFileIndex index(dir.path(), memoryBudget);
        QCOMPARE(index.InTemporaryFiles(), inTemporaryFiles);
        // Counts the 22 files, .jpeg and .bak included, but neither the two folders nor the file
        // inside one.
        QCOMPARE(index.FileCount(), kTrickyFiles.size());
        // Edge texts: empty, bare wildcards, case variants of the non-ASCII index, a bracket
        // pattern, and a text that already ends in .jpg.
        QStringList numbers = {QStringLiteral(""),
                               QStringLiteral("*"),
                               QStringLiteral("?"),
                               QStringLiteral("4711*"),
                               QStringLiteral("*1"),
                               QStringLiteral("4711_a"),
                               QStringLiteral("4711_A_B"),
                               QStringLiteral("4711_äbc"),
                               QStringLiteral("4711_ÄBC"),
                               QStringLiteral("0000000000"),
                               QStringLiteral("[4711]"),
                               QStringLiteral("4711.jpg")};
        for (const QString& name : kTrickyFiles) {
            // Every stem a name could be found under, and a few near misses.
            const QString base = name.section(QLatin1Char('.'), 0, 0);
            // For abc_001.jpg this adds abc_001, abc_, ABC_001 and abc_00.
            numbers << base << base.left(4) << base.toUpper() << base.chopped(1);
        }
        for (const QString& number : std::as_const(numbers)) {
            // The index must agree with the direct search for every text, empty results included.
            QCOMPARE(index.FindImageFiles(number), FindImageFiles(number, dir.path()));
        }
        // The wildcards really match something, so the comparison above proves something.
        QCOMPARE(FindImageFiles(QStringLiteral("*"), dir.path()).split(QLatin1Char(';')).size(),
                 kTrickyFiles.size() - 2); // all but .jpeg and .bak
        // An empty number finds only _001.jpg.
        QCOMPARE(FindImageFiles(QString(), dir.path()), inListingOrder(dir.path(), {QStringLiteral("_001.jpg")}));
    }

    // Thousands of names, so the temporary files span many read blocks and
    // samples, and some stems share a hash bucket with others.
    void indexInTemporaryFilesAgreesWithTheOneInMemoryOnALargeFolder()
    {
        QTemporaryDir dir;
        for (int stockNo = 1; stockNo <= 3000; ++stockNo) {
            // Each number gets index 1, padded when divisible by 3. Every fourth also gets an
            // upper-case index-2 name and a plain name, so 12 gives 0000000012_001.jpg, 12_002.JPG
            // and 12.jpg: 4500 files in all.
            touch(dir.filePath(MakeImageFileName(stockNo, 1, stockNo % 3 == 0)));
            if (stockNo % 4 == 0) {
                touch(dir.filePath(MakeImageFileName(stockNo, 2, false).toUpper()));
                touch(dir.filePath(QString::number(stockNo) + QStringLiteral(".jpg")));
            }
        }
        const TImageFileIndex inMemory(dir.path());
        // Budget 0 forces the temporary files.
        const TImageFileIndex inFiles(dir.path(), 0);
        QVERIFY(!inMemory.InTemporaryFiles());
        QVERIFY(inFiles.InTemporaryFiles());
        QCOMPARE(inFiles.FileCount(), inMemory.FileCount());
        int withPictures = 0;
        // 0 and 3001 have no pictures, so the bounds are tested and exactly 3000 numbers find
        // some.
        for (int stockNo = 0; stockNo <= 3001; ++stockNo) {
            const QString number = QString::number(stockNo);
            const QString found = inFiles.FindImageFiles(number);
            QCOMPARE(found, inMemory.FindImageFiles(number));
            withPictures += found.isEmpty() ? 0 : 1;
        }
        QCOMPARE(withPictures, 3000);
        // A prefix wildcard that matches 1111 stems: 2, 20 to 29, 200 to 299 and 2000 to 2999.
        QCOMPARE(inFiles.FindImageFiles(QStringLiteral("2*")), inMemory.FindImageFiles(QStringLiteral("2*")));
    }

    void namesMatchingTwoMasksAreListedOnce()
    {
        QTemporaryDir dir;
        // "*" makes both masks of each text match the same files.
        for (const char* name : {"1_001.jpg", "2.jpg", "x.txt"}) {
            touch(dir.filePath(QLatin1String(name)));
        }
        const QString expected = inListingOrder(dir.path(), {QStringLiteral("1_001.jpg"), QStringLiteral("2.jpg")});
        // 1_001.jpg matches both masks of * yet must be listed once; x.txt is never a picture.
        QCOMPARE(FindImageFiles(QStringLiteral("*"), dir.path()), expected);
        QCOMPARE(TImageFileIndex(dir.path()).FindImageFiles(QStringLiteral("*")), expected);
    }

    void folderWithoutPictures_data()
    {
        QTest::addColumn<QString>("folder"); // "%1" is a fresh temporary folder
        // clang-format off
        QTest::newRow("empty folder text")  << "";
        QTest::newRow("missing folder")     << "%1/missing";
        QTest::newRow("a file, no folder")  << "%1/4711.jpg";
        QTest::newRow("empty folder")       << "%1/empty";
        // clang-format on
    }

    void folderWithoutPictures()
    {
        QFETCH(QString, folder);
        QTemporaryDir dir;
        // This file is also the path used by the "a file, no folder" row.
        touch(dir.filePath(QStringLiteral("4711.jpg")));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("empty")));
        // Replaces in place, so folder now holds the real path.
        folder.replace(QLatin1String("%1"), dir.path());
        QCOMPARE(FindImageFiles(QStringLiteral("4711"), folder), QString());
        QCOMPARE(TImageFileIndex(folder).FindImageFiles(QStringLiteral("4711")), QString());
        // Every row also yields an empty index.
        QCOMPARE(TImageFileIndex(folder).FileCount(), 0);
    }

    void folderNameCaseIgnored()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Bilder")));
        touch(dir.filePath(QStringLiteral("Bilder/4711.jpg")));
        // Created as Bilder but asked for as BILDER/ with a trailing slash; the test expects a
        // match either way.
        const QString folder = dir.filePath(QStringLiteral("BILDER/"));
        // The result is the bare name, not a path.
        QCOMPARE(FindImageFiles(QStringLiteral("4711"), folder), QStringLiteral("4711.jpg"));
        QCOMPARE(TImageFileIndex(folder).FindImageFiles(QStringLiteral("4711")), QStringLiteral("4711.jpg"));
    }

    void buildForgetsTheFormerFolder()
    {
        QTemporaryDir first;
        QTemporaryDir second;
        touch(first.filePath(QStringLiteral("4711.jpg")));
        touch(second.filePath(QStringLiteral("0000000815_001.jpg")));
        TImageFileIndex index(first.path());
        QCOMPARE(index.FindImageFiles(QStringLiteral("4711")), QStringLiteral("4711.jpg"));
        // Build on an existing index replaces its contents: the first folder's names are gone, and
        // the count is the second folder's alone.
        index.Build(second.path());
        QCOMPARE(index.FindImageFiles(QStringLiteral("4711")), QString());
        // 815 finds the name padded to ten digits.
        QCOMPARE(index.FindImageFiles(QStringLiteral("815")), QStringLiteral("0000000815_001.jpg"));
        QCOMPARE(index.FileCount(), 1);
    }

    void isBareFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("bare");
        // clang-format off
        QTest::newRow("plain")         << "logo.bmp"       << true;
        // Dots inside a name are allowed; only . and .. as whole names are refused.
        QTest::newRow("dots inside")   << "a..b.bmp"       << true;
        QTest::newRow("empty")         << ""               << false;
        QTest::newRow("dot")           << "."              << false;
        QTest::newRow("dot dot")       << ".."             << false;
        QTest::newRow("slash")         << "sub/logo.bmp"   << false;
        // Both kinds of separator are refused.
        QTest::newRow("backslash")     << "sub\\logo.bmp"  << false;
        QTest::newRow("parent")        << "../logo.bmp"    << false;
        QTest::newRow("absolute")      << "/etc/passwd"    << false;
        // A drive prefix is refused even without a separator.
        QTest::newRow("drive")         << "C:logo.bmp"     << false;
        // clang-format on
    }

    void isBareFileName()
    {
        QFETCH(QString, name);
        QFETCH(bool, bare);
        QCOMPARE(IsBareFileName(name), bare);
    }
};

QTEST_GUILESS_MAIN(TestImageFiles)
#include "tst_image_files.moc"
