/*
 * Tests TImagePacker, which packs an export file and the pictures its records name into a ZIP
 * archive next to the export file. Each test fills an in-memory table and builds a packer through
 * packer(), which sets the image folder, the record count and info and progress handlers that log
 * into m_log. It then calls pack() and inspects the archive with the external zipinfo and unzip
 * programs, which initTestCase requires. init gives every test a fresh temporary folder holding
 * images/ and out/lager.csv, and cleanup deletes it. FakeImageSource serves pictures from a map
 * for the database mode and logs its calls in order.
 */
#include "test_files.h"
#include "app/app_error.h"
#include "export/image_packer.h"
#include "search/export_table_columns.h"
#include "table/mem_table.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

/** The export list with one record per entry: stock number and picture names. */
struct Record
{
    // Written to LAGER_NR.
    int stockNo;
    QString images; // null: the cell is empty
};

/**
 * The export list's columns, or with memoImages only the two columns the
 * packer reads, the names in a memo: the export list cuts them at 512
 * characters, a dataset of the stock query need not.
 */
void fillTable(TMemTable& table, const QList<Record>& records, bool memoImages = false)
{
    if (memoImages) {
        table.AddField(QStringLiteral("LAGER_NR"), FieldType::Integer);
        table.AddField(QStringLiteral("ImageFileName"), FieldType::Memo);
    } else {
        DefineExportTable(table);
    }
    table.Open();
    for (const Record& record : records) {
        table.Append();
        table.FieldByName(QStringLiteral("LAGER_NR")).SetAsInteger(record.stockNo);
        // A null string leaves ImageFileName unassigned for that record, while an empty string
        // would be set as a value.
        if (!record.images.isNull()) {
            table.FieldByName(QStringLiteral("ImageFileName")).SetAsString(record.images);
        }
        // Commits each record before the next Append.
        table.Post();
    }
}

// Waits up to 60 seconds. On timeout, or when the program cannot start, it returns empty output
// and leaves *exitCode as the caller set it. A crash reports -1. Only standard output is returned,
// and standard error is dropped.
QByteArray run(const QString& program, const QStringList& arguments, int* exitCode = nullptr)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000)) {
        return {};
    }
    if (exitCode) {
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    return process.readAllStandardOutput();
}

/** Entry name → compression method as zipinfo shows it ("stor", "defN", …). */
QMap<QString, QString> zipEntries(const QString& zipFile)
{
    QMap<QString, QString> entries;
    const QList<QByteArray> lines = run(QStringLiteral("zipinfo"), {zipFile}).split('\n');
    for (const QByteArray& line : lines) {
        // "-rw-r--r--  3.0 unx  120 tx defN 26-Dec-13 10:00 lager.csv"
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() >= 9 && (parts[5] == "stor" || parts[5].startsWith("def"))) {
            entries.insert(QString::fromUtf8(parts.mid(8).join(' ')), QString::fromLatin1(parts[5]));
        }
    }
    return entries;
}

// unzip -tqq tests every entry quietly and exits with 0 only for a sound archive. A timeout or
// crash leaves the -1 preset, so the result is false.
bool zipIsSound(const QString& zipFile)
{
    int exitCode = -1;
    run(QStringLiteral("unzip"), {QStringLiteral("-tqq"), zipFile}, &exitCode);
    return exitCode == 0;
}

// unzip -p writes the entry's bytes to standard output, and this returns them.
QByteArray entryContent(const QString& zipFile, const QString& name)
{
    return run(QStringLiteral("unzip"), {QStringLiteral("-p"), zipFile, name});
}

/** Image database stand-in: pictures per stock number, saved as files on request. */
class FakeImageSource : public ImageSource
{
public:
    QMap<int, QStringList> pictures;
    QStringList calls;

    // Returns at most maxCount names joined by ';', or an empty string for an unknown stock
    // number. Each call is logged as "names <stockNo> <maxCount>".
    QString GetDbImageFileNames(int stockNo, int maxCount) override
    {
        calls.append(QStringLiteral("names %1 %2").arg(stockNo).arg(maxCount));
        return pictures.value(stockNo).mid(0, maxCount).join(QLatin1Char(';'));
    }

