/*
 * Tests the helpers that edit picture names and designations in an in-memory table that has the
 * export list's columns. InsertImages fills the picture column from the files in a folder.
 * LimitImageNames and ChosenImageNames cut semicolon-joined name lists down to the column width,
 * SameDesignation compares designations, and ReplaceDesignations rewrites the designation column.
 * RecordingProgress and ResetCounter record what the code reports to its progress sink and table
 * listeners, so the tests check those calls as well as the values written. Each test builds its
 * own QTemporaryDir and table.
 */
#include "app/progress_sink.h"
#include "search/export_table_columns.h"
#include "search/image_editing.h"
#include "table/mem_table.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

void touch(const QString& fileName)
{
    // Creates an empty file; on failure QVERIFY2 records the failure and returns from this helper
    // only, so the calling test goes on with a missing file.
    QFile file(fileName);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(fileName));
}

// The export list's columns with rows of (stock number, designation, picture names).
struct Table
{
    TMemTable table;

    // DefineExportTable runs before Open so that the fields exist when the table opens.
    Table()
    {
        DefineExportTable(table);
        table.Open();
    }
    // A null images argument leaves the picture column unset, while an empty string would write
    // it; the QString() default keeps these two cases apart.
    void add(const QVariant& stockNo, const QString& designation, const QString& images = QString())
    {
        table.Append();
        table.FieldByName(QStringLiteral("LAGER_NR")).SetValue(stockNo);
        table.FieldByName(QStringLiteral("ETEIL_BEZ")).SetAsString(designation);
        if (!images.isNull()) {
            table.FieldByName(QStringLiteral("ImageFileName")).SetAsString(images);
        }
        table.Post();
    }
    // Walks the table from First to Eof, so the table's current row moves; read a row's position
    // before calling this, not after.
    QStringList column(const QString& name)
    {
        QStringList values;
        for (table.First(); !table.Eof(); table.Next()) {
            values << table.FieldByName(name).AsString();
        }
        return values;
    }
};

// Records what InsertImages reports.
class RecordingProgress : public ProgressSink
{
public:
    void SetProgress(const QString& text, bool show, int total) override
    {
        // Each call is stored as "text|show|total", with show written as 1 or 0 as the expected
        // strings show, so a whole call sequence can be compared as one list.
        calls << QStringLiteral("%1|%2|%3").arg(text).arg(show).arg(total);
    }
    void StepProgress() override { ++steps; }

    QStringList calls;
    int steps = 0;
};

// Counts the resets a table sends to its listeners: each one repaints the grid.
class ResetCounter : public TMemTableListener
{
public:
    void rowsAboutToBeInserted(int, int) override {}
    void rowsInserted() override {}
    void rowsAboutToBeRemoved(int, int) override {}
    void rowsRemoved() override {}
    // A per-row notification; with display updates off, ReplaceDesignations is expected to send
    // none of these, only one reset.
    void rowChanged(int) override { ++rowChanges; }
    void aboutToReset() override {}
    void reset() override { ++resets; }

    int rowChanges = 0;
    int resets = 0;
};

} // namespace

class TestImageEditing : public QObject
{
    Q_OBJECT

private slots:
    void insertImagesFillsRowsFromTheFolder();
    void insertImagesWithoutFolderChangesNothing();
    void insertImagesKeepsWholeNamesWithinTheColumn();
    void limitImageNames_data();
    void limitImageNames();
    void chosenNamesAreBareNamesInOrder();
    void chosenNamesStopBeforeTheColumnOverflows();
    void chosenFilesOutsideTheImageFolderAreLeftOut();
    void sameDesignation_data();
    void sameDesignation();
    void replaceMatchingDesignationsOnly();
    void replaceAllWithEmptyTextEmptiesEveryRow();
    void replaceTouchesOnlyTheGivenTable();
    void replaceWritesWithDisplayUpdatesOff();
};

