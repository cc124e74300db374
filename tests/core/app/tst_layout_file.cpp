#include "app/grid_layout_store.h"
#include "app/ini_file.h"
#include "app/layout_file.h"
#include "app/window_placement.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QList<GridColumnLayout> kColumns = {
    {QStringLiteral("LP_KFZ"), 20, true},
    {QStringLiteral("LAGER_NR"), 125, true},
    {QStringLiteral("FARBE"), 90, true},
};

const QStringList kMainExtras = {QStringLiteral("pnlLeft")};

// About 10 MB of what a damaged or foreign layout file holds: sections of
// other programs, binary lines, and junk keys inside the program's own
// sections before its own values.
QByteArray garbageLayout()
{
    QRandomGenerator random(24);
    QByteArray data;
    data.reserve(11 * 1024 * 1024);
    auto junk = [&](qsizetype until, bool foreignSections) {
        for (int line = 0; data.size() < until; ++line) {
            if (foreignSections && line % 5000 == 0) {
                data += "[Fremd" + QByteArray::number(data.size()) + "]\r\n";
            } else if (line % 997 == 0) {
                QByteArray bytes(64, '\0');
                for (char& c : bytes) {
                    c = static_cast<char>(random.bounded(256));
                }
                data += bytes.replace('\n', ' ').replace('\r', ' ').replace('[', ' ') + "\r\n";
            } else {
                data += "Key" + QByteArray::number(line) + "=" + QByteArray(random.bounded(10, 200), 'x') + "\r\n";
            }
        }
    };
    junk(8 * 1024 * 1024, true);
    data += "[grdExport]\r\n";
    junk(9 * 1024 * 1024, false);
    data += "FARBE=0,77,0\r\nLP_KFZ=1,20,1\r\nNotAColumn=ABC\r\n";
    data += "[TMainFrm]\r\nLeft=11\r\nTop=22\r\n";
    junk(10 * 1024 * 1024, false);
    data += "Width=800\r\nHeight=500\r\nMaximized=0\r\npnlLeft=300\r\n";
    return data;
}

} // namespace

class TestLayoutFile : public QObject
{
    Q_OBJECT

private slots:
    // A layout file that grew to megabytes of garbage: its own values are
    // found; the next save leaves only them, so the file is small again.
    void bigGarbageFileIsReadAndCleaned()
    {
        QTemporaryDir dir;
        const QString dialogs = dir.filePath(QStringLiteral("hvPTLDlg.ini"));
        const QString grids = dir.filePath(QStringLiteral("hvPTLgui.ini"));
        const QByteArray garbage = garbageLayout();
        for (const QString& file : {dialogs, grids}) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(garbage), garbage.size());
        }
        const TWindowPlacement main = TWindowPlacement::Load(dialogs, QStringLiteral("TMainFrm"), kMainExtras);
        QCOMPARE(main.geometry, QRect(11, 22, 800, 500));
        QCOMPARE(main.extras.value(QStringLiteral("pnlLeft")), 300);
        const QList<GridColumnLayout> columns = GridLayoutStore(grids, QStringLiteral("grdExport")).Load(kColumns);
        QCOMPARE(columns.first().name, QStringLiteral("FARBE"));
        QCOMPARE(columns.first().width, 77);

        // Saving another window's place cleans the whole file and keeps what the program knows
        // (the dialog file holds placements only, so not the grid section either).
        TWindowPlacement exportDlg;
        exportDlg.geometry = QRect(5, 6, 430, 350);
        QVERIFY(exportDlg.Save(dialogs, QStringLiteral("ExportDlg")));
        QVERIFY2(QFileInfo(dialogs).size() < 512, qPrintable(QString::number(QFileInfo(dialogs).size())));
        QCOMPARE(TIniFile(dialogs).ReadSections(),
                 QStringList({QStringLiteral("TMainFrm"), QStringLiteral("ExportDlg")}));
        QCOMPARE(TIniFile(dialogs).ReadSection(QStringLiteral("TMainFrm")),
                 QStringList({"Left", "Top", "Width", "Height", "Maximized", "pnlLeft"}));
        QCOMPARE(TWindowPlacement::Load(dialogs, QStringLiteral("TMainFrm"), kMainExtras).geometry, main.geometry);

        // The same for the grids: another grid's save keeps grdExport's columns and nothing else.
        GridLayoutStore(grids, QStringLiteral("TPartRefEditDlg.grdParts"))
            .Save({{QStringLiteral("PARTCODE"), 60, true}});
        QVERIFY2(QFileInfo(grids).size() < 512, qPrintable(QString::number(QFileInfo(grids).size())));
        QCOMPARE(TIniFile(grids).ReadSection(QStringLiteral("grdExport")), QStringList({"FARBE", "LP_KFZ"}));
        QCOMPARE(GridLayoutStore(grids, QStringLiteral("grdExport")).Load(kColumns), columns);
    }

    // A section is written as a whole: keys it no longer holds are gone, other windows keep theirs.
    void writeReplacesTheSection()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("hvPTLDlg.ini"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[tsetupdlg]\r\nLeft=1\r\nTop=2\r\nWidth=300\r\nHeight=200\r\nOld=7\r\n"
                "[TPartRefEditDlg]\r\nWidth=720\r\npnlLeftWidth=180\r\nLeft=x\r\n");
        f.close();
        LayoutFile::WriteSection(file, QStringLiteral("TSetupDlg"), {{QStringLiteral("Left"), QStringLiteral("9")}});
        const TIniFile ini(file);
        QCOMPARE(ini.ReadSections(), QStringList({"TSetupDlg", "TPartRefEditDlg"}));
        QCOMPARE(ini.ReadSection(QStringLiteral("TSetupDlg")), QStringList({"Left"}));
        QCOMPARE(ini.ReadString(QStringLiteral("TPartRefEditDlg"), QStringLiteral("pnlLeftWidth"), QString()),
                 QStringLiteral("180"));
    }
};

QTEST_GUILESS_MAIN(TestLayoutFile)
#include "tst_layout_file.moc"
