/*
 * Checks transferFileExtension, which reads the file extension for an export section from an INI
 * settings file, and findTransferFiles, which lists the files with that extension in one folder.
 * Each case builds its files in a QTemporaryDir. The listing is expected as full paths sorted by
 * name regardless of letter case, with subfolders, folders named like files and partial suffix
 * matches left out.
 */
#include "test_files.h"
#include "transfer/transfer_files.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

class TestTransferFiles : public QObject
{
    Q_OBJECT

private slots:
    void extension_data()
    {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QString>("expected");
        // clang-format off
        QTest::newRow("zip wins over DefaultExt")  << QByteArray("Zip=1\r\nDefaultExt=csv\r\n")  << QStringLiteral("ZIP");
        QTest::newRow("DefaultExt without zip")    << QByteArray("Zip=0\r\nDefaultExt=csv\r\n")  << QStringLiteral("csv");
        QTest::newRow("nothing stored: xml")       << QByteArray()                               << QStringLiteral("xml");
        QTest::newRow("leading dot dropped")       << QByteArray("DefaultExt=.txt\r\n")          << QStringLiteral("txt");
        // clang-format on
    }

    void extension()
    {
        QFETCH(QByteArray, section);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString settings = dir.filePath(QStringLiteral("hvPTL.ini"));
        // The [ExportFormat] block maps Motoso to 2, and the row's text becomes the body of the
        // [Motoso] section, all with CRLF line ends.
        QVERIFY(writeFile(settings, "[ExportFormat]\r\nMotoso=2\r\n[Motoso]\r\n" + section));
        QCOMPARE(transferFileExtension(settings, QStringLiteral("Motoso")), expected);
    }

    void files_data()
    {
        QTest::addColumn<QStringList>("present"); // a trailing "/" makes a folder
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QStringList>("expected");
        // clang-format off
        QTest::newRow("letter case of the extension") << QStringList{"a.zip", "b.ZIP", "c.Zip", "d.xml"}   << "zip" << QStringList{"a.zip", "b.ZIP", "c.Zip"};
        // Sorting ignores case: "B.xml" lands between "a.xml" and "m.xml".
        QTest::newRow("ordered by name")              << QStringList{"n.xml", "B.xml", "a.xml", "m.xml"}   << "xml" << QStringList{"a.xml", "B.xml", "m.xml", "n.xml"};
        QTest::newRow("subfolder not listed")         << QStringList{"sub/", "sub/tief.zip", "oben.zip"}  << "ZIP" << QStringList{"oben.zip"};
        QTest::newRow("folder named like a file")     << QStringList{"x.zip/", "y.zip"}                    << "ZIP" << QStringList{"y.zip"};
        // Only files whose last suffix equals the extension count: "b.tar.xml" matches, while
        // "a.xmlx", "axml" and "c.xml.bak" do not.
        QTest::newRow("only the whole extension")     << QStringList{"a.xmlx", "axml", "b.tar.xml", "c.xml.bak"} << "xml" << QStringList{"b.tar.xml"};
        // "*" in the extension is matched literally, so "x*l" finds "b.x*l" but not "a.xml".
        QTest::newRow("no wildcards in the extension") << QStringList{"a.xml", "b.x*l"}                   << "x*l" << QStringList{"b.x*l"};
        QTest::newRow("empty folder")                 << QStringList{}                                    << "zip" << QStringList{};
        // clang-format on
    }

    void files()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, extension);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        // The trailing slash lets entry names be appended directly; the expected paths below are
        // built the same way.
        const QString folder = dir.filePath(QStringLiteral("Export/Motoso/"));
        QVERIFY(QDir().mkpath(folder));
        for (const QString& name : present) {
            if (name.endsWith(QLatin1Char('/'))) {
                QVERIFY(QDir().mkpath(folder + name));
            } else {
                QVERIFY(writeFile(folder + name, "x"));
            }
        }
        QStringList full;
        for (const QString& name : expected) {
            full.append(folder + name);
        }
        QCOMPARE(findTransferFiles(folder, extension), full);
    }

    void missingFolderOrExtension()
    {
        QTemporaryDir dir;
        // "a." has an empty suffix, which must not count as a match for an empty extension.
        QVERIFY(writeFile(dir.filePath(QStringLiteral("a.")), "x"));
        // A folder that does not exist yields an empty list rather than an error.
        QVERIFY(findTransferFiles(dir.filePath(QStringLiteral("gibt-es-nicht")), QStringLiteral("zip")).isEmpty());
        QVERIFY(findTransferFiles(dir.path(), QString()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestTransferFiles)
#include "tst_transfer_files.moc"