    // Writes the first count pictures into the folder with content "db:" plus the name, and throws
    // AppError when a write fails. Each call is logged as "save <stockNo> <count>".
    void SaveImagesFromDb(int stockNo, const QString& folder, int count) override
    {
        calls.append(QStringLiteral("save %1 %2").arg(stockNo).arg(count));
        const QStringList names = pictures.value(stockNo).mid(0, count);
        for (const QString& name : names) {
            if (!writeFile(QDir(folder).filePath(name), "db:" + name.toUtf8())) {
                throw AppError(QStringLiteral("cannot write ") + name);
            }
        }
    }
};

} // namespace

// Each slot gets a fresh temporary folder from init(), so tests share no files.
class tst_ImagePacker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void packsExportFileAndPictures();
    void eachPictureOnce();
    void onlyUsablePicturesArePacked_data();
    void onlyUsablePicturesArePacked();
    void keepsTheFirstMaxImagesNames();
    void imagesOnWebServerPacksTheExportFileOnly();
    void zipFileName_data();
    void zipFileName();
    void replacesAnOlderArchive();
    void exportFileNamedLikeAPicture();
    void picturesFromTheImageDatabase();
    void progressWhileCollecting_data();
    void progressWhileCollecting();
    void failureLeavesNoPartialArchive_data();
    void failureLeavesNoPartialArchive();
    void aLinkedArchiveReplacesTheLinksTarget_data();
    void aLinkedArchiveReplacesTheLinksTarget();
    void anArchiveIntoAPipeIsWrittenIntoIt();

private:
    // Path of a file inside the test's image folder.
    QString imagePath(const QString& name) const { return m_images + QLatin1Char('/') + name; }
    TImagePacker packer(TMemTable& table, const QList<Record>& records, bool memoImages = false);
    /** Packs and returns the ZIP name; the test fails on an exception. */
    QString pack(TImagePacker& packer);

    // Held by pointer so init() can create a new folder for every test and cleanup() deletes it
    // right away rather than at the end of the run.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_images;     // the image folder
    QString m_exportFile; // <dir>/out/lager.csv
    QStringList m_log;    // info texts and percentages in order
};

// A skip in initTestCase skips every test of this class.
void tst_ImagePacker::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("zipinfo")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty()) {
        QSKIP("zipinfo and unzip are needed to check the archives");
    }
}

// The export file is 200 copies of one CSV line, 3000 bytes in all, written before each test.
void tst_ImagePacker::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QDir root(m_dir->path());
    QVERIFY(root.mkpath(QStringLiteral("images")));
    QVERIFY(root.mkpath(QStringLiteral("out")));
    m_images = root.filePath(QStringLiteral("images"));
    m_exportFile = root.filePath(QStringLiteral("out/lager.csv"));
    // Text compresses well: a deflated entry is told apart from a stored one by zipinfo.
    QVERIFY(writeFile(m_exportFile, QByteArray("LAGER_NR;TEXT\r\n").repeated(200)));
    m_log.clear();
}

void tst_ImagePacker::cleanup()
{
    m_dir.reset();
}

// Fills the table and takes the record count from it; tests may override that count afterwards.
// Both handlers append to m_log in call order, and the progress handler leaves its bool argument
// untouched.
TImagePacker tst_ImagePacker::packer(TMemTable& table, const QList<Record>& records, bool memoImages)
{
    fillTable(table, records, memoImages);
    TImagePacker result(table);
    result.SetRecordCount(table.RecordCount());
    result.SetImageFolder(m_images);
    result.SetOnInfo([this](const QString& text) { m_log.append(text); });
    result.SetOnProgress([this](int percentage, bool&) { m_log.append(QString::number(percentage)); });
    return result;
}

// Turns a false return or an AppError into marker text, so a comparison against an expected path
// fails with the reason in its message. Other exception types still propagate.
QString tst_ImagePacker::pack(TImagePacker& packer)
{
    QString zipFile;
    try {
        if (!packer.PackFiles(m_exportFile, zipFile)) {
            return QStringLiteral("<PackFiles returned false>");
        }
    } catch (const AppError& error) {
        return QStringLiteral("<AppError: %1>").arg(error.message());
    }
    return zipFile;
}