// 4711.jpg matches stock number 4711, and 0000000815_001.JPG matches 815 written with ten digits
// plus a suffix and an upper-case extension. Rows without a matching file, or without a number,
// keep their old names.
void TestImageEditing::insertImagesFillsRowsFromTheFolder()
{
    QTemporaryDir dir;
    touch(dir.filePath(QStringLiteral("4711.jpg")));
    touch(dir.filePath(QStringLiteral("0000000815_001.JPG")));
    Table t;
    t.add(4711, QStringLiteral("Motor"), QStringLiteral("alt.jpg"));
    t.add(815, QStringLiteral("Tür"));
    t.add(999, QStringLiteral("Spiegel"), QStringLiteral("weg.jpg")); // its file was removed
    t.add(QVariant(), QStringLiteral("ohne Nummer"), QStringLiteral("bleibt.jpg"));
    // Starting on the last row checks that InsertImages moves back to the first row on its own.
    t.table.Last();

    RecordingProgress progress;
    InsertImages(t.table, dir.path(), progress, QStringLiteral("Bilder..."));

    QCOMPARE(t.table.RecNo(), 1); // ends on the first row
    QCOMPARE(t.column(QStringLiteral("ImageFileName")),
             (QStringList{QStringLiteral("4711.jpg"),
                          QStringLiteral("0000000815_001.JPG"),
                          QStringLiteral("weg.jpg"),
                          QStringLiteral("bleibt.jpg")}));
    // One opening call with the caption, shown, and the row count 4, then one closing call with
    // empty text, hidden and 0.
    QCOMPARE(progress.calls, (QStringList{QStringLiteral("Bilder...|1|4"), QStringLiteral("|0|0")}));
    // One step per row, including rows whose names stay unchanged.
    QCOMPARE(progress.steps, 4);
}

void TestImageEditing::insertImagesWithoutFolderChangesNothing()
{
    // The folder holds a matching file, so the unchanged row proves that the empty folder path
    // alone stops the work.
    QTemporaryDir dir;
    touch(dir.filePath(QStringLiteral("4711.jpg")));
    Table t;
    t.add(4711, QStringLiteral("Motor"), QStringLiteral("alt.jpg"));
    RecordingProgress progress;
    InsertImages(t.table, QString(), progress, QStringLiteral("Bilder..."));
    QCOMPARE(t.column(QStringLiteral("ImageFileName")), QStringList{QStringLiteral("alt.jpg")});
    // An empty folder returns before progress is even opened.
    QVERIFY(progress.calls.isEmpty());
}

void TestImageEditing::insertImagesKeepsWholeNamesWithinTheColumn()
{
    // 40 pictures of 12 characters: 40 * 13 - 1 = 519 characters, more than the column holds.
    QTemporaryDir dir;
    for (int i = 1; i <= 40; ++i) {
        // Names such as 4711_001.jpg, each 12 characters long.
        touch(dir.filePath(QStringLiteral("4711_%1.jpg").arg(i, 3, 10, QLatin1Char('0'))));
    }
    Table t;
    t.add(4711, QStringLiteral("Motor"));
    NoProgress progress;
    InsertImages(t.table, dir.path(), progress, QString());
    const QString names = t.column(QStringLiteral("ImageFileName")).constFirst();
    QVERIFY(names.size() <= kImageNamesWidth);
    const QStringList list = names.split(QLatin1Char(';'));
    // 39 names take 39 * 13 - 1 = 506 characters and fit, while the 40th would end at 519; names
    // are dropped whole, never truncated.
    QCOMPARE(list.size(), 39);
    for (const QString& name : list) {
        QVERIFY2(QFile::exists(dir.filePath(name)), qPrintable(name)); // no name cut short
    }
}

// The rows show that a name is kept only if it ends within maxLength, and that the first name that
// does not fit ends the list.
void TestImageEditing::limitImageNames_data()
{
    QTest::addColumn<QString>("names");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QStringList>("leftOut");
    // clang-format off
    QTest::newRow("fits")                << "a.jpg;b.jpg"        << 11 << "a.jpg;b.jpg"  << QStringList{};
    QTest::newRow("last name cut off")   << "a.jpg;b.jpg"        << 10 << "a.jpg"        << QStringList{"b.jpg"};
    // aaaa.jpg (8) exceeds 7, so nothing is kept, even though b.jpg (5) alone would fit.
    QTest::newRow("order kept")          << "aaaa.jpg;b.jpg;c"   << 7  << ""             << QStringList{"aaaa.jpg", "b.jpg", "c"};
    // a.jpg takes 5 characters and bbbbb.jpg would end at 15, which is more than 8; c would end at
    // 7 but still goes to leftOut because it comes after the misfit.
    QTest::newRow("rest after a misfit") << "a.jpg;bbbbb.jpg;c"  << 8  << "a.jpg"        << QStringList{"bbbbb.jpg", "c"};
    // clang-format on
}

void TestImageEditing::limitImageNames()
{
    QFETCH(QString, names);
    QFETCH(int, maxLength);
    QFETCH(QString, kept);
    QFETCH(QStringList, leftOut);
    QStringList out;
    // The third argument receives the left-out names in their original order.
    QCOMPARE(LimitImageNames(names, maxLength, &out), kept);
    QCOMPARE(out, leftOut);
}

