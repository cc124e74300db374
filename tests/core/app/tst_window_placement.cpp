/*
 * Tests TWindowPlacement, which saves a window's geometry, maximized state and named extra
 * integers into one section of an ini file and loads them back. Saving one section keeps other
 * sections in the same file, section names match regardless of case, and Load reads only the
 * extras whose names it is given. Damaged values are dropped one by one, so a bad geometry still
 * lets the state and extras load. An unusable path gives an empty placement on load and false on
 * save.
 */
#include "app/ini_file.h"
#include "app/window_placement.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestWindowPlacement : public QObject
{
    Q_OBJECT

private slots:
    void roundTripKeepsOtherWindows()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("hvPTLDlg.ini"));
        TWindowPlacement other;
        other.geometry = QRect(1, 2, 300, 200);
        // A second section is saved first, so the later save must keep it.
        QVERIFY(other.Save(file, QStringLiteral("ExportDlg")));

        TWindowPlacement p;
        p.geometry = QRect(-20, 40, 900, 600); // left of the first screen is allowed
        p.maximized = true;
        p.extras.insert(QStringLiteral("pnlLeft"), 310);
        QVERIFY(p.Save(file, QStringLiteral("TMainFrm")));

        const TWindowPlacement back =
            TWindowPlacement::Load(file, QStringLiteral("tmainfrm"), {QStringLiteral("pnlLeft")});
        QCOMPARE(back.geometry, p.geometry);
        QVERIFY(back.maximized);
        QCOMPARE(back.extras, p.extras);
        // The earlier section must still load after the second save.
        QCOMPARE(TWindowPlacement::Load(file, QStringLiteral("ExportDlg"), {}).geometry, other.geometry);
    }

    void damagedValuesAreIgnored_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<bool>("hasGeometry");
        QTest::addColumn<bool>("maximized");
        QTest::addColumn<bool>("hasExtra");
        // clang-format off
        QTest::newRow("words for the state") << "Left=1\nTop=2\nWidth=3\nHeight=4\nMaximized=YES\npnlLeft=270" << true  << true  << true;
        QTest::newRow("no size")             << "Left=1\nTop=2\nWidth=0\nHeight=4\nMaximized=N"            << false << false << false;
        // One bad number discards the whole geometry, and an extra that is not a number is left
        // out.
        QTest::newRow("text for a number")   << "Left=1\nTop=zwei\nWidth=3\nHeight=4\npnlLeft=breit"       << false << false << false;
        // Without Top there is no geometry, yet the state and the extra still load.
        QTest::newRow("missing key")         << "Left=1\nWidth=3\nHeight=4\nMaximized=1\npnlLeft=0x20"     << false << true  << true;
        QTest::newRow("binary garbage")      << QString::fromLatin1("\x01\x02\xff=\xfe\n[\n=")             << false << false << false;
        // 2147483000 + 800 runs past INT_MAX, so the rectangle's right edge cannot be held and the
        // geometry is dropped.
        QTest::newRow("edge beyond int")     << "Left=2147483000\nTop=2\nWidth=800\nHeight=4"            << false << false << false;
        // clang-format on
    }

    void damagedValuesAreIgnored()
    {
        QFETCH(QString, content);
        QFETCH(bool, hasGeometry);
        QFETCH(bool, maximized);
        QFETCH(bool, hasExtra);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("hvPTLDlg.ini"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file gets Windows line endings and Latin-1 bytes, with the content placed under a
        // TMainFrm section.
        f.write("[TMainFrm]\r\n" + content.toLatin1().replace('\n', "\r\n") + "\r\n");
        f.close();
        const TWindowPlacement p =
            TWindowPlacement::Load(file, QStringLiteral("TMainFrm"), {QStringLiteral("pnlLeft")});
        QCOMPARE(p.geometry.isValid(), hasGeometry);
        QCOMPARE(p.maximized, maximized);
        QCOMPARE(p.extras.contains(QStringLiteral("pnlLeft")), hasExtra);
    }

    // A folder where the file belongs: nothing to read, and saving reports failure instead of throwing.
    void unusableFile()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("hvPTLDlg.ini"));
        // A directory now sits at the file's path, so it can be neither read nor written as a
        // file.
        QVERIFY(QDir().mkpath(file));
        QVERIFY(!TWindowPlacement::Load(file, QStringLiteral("TMainFrm"), {}).geometry.isValid());
        TWindowPlacement p;
        p.geometry = QRect(0, 0, 10, 10);
        QVERIFY(!p.Save(file, QStringLiteral("TMainFrm")));
    }
};

QTEST_GUILESS_MAIN(TestWindowPlacement)
#include "tst_window_placement.moc"