// The .jpg and .png entries must be stored although their repeated-byte content would compress,
// while the .txt entry with the same kind of content is deflated like the export file, so the
// method depends on the file type. The record with a null cell adds nothing.
void tst_ImagePacker::packsExportFileAndPictures()
{
    QVERIFY(writeFile(imagePath(QStringLiteral("0000004711_001.jpg")), QByteArray(3000, 'a')));
    QVERIFY(writeFile(imagePath(QStringLiteral("0000004711_002.jpg")), QByteArray(3000, 'b')));
    QVERIFY(writeFile(imagePath(QStringLiteral("4712.png")), QByteArray(3000, 'c')));
    QVERIFY(writeFile(imagePath(QStringLiteral("4712.txt")), QByteArray(3000, 'd')));
    TMemTable table;
    TImagePacker p = packer(table,
                            {{4711, QStringLiteral("0000004711_001.jpg;0000004711_002.jpg")},
                             {4712, QStringLiteral("4712.png;4712.txt")},
                             {4713, QString()}});
    const QString zipFile = pack(p);
    QCOMPARE(zipFile, m_dir->filePath(QStringLiteral("out/lager.ZIP")));

    QVERIFY(zipIsSound(zipFile));
    const QMap<QString, QString> expected{
        {QStringLiteral("lager.csv"), QStringLiteral("defN")},
        {QStringLiteral("0000004711_001.jpg"), QStringLiteral("stor")},
        {QStringLiteral("0000004711_002.jpg"), QStringLiteral("stor")},
        {QStringLiteral("4712.png"), QStringLiteral("stor")},
        {QStringLiteral("4712.txt"), QStringLiteral("defN")},
    };
    QCOMPARE(zipEntries(zipFile), expected);
    QCOMPARE(entryContent(zipFile, QStringLiteral("lager.csv")), readFile(m_exportFile));
    QCOMPARE(entryContent(zipFile, QStringLiteral("0000004711_002.jpg")), QByteArray(3000, 'b'));
    // The export file comes first, as portals expect.
    QVERIFY(run(QStringLiteral("unzip"), {QStringLiteral("-Z1"), zipFile}).startsWith("lager.csv\n"));

    // Collecting is announced first, packing is announced later, and the last progress value is
    // 100.
    QCOMPARE(m_log.first(), QStringLiteral("Bilder werden hinzugefügt..."));
    QVERIFY(m_log.contains(QStringLiteral("Dateien werden gepackt...")));
    QCOMPARE(m_log.last(), QStringLiteral("100"));
    QVERIFY(QFile::exists(m_exportFile)); // the export file stays
}

// "other.jpg" in the list must find "Other.JPG" on disk, and "shared.jpg" is packed once although
// three records name it, two of them in other letter cases.
void tst_ImagePacker::eachPictureOnce()
{
    QVERIFY(writeFile(imagePath(QStringLiteral("shared.jpg")), "shared"));
    QVERIFY(writeFile(imagePath(QStringLiteral("Other.JPG")), "other"));
    TMemTable table;
    TImagePacker p = packer(table,
                            {{1, QStringLiteral("shared.jpg;other.jpg")},
                             {2, QStringLiteral("shared.jpg")},
                             {3, QStringLiteral("SHARED.JPG;Other.JPG;shared.jpg")}});
    const QString zipFile = pack(p);
    QVERIFY(zipIsSound(zipFile));
    // A listed name finds the file whatever its case, and the entry keeps the file's own name.
    QCOMPARE(zipEntries(zipFile).keys(),
             QStringList({QStringLiteral("Other.JPG"), QStringLiteral("lager.csv"), QStringLiteral("shared.jpg")}));
    QCOMPARE(entryContent(zipFile, QStringLiteral("Other.JPG")), QByteArray("other"));
}