void TestImageEditing::chosenNamesAreBareNamesInOrder()
{
    QTemporaryDir dir;
    // The dialog gives the files in the order b, a, c; the result keeps that order and holds file
    // names without their folder.
    const QStringList names = {QStringLiteral("b.jpg"), QStringLiteral("a.jpg"), QStringLiteral("c.jpg")};
    QStringList files;
    for (const QString& name : names) {
        touch(dir.filePath(name));
        files << dir.filePath(name);
    }
    // The folder as the settings hold it, with its separator, and the files as the dialog gives them.
    const TChosenImages chosen = ChosenImageNames(files, dir.path() + QLatin1Char('/'));
    QCOMPARE(chosen.names, QStringLiteral("b.jpg;a.jpg;c.jpg"));
    QVERIFY(chosen.tooLong.isEmpty());
    QVERIFY(chosen.outsideFolder.isEmpty());
}

void TestImageEditing::chosenNamesStopBeforeTheColumnOverflows()
{
    QTemporaryDir dir;
    QStringList files;
    // 30 names of 20 characters: 24 fit (24 * 21 - 1 = 503), a 25th would end at 524.
    for (int i = 0; i < 30; ++i) {
        const QString name = QStringLiteral("bild_%1_abcdefgh.jpg").arg(i, 2, 10, QLatin1Char('0'));
        touch(dir.filePath(name));
        files << dir.filePath(name);
    }
    // Here the folder has no trailing separator, so both forms of the folder are accepted.
    const TChosenImages chosen = ChosenImageNames(files, dir.path());
    QVERIFY(chosen.names.size() <= kImageNamesWidth);
    QCOMPARE(chosen.names.split(QLatin1Char(';')).size(), 24);
    QCOMPARE(chosen.names.split(QLatin1Char(';')).constLast(), QFileInfo(files.at(23)).fileName());
    // tooLong holds the full paths of every file from the 25th on, not only the first that failed
    // to fit.
    QCOMPARE(chosen.tooLong, files.mid(24));
    QVERIFY(chosen.outsideFolder.isEmpty());
}

// Kept are only files directly in the image folder whose names contain no ';'. The list separator
// inside a name sends that file to outsideFolder as well.
void TestImageEditing::chosenFilesOutsideTheImageFolderAreLeftOut()
{
    QTemporaryDir dir;
    const QString images = dir.filePath(QStringLiteral("Bilder"));
    const QString other = dir.filePath(QStringLiteral("Anderswo"));
    QVERIFY(QDir().mkpath(images + QStringLiteral("/Unterordner")));
    QVERIFY(QDir().mkpath(other));
    touch(images + QStringLiteral("/1.jpg"));
    touch(other + QStringLiteral("/2.jpg"));
    touch(images + QStringLiteral("/Unterordner/3.jpg"));
    touch(images + QStringLiteral("/4;5.jpg"));
    touch(images + QStringLiteral("/6.jpg"));
    const QStringList files = {images + QStringLiteral("/1.jpg"),
                               other + QStringLiteral("/2.jpg"),
                               images + QStringLiteral("/Unterordner/3.jpg"),
                               images + QStringLiteral("/4;5.jpg"),
                               other + QStringLiteral("/../Bilder/6.jpg")};

    const TChosenImages chosen = ChosenImageNames(files, images);
    QCOMPARE(chosen.names, QStringLiteral("1.jpg;6.jpg"));
    // files.mid(1, 3) covers 2.jpg (other folder), 3.jpg (subfolder) and "4;5.jpg" (name with
    // separator).
    QCOMPARE(chosen.outsideFolder, files.mid(1, 3));

    // Without an image folder no picked file can be found by the export.
    const TChosenImages noFolder = ChosenImageNames(files.mid(0, 1), QString());
    QVERIFY(noFolder.names.isEmpty());
    QCOMPARE(noFolder.outsideFolder, files.mid(0, 1));
}

// The comparison ignores case, including umlauts and ß. It does not treat an umlaut as its plain
// vowel, does not match substrings and counts blanks.
void TestImageEditing::sameDesignation_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    // clang-format off
    QTest::newRow("umlaut in capitals")      << "ÖLWANNE"          << "ölwanne"           << true;
    QTest::newRow("umlaut inside the word")  << "TÜRVERKLEIDUNG"   << "Türverkleidung"    << true;
    QTest::newRow("sharp s and capitals")    << "STRAßENLAGE"      << "straßenlage"       << true;
    QTest::newRow("mixed case")              << "Scheinwerfer Li"  << "sCHEINWERFER lI"   << true;
    QTest::newRow("umlaut is not its vowel") << "Ölwanne"          << "Olwanne"           << false;
    QTest::newRow("other word")              << "Motor"            << "Rumpfmotor"        << false;
    QTest::newRow("trailing blank counts")   << "Motor"            << "Motor "            << false;
    QTest::newRow("both empty")              << ""                 << ""                  << true;
    // clang-format on
}

