/*
 * Tests GridLayoutStore, which saves a grid's columns (name, width, visibility) into one section
 * of an ini file and loads them back over a list of default columns. Load is given kDefaults and
 * must return a complete column list whether the section is missing, holds damaged or unknown
 * entries, or the file is binary garbage. After a save, TIniFile reads the file to check which
 * sections and entries remain.
 */
#include "app/grid_layout_store.h"
#include "app/ini_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Default columns every Load starts from; their order and widths are what the rows below expect
// whenever the file gives nothing usable.
const QList<GridColumnLayout> kDefaults = {
    {QStringLiteral("LP_KFZ"), 20, true},
    {QStringLiteral("LAGER_NR"), 125, true},
    {QStringLiteral("UGRPTEXT"), 134, true},
    {QStringLiteral("ETEIL_BEZ"), 161, true},
    {QStringLiteral("FARBE"), 90, true},
};

QStringList names(const QList<GridColumnLayout>& columns)
{
    QStringList out;
    for (const GridColumnLayout& c : columns) {
        out.append(c.name);
    }
    return out;
}

void writeFile(const QString& fileName, const QByteArray& content)
{
    QFile f(fileName);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

} // namespace

class TestGridLayoutStore : public QObject
{
    Q_OBJECT

private slots:
    // The file is the program's own: another grid's columns stay, what the program does not know goes.
    void savedLayoutComesBackAndOtherGridsStay()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("grid.ini"));
        // After the save, [Other] and the Junk entry are expected to be gone, while the other
        // grid's PARTCODE entry stays.
        writeFile(file, "[Other]\r\nKeep=1\r\n[TPartRefEditDlg.grdParts]\r\nPARTCODE=0,60,1\r\nJunk=x\r\n");
        const QList<GridColumnLayout> layout = {
            {QStringLiteral("FARBE"), 77, true},
            {QStringLiteral("LP_KFZ"), 20, true},
            {QStringLiteral("ETEIL_BEZ"), 300, false},
            {QStringLiteral("LAGER_NR"), 99, true},
            {QStringLiteral("UGRPTEXT"), 134, true},
        };
        GridLayoutStore(file, QStringLiteral("grdExport")).Save(layout);
        // The layout is loaded under the lower-case section name, so section names must match
        // without regard to case; the saved order and the hidden ETEIL_BEZ come back as saved.
        QCOMPARE(GridLayoutStore(file, QStringLiteral("grdexport")).Load(kDefaults), layout);
        const TIniFile ini(file);
        QCOMPARE(ini.ReadSections(), QStringList({"TPartRefEditDlg.grdParts", "grdExport"}));
        QCOMPARE(ini.ReadSection(QStringLiteral("TPartRefEditDlg.grdParts")), QStringList({"PARTCODE"}));
    }

    void damagedUnknownAndMissingEntries_data()
    {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<bool>("farbeVisible");

        // clang-format off
        QTest::newRow("no file section")     << QByteArray()
                                             << names(kDefaults) << QList<int>{20, 125, 134, 161, 90} << true;
        // NOPE is not among the defaults and is dropped; FARBE keeps its last place but takes
        // width 60 and the hidden flag from its entry.
        QTest::newRow("unknown column")      << QByteArray("NOPE=0,50,1\r\nFARBE=0,60,0\r\n")
                                             << names(kDefaults) << QList<int>{20, 125, 134, 161, 60} << false;
        // Each entry is broken in one field (not a number, negative, too large, a lone value,
        // visibility 7). Every column keeps its default, and the order stays the default even
        // though the file lists FARBE first.
        QTest::newRow("damaged values")      << QByteArray("FARBE=0,abc,1\r\nLAGER_NR=x\r\nUGRPTEXT=1,-5,1\r\n"
                                                           "ETEIL_BEZ=0,9999999,1\r\nLP_KFZ=0,20,7\r\n")
                                             << names(kDefaults) << QList<int>{20, 125, 134, 161, 90} << true;
        // Only FARBE and UGRPTEXT are stored; they come back in their file order, and the three
        // absent columns sit around them as the expected order shows, with default widths.
        QTest::newRow("missing keep place")  << QByteArray("FARBE=0,40,1\r\nUGRPTEXT=1,134,1\r\n")
                                             << QStringList{"LP_KFZ", "LAGER_NR", "FARBE", "UGRPTEXT", "ETEIL_BEZ"}
                                             << QList<int>{20, 125, 40, 134, 161} << true;
        // clang-format on
    }

    void damagedUnknownAndMissingEntries()
    {
        QFETCH(QByteArray, section);
        QFETCH(QStringList, order);
        QFETCH(QList<int>, widths);
        QFETCH(bool, farbeVisible);

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("grid.ini"));
        if (!section.isNull()) {
            writeFile(file, "[grdExport]\r\n" + section);
        }
        const QList<GridColumnLayout> loaded = GridLayoutStore(file, QStringLiteral("grdExport")).Load(kDefaults);
        QCOMPARE(names(loaded), order);
        QList<int> loadedWidths;
        for (const GridColumnLayout& c : loaded) {
            loadedWidths.append(c.width);
            // Only FARBE's visibility varies between rows; every other column must stay visible.
            QCOMPARE(c.visible, c.name == QLatin1String("FARBE") ? farbeVisible : true);
        }
        QCOMPARE(loadedWidths, widths);
    }

    void binaryGarbageIsIgnored()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("grid.ini"));
        QByteArray junk(4096, '\0');
        for (int i = 0; i < junk.size(); ++i) {
            // 131 is odd, so every run of 256 bytes holds each byte value once, NUL and line
            // breaks included.
            junk[i] = static_cast<char>((i * 131) % 256);
        }
        writeFile(file, junk);
        // Nothing usable is found, so Load returns the defaults unchanged.
        QCOMPARE(GridLayoutStore(file, QStringLiteral("grdExport")).Load(kDefaults), kDefaults);
    }
};

QTEST_GUILESS_MAIN(TestGridLayoutStore)
#include "tst_grid_layout_store.moc"