// Only plain file names of existing files in the image folder are packed. Paths with either
// separator, "..", absolute paths, empty names and directories are skipped without failing the
// pack.
void tst_ImagePacker::onlyUsablePicturesArePacked_data()
{
    QTest::addColumn<QString>("names");
    QTest::addColumn<QStringList>("packed");

    // clang-format off
    QTest::newRow("missing picture")        << "a.jpg;missing.jpg;b.jpg" << QStringList{"a.jpg", "b.jpg"};
    QTest::newRow("parent folder")          << "../outside.jpg;a.jpg"    << QStringList{"a.jpg"};
    QTest::newRow("subfolder")              << "sub/inner.jpg;a.jpg"     << QStringList{"a.jpg"};
    QTest::newRow("subfolder backslash")    << "sub\\inner.jpg;a.jpg"    << QStringList{"a.jpg"};
    QTest::newRow("absolute path")          << "%DIR%/outside.jpg;b.jpg"    << QStringList{"b.jpg"};
    QTest::newRow("dot dot alone")          << "..;a.jpg"                << QStringList{"a.jpg"};
    QTest::newRow("empty names")            << ";a.jpg;;"                << QStringList{"a.jpg"};
    QTest::newRow("folder instead of file") << "sub;b.jpg"               << QStringList{"b.jpg"};
    // clang-format on
}

void tst_ImagePacker::onlyUsablePicturesArePacked()
{
    QFETCH(QString, names);
    QFETCH(QStringList, packed);
    QVERIFY(writeFile(imagePath(QStringLiteral("a.jpg")), "a"));
    QVERIFY(writeFile(imagePath(QStringLiteral("b.jpg")), "b"));
    QVERIFY(QDir(m_images).mkdir(QStringLiteral("sub")));
    QVERIFY(writeFile(imagePath(QStringLiteral("sub/inner.jpg")), "inner"));
    QVERIFY(writeFile(m_dir->filePath(QStringLiteral("outside.jpg")), "outside"));

    TMemTable table;
    // Replaces %DIR% in the fetched copy with the temporary folder's absolute path.
    TImagePacker p = packer(table, {{1, names.replace(QStringLiteral("%DIR%"), m_dir->path())}});
    const QString zipFile = pack(p);
    QVERIFY2(zipIsSound(zipFile), qPrintable(zipFile));
    // The export file is always in the archive. The list is sorted case-sensitively to match the
    // QMap key order.
    packed.append(QStringLiteral("lager.csv"));
    packed.sort();
    QCOMPARE(zipEntries(zipFile).keys(), packed);
}