void TestImageEditing::sameDesignation()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    QCOMPARE(SameDesignation(a, b), same);
    // Both argument orders are checked, so the comparison has to be symmetric.
    QCOMPARE(SameDesignation(b, a), same);
}

void TestImageEditing::replaceMatchingDesignationsOnly()
{
    Table t;
    t.add(1, QStringLiteral("ÖLWANNE"));
    t.add(2, QStringLiteral("Motor"));
    t.add(3, QStringLiteral("ölwanne"));
    t.add(4, QStringLiteral("Ölwannendichtung"));
    // The last argument false limits the change to rows whose designation matches. Rows 1 and 3
    // match regardless of case, while row 4 only starts with the text and stays unchanged.
    ReplaceDesignations(t.table, QStringLiteral("Ölwanne"), QStringLiteral("Ölwanne (Alu)"), false);
    QCOMPARE(t.column(QStringLiteral("ETEIL_BEZ")),
             (QStringList{QStringLiteral("Ölwanne (Alu)"),
                          QStringLiteral("Motor"),
                          QStringLiteral("Ölwanne (Alu)"),
                          QStringLiteral("Ölwannendichtung")}));
}

void TestImageEditing::replaceAllWithEmptyTextEmptiesEveryRow()
{
    Table t;
    t.add(1, QStringLiteral("Motor"));
    t.add(2, QStringLiteral("Tür"));
    t.add(3, QStringLiteral("Spiegel"));
    // With true every row is written, including the ones that do not match, and a null replacement
    // leaves each designation empty.
    ReplaceDesignations(t.table, QStringLiteral("Motor"), QString(), true);
    QCOMPARE(t.column(QStringLiteral("ETEIL_BEZ")), QStringList(3, QString()));
}

void TestImageEditing::replaceTouchesOnlyTheGivenTable()
{
    Table search;
    Table exportList;
    search.add(1, QStringLiteral("Motor"));
    exportList.add(1, QStringLiteral("Motor"));
    ReplaceDesignations(search.table, QStringLiteral("Motor"), QStringLiteral("Austauschmotor"), true);
    QCOMPARE(search.column(QStringLiteral("ETEIL_BEZ")), QStringList{QStringLiteral("Austauschmotor")});
    QCOMPARE(exportList.column(QStringLiteral("ETEIL_BEZ")), QStringList{QStringLiteral("Motor")});
    // Lower-case "motor" still matches "Motor" in the export list, and the search table's rows
    // stay as they are.
    ReplaceDesignations(exportList.table, QStringLiteral("motor"), QStringLiteral("Teilemotor"), false);
    QCOMPARE(search.column(QStringLiteral("ETEIL_BEZ")), QStringList{QStringLiteral("Austauschmotor")});
    QCOMPARE(exportList.column(QStringLiteral("ETEIL_BEZ")), QStringList{QStringLiteral("Teilemotor")});
}

void TestImageEditing::replaceWritesWithDisplayUpdatesOff()
{
    Table t;
    for (int i = 1; i <= 5; ++i) {
        t.add(i, QStringLiteral("Motor"));
    }
    ResetCounter counter;
    // The counter sees the notifications of the calls below.
    t.table.AddListener(&counter);
    ReplaceDesignations(t.table, QStringLiteral("Motor"), QStringLiteral("Getriebe"), false);
    QCOMPARE(counter.rowChanges, 0); // no repaint per row ...
    QCOMPARE(counter.resets, 1);     // ... one at the end
    QVERIFY(!t.table.ControlsDisabled());

    // A row that cannot be written ends the loop; the rows before stay changed and updates come back on.
    int posts = 0;
    // The hook runs before each post and throws on the third, which makes the third row
    // unwritable.
    t.table.SetBeforePost([&posts](TMemTable&) {
        if (++posts == 3) {
            throw std::runtime_error("schreibgeschützt");
        }
    });
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             ReplaceDesignations(t.table, QString(), QStringLiteral("Achse"), true));
    t.table.RemoveListener(&counter);
    QVERIFY(!t.table.ControlsDisabled());
    // Browse state means the failed row's edit was not left open; its designation stays at its old
    // value.
    QCOMPARE(t.table.CurrentState(), TMemTable::State::Browse);
    QCOMPARE(t.column(QStringLiteral("ETEIL_BEZ")),
             (QStringList{QStringLiteral("Achse"),
                          QStringLiteral("Achse"),
                          QStringLiteral("Getriebe"),
                          QStringLiteral("Getriebe"),
                          QStringLiteral("Getriebe")}));
}

// Runs the tests without a GUI application; the moc include is needed because the test class is
// declared in this source file.
QTEST_GUILESS_MAIN(TestImageEditing)
#include "tst_image_editing.moc"