// Uses the memo table, because 1000 names of ten characters plus separators far exceed the export
// list's 512-character cell. Only the first MaxImages (999) names are packed: "9_0999.jpg" is the
// last one in, and "9_1000.jpg" is left out.
void tst_ImagePacker::keepsTheFirstMaxImagesNames()
{
    QStringList names;
    for (int i = 1; i <= 1000; ++i) {
        names.append(QStringLiteral("9_%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
        QVERIFY(writeFile(imagePath(names.last()), QByteArray::number(i)));
    }
    TMemTable table;
    TImagePacker p = packer(table, {{9, names.join(QLatin1Char(';'))}}, true);
    QCOMPARE(p.MaxImages(), 999);
    const QString zipFile = pack(p);
    QVERIFY(zipIsSound(zipFile));
    const QMap<QString, QString> entries = zipEntries(zipFile);
    QCOMPARE(entries.size(), 1 + 999);
    QVERIFY(entries.contains(QStringLiteral("9_0999.jpg")));
    QVERIFY(!entries.contains(QStringLiteral("9_1000.jpg")));
}

// With pictures on the web server, the archive holds only the export file even though the records
// name an existing picture.
void tst_ImagePacker::imagesOnWebServerPacksTheExportFileOnly()
{
    QVERIFY(writeFile(imagePath(QStringLiteral("a.jpg")), "a"));
    TMemTable table;
    TImagePacker p = packer(table, {{1, QStringLiteral("a.jpg")}, {2, QStringLiteral("a.jpg")}});
    p.SetImagesOnWebServer(true);
    const QString zipFile = pack(p);
    QVERIFY(zipIsSound(zipFile));
    QCOMPARE(zipEntries(zipFile).keys(), QStringList{QStringLiteral("lager.csv")});
    // No collecting step: the progress comes from the packing alone.
    QVERIFY(!m_log.contains(QStringLiteral("Bilder werden hinzugefügt...")));
    QCOMPARE(m_log.first(), QStringLiteral("Dateien werden gepackt..."));
}

// The last extension of the file-name part is replaced by ".ZIP", or ".ZIP" is appended when there
// is none. Dots in folder names are ignored for either separator. For example, "a.b.txt" gives
// "a.b.ZIP" and "/data/v1.2/lager" gives "/data/v1.2/lager.ZIP".
void tst_ImagePacker::zipFileName_data()
{
    QTest::addColumn<QString>("exportFile");
    QTest::addColumn<QString>("zipFile");

    // clang-format off
    QTest::newRow("csv")               << "/data/out/lager.csv"   << "/data/out/lager.ZIP";
    QTest::newRow("xml capitals")      << "/data/out/Katalog.XML" << "/data/out/Katalog.ZIP";
    QTest::newRow("two dots")          << "/data/out/a.b.txt"     << "/data/out/a.b.ZIP";
    QTest::newRow("no extension")      << "/data/out/lager"       << "/data/out/lager.ZIP";
    QTest::newRow("dot in folder")     << "/data/v1.2/lager"      << "/data/v1.2/lager.ZIP";
    QTest::newRow("windows separator") << "C:\\v1.2\\lager"       << "C:\\v1.2\\lager.ZIP";
    QTest::newRow("bare name")         << "lager.csv"             << "lager.ZIP";
    // clang-format on
}

void tst_ImagePacker::zipFileName()
{
    QFETCH(QString, exportFile);
    QFETCH(QString, zipFile);
    QCOMPARE(TImagePacker::ZipFileName(exportFile), zipFile);
}

// A second pack must replace the first archive, keeping neither its picture nor its export text.
void tst_ImagePacker::replacesAnOlderArchive()
{
    QVERIFY(writeFile(imagePath(QStringLiteral("old.jpg")), "old"));
    QVERIFY(writeFile(imagePath(QStringLiteral("new.jpg")), "new"));
    {
        TMemTable table;
        TImagePacker p = packer(table, {{1, QStringLiteral("old.jpg")}});
        // The inner scope destroys the first table and packer before the second pack.
        QVERIFY(zipIsSound(pack(p)));
    }
    QVERIFY(writeFile(m_exportFile, "second export\r\n"));
    TMemTable table;
    TImagePacker p = packer(table, {{1, QStringLiteral("new.jpg")}});
    const QString zipFile = pack(p);
    QVERIFY(zipIsSound(zipFile));
    QCOMPARE(zipEntries(zipFile).keys(), QStringList({QStringLiteral("lager.csv"), QStringLiteral("new.jpg")}));
    QCOMPARE(entryContent(zipFile, QStringLiteral("lager.csv")), QByteArray("second export\r\n"));
    // Nothing but the export file and the archive in the output folder: no temporary leftovers.
    QStringList outFiles = QDir(m_dir->filePath(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden);
    outFiles.sort();
    QCOMPARE(outFiles, QStringList({QStringLiteral("lager.ZIP"), QStringLiteral("lager.csv")}));
}

// The export file and a picture share a name apart from case. The archive must keep the export
// file's content under the export file's name and leave out the clashing picture.
void tst_ImagePacker::exportFileNamedLikeAPicture()
{
    m_exportFile = m_dir->filePath(QStringLiteral("out/4711.jpg"));
    QVERIFY(writeFile(m_exportFile, "the export"));
    QVERIFY(writeFile(imagePath(QStringLiteral("4711.JPG")), "the picture"));
    QVERIFY(writeFile(imagePath(QStringLiteral("4711_001.jpg")), "another picture"));
    TMemTable table;
    TImagePacker p = packer(table, {{4711, QStringLiteral("4711.JPG;4711_001.jpg")}});
    const QString zipFile = pack(p);
    QCOMPARE(zipFile, m_dir->filePath(QStringLiteral("out/4711.ZIP")));
    QVERIFY(zipIsSound(zipFile));
    QCOMPARE(zipEntries(zipFile).keys(), QStringList({QStringLiteral("4711.jpg"), QStringLiteral("4711_001.jpg")}));
    QCOMPARE(entryContent(zipFile, QStringLiteral("4711.jpg")), QByteArray("the export"));
}

// In database mode the cell's names are ignored. For each record the packer first saves the
// pictures into the image folder, then asks for their names, both with MaxImages (999). Only the
// names returned are packed, so a file already in the folder for a record without database
// pictures is left out, and the saved files remain afterwards.
void tst_ImagePacker::picturesFromTheImageDatabase()
{
    FakeImageSource source;
    source.pictures[4711] = {QStringLiteral("0000004711_001.jpg"), QStringLiteral("0000004711_002.jpg")};
    source.pictures[4713] = {QStringLiteral("0000004713_001.jpg")};
    // A file of the folder that the database does not name is not packed.
    QVERIFY(writeFile(imagePath(QStringLiteral("0000004712_001.jpg")), "stale"));
    TMemTable table;
    TImagePacker p =
        packer(table, {{4711, QStringLiteral("ignored.jpg")}, {4712, QString()}, {4713, QStringLiteral("x")}});
    // Written after the packer is built but before packing. It still must not be packed, because
    // database mode ignores the cell.
    QVERIFY(writeFile(imagePath(QStringLiteral("ignored.jpg")), "cell"));
    p.SetImagesFromDatabase(true);
    p.SetImageSource(&source);
    const QString zipFile = pack(p);
    QVERIFY(zipIsSound(zipFile));

    QCOMPARE(zipEntries(zipFile).keys(),
             QStringList({QStringLiteral("0000004711_001.jpg"),
                          QStringLiteral("0000004711_002.jpg"),
                          QStringLiteral("0000004713_001.jpg"),
                          QStringLiteral("lager.csv")}));
    QCOMPARE(entryContent(zipFile, QStringLiteral("0000004711_002.jpg")), QByteArray("db:0000004711_002.jpg"));
    // Saved before they are looked up, and they stay in the image folder.
    QCOMPARE(source.calls,
             QStringList({QStringLiteral("save 4711 999"),
                          QStringLiteral("names 4711 999"),
                          QStringLiteral("save 4712 999"),
                          QStringLiteral("names 4712 999"),
                          QStringLiteral("save 4713 999"),
                          QStringLiteral("names 4713 999")}));
    QCOMPARE(readFile(imagePath(QStringLiteral("0000004713_001.jpg"))), QByteArray("db:0000004713_001.jpg"));
}

// The expected value per record is done × 100 / recordCount with integer division, capped at 100.
// With 3 records that gives 33 and 66, then 100. A count of 2 for 3 records gives 50, 100, 100,
// and a count of 0 or below gives 0 every time.
void tst_ImagePacker::progressWhileCollecting_data()
{
    QTest::addColumn<int>("recordCount");
    QTest::addColumn<QStringList>("percentages");

    // clang-format off
    QTest::newRow("four records")     << 4  << QStringList{"25", "50", "75", "100"};
    QTest::newRow("three records")    << 3  << QStringList{"33", "66", "100"};
    QTest::newRow("count unknown")    << 0  << QStringList{"0", "0", "0"};
    QTest::newRow("count negative")   << -1 << QStringList{"0", "0", "0"};
    QTest::newRow("count too small")  << 2  << QStringList{"50", "100", "100"};
    // clang-format on
}

void tst_ImagePacker::progressWhileCollecting()
{
    QFETCH(int, recordCount);
    QFETCH(QStringList, percentages);
    TMemTable table;
    // At least three records, so the count-too-small row has one record more than its count.
    QList<Record> records(recordCount > 2 ? recordCount : 3, Record{1, QString()});
    TImagePacker p = packer(table, records);
    p.SetRecordCount(recordCount);
    QVERIFY(zipIsSound(pack(p)));
    // The percentages sought lie between the collecting message at index 0 and the packing
    // message, so the packing message must come later than index 0.
    const qsizetype packing = m_log.indexOf(QStringLiteral("Dateien werden gepackt..."));
    QVERIFY(packing > 0);
    QCOMPARE(m_log.mid(1, packing - 1), percentages);
}

// The cause is an extra text the error must contain, with %1 standing for the archive path. An
// empty cause checks only the common message prefix.
void tst_ImagePacker::failureLeavesNoPartialArchive_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("cause");
    // clang-format off
    QTest::newRow("archive name taken by a folder") << "folder"            << "%1 ist ein Ordner, keine Datei.";
    QTest::newRow("output folder missing")          << "missing folder"    << "";
    QTest::newRow("picture vanishes while packing") << "vanishing picture" << "";
    QTest::newRow("progress handler throws")        << "throwing handler"  << "";
    // clang-format on
}

// Every failure must throw AppError and leave the out folder listing exactly as before. The result
// argument must stay unchanged, an older archive must keep its bytes, and a missing output folder
// must not be created.
void tst_ImagePacker::failureLeavesNoPartialArchive()
{
    QFETCH(QString, failure);
    QFETCH(QString, cause);
    QVERIFY(writeFile(imagePath(QStringLiteral("a.jpg")), QByteArray(100000, 'a')));
    QVERIFY(writeFile(imagePath(QStringLiteral("b.jpg")), QByteArray(100000, 'b')));
    const QString zipFile = m_dir->filePath(QStringLiteral("out/lager.ZIP"));
    const QByteArray olderArchive("an older archive");
    if (failure == QLatin1String("folder")) {
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("out/lager.ZIP")));
    } else if (failure == QLatin1String("missing folder")) {
        m_exportFile = m_dir->filePath(QStringLiteral("gone/lager.csv"));
    } else {
        // Bytes that are not a ZIP, so any overwrite would show.
        QVERIFY(writeFile(zipFile, olderArchive));
    }
    // Lists hidden entries and, without NoDotAndDotDot, also "." and "..", with the same flags as
    // the check after the failure.
    const QStringList before = QDir(m_dir->filePath(QStringLiteral("out"))).entryList(QDir::AllEntries | QDir::Hidden);

    TMemTable table;
    TImagePacker p = packer(table, {{1, QStringLiteral("a.jpg;b.jpg")}});
    if (failure == QLatin1String("vanishing picture")) {
        // Replaces the logging handler and deletes a listed picture once the packing step is
        // announced.
        p.SetOnInfo([this](const QString& text) {
            if (text == QLatin1String("Dateien werden gepackt...")) {
                QFile::remove(imagePath(QStringLiteral("b.jpg")));
            }
        });
    } else if (failure == QLatin1String("throwing handler")) {
        // Thrown from inside the archive writing, after the collecting step.
        auto packing = std::make_shared<bool>(false);
        p.SetOnInfo([packing](const QString& text) { *packing = text == QLatin1String("Dateien werden gepackt..."); });
        p.SetOnProgress([packing](int percentage, bool&) {
            // Throws at the first positive percentage reported after the packing message.
            if (*packing && percentage > 0) {
                throw AppError(QStringLiteral("handler"));
            }
        });
    }

    QString result = QStringLiteral("unchanged");
    try {
        p.PackFiles(m_exportFile, result);
        QFAIL("PackFiles did not throw");
    } catch (const AppError& error) {
        if (failure == QLatin1String("throwing handler")) {
            QCOMPARE(error.message(), QStringLiteral("handler"));
        } else {
            QVERIFY2(error.message().startsWith(QStringLiteral("Die ZIP-Datei %1 kann nicht erstellt werden: ")
                                                    .arg(TImagePacker::ZipFileName(m_exportFile))),
                     qPrintable(error.message()));
            QVERIFY2(cause.isEmpty() || error.message().contains(cause.arg(zipFile)), qPrintable(error.message()));
        }
    }
    QCOMPARE(result, QStringLiteral("unchanged"));
    // No partial archive or temporary file, and an older archive is kept as it was.
    QCOMPARE(QDir(m_dir->filePath(QStringLiteral("out"))).entryList(QDir::AllEntries | QDir::Hidden), before);
    // Skipped in the folder case, where the archive name is a directory.
    if (QFileInfo(zipFile).isFile()) {
        QCOMPARE(readFile(zipFile), olderArchive);
    }
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("gone"))));
}

void tst_ImagePacker::aLinkedArchiveReplacesTheLinksTarget_data()
{
    QTest::addColumn<bool>("older");
    QTest::newRow("link to an older archive") << true;
    QTest::newRow("link to an archive not made yet") << false;
}

// The archive path is a relative symbolic link into a separate folder. Packing must keep it a link
// and replace the link's target with the new archive. An existing target keeps its owner and group
// permission bits, and neither folder may hold leftovers.
void tst_ImagePacker::aLinkedArchiveReplacesTheLinksTarget()
{
    QFETCH(bool, older);
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("archiv")));
    const QString target = m_dir->filePath(QStringLiteral("archiv/katalog.zip"));
    const QString link = m_dir->filePath(QStringLiteral("out/lager.ZIP"));
    const QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    if (older) {
        QVERIFY(writeFile(target, "an older archive"));
        QVERIFY(QFile::setPermissions(target, permissions));
    }
    // The relative target is resolved from out/, so it points to archiv/katalog.zip.
    QVERIFY(QFile::link(QStringLiteral("../archiv/katalog.zip"), link));
    QVERIFY(writeFile(imagePath(QStringLiteral("a.jpg")), "a"));

    TMemTable table;
    TImagePacker p = packer(table, {{1, QStringLiteral("a.jpg")}});
    // pack returns the link's path, not the target's.
    QCOMPARE(pack(p), link);
    QVERIFY(QFileInfo(link).isSymbolicLink());
    QCOMPARE(QFileInfo(link).symLinkTarget(), target);
    QVERIFY(zipIsSound(target));
    QCOMPARE(zipEntries(target).keys(), QStringList({QStringLiteral("a.jpg"), QStringLiteral("lager.csv")}));
    if (older) {
        // Masks out the user bits before comparing, leaving the owner, group and other bits set
        // above.
        QCOMPARE(QFileInfo(target).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), permissions);
    }
    QCOMPARE(QDir(m_dir->filePath(QStringLiteral("archiv")))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("katalog.zip")});
    QStringList outFiles =
        QDir(m_dir->filePath(QStringLiteral("out"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    outFiles.sort();
    QCOMPARE(outFiles, QStringList({QStringLiteral("lager.ZIP"), QStringLiteral("lager.csv")}));
}

void tst_ImagePacker::anArchiveIntoAPipeIsWrittenIntoIt()
{
    // The reading end is held open here, so opening the pipe for writing does not wait.
    const QString fifo = m_dir->filePath(QStringLiteral("out/lager.ZIP"));
    // Creates a named pipe at the archive path, so the archive has to be written into it rather
    // than replacing it.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK);
    QVERIFY(reader >= 0);

    TMemTable table;
    TImagePacker p = packer(table, {{1, QString()}});
    const QString result = pack(p);
    // One read of up to 64 KiB takes the archive, which holds only the small deflated export file.
    QByteArray received(1 << 16, '\0');
    const ssize_t got = ::read(reader, received.data(), received.size());
    ::close(reader);
    QCOMPARE(result, fifo);
    QVERIFY(got > 0);
    const QString copy = m_dir->filePath(QStringLiteral("empfangen.zip"));
    QVERIFY(writeFile(copy, received.left(got)));
    QVERIFY(zipIsSound(copy));
    QCOMPARE(entryContent(copy, QStringLiteral("lager.csv")), readFile(m_exportFile));
    // The archive path must still be a pipe, not a regular file.
    QVERIFY(!QFileInfo(fifo).isFile());
    // The System flag is needed for QDir to list the pipe, and the folder may hold nothing besides
    // it and the export file.
    QStringList outFiles = QDir(m_dir->filePath(QStringLiteral("out")))
                               .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    outFiles.sort();
    QCOMPARE(outFiles, QStringList({QStringLiteral("lager.ZIP"), QStringLiteral("lager.csv")}));
}

// Supplies main() without a GUI application. The moc include provides the meta-object code for the
// Q_OBJECT class declared in this file.
QTEST_GUILESS_MAIN(tst_ImagePacker)
#include "tst_image_packer.moc"
