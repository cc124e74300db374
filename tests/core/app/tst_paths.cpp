/*
 * Checks path helpers that find files and folders regardless of letter case, normalise separators
 * and test existence. Before each test, init builds a small tree with mixed-case names in a new
 * temporary folder and records the current directory. cleanup restores that directory and removes
 * the folder. Some tests change the current directory to check relative paths. Lookups compare
 * results against paths built by prefixing m_root.
 */
#include "app/paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestPaths : public QObject
{
    Q_OBJECT

private:
    // Held by pointer so init can create a fresh folder for each test and cleanup can delete it.
    QTemporaryDir* m_dir = nullptr;
    QString m_root; // the temporary folder with a trailing separator
    // Saved before any test changes the current directory, so later tests start from the same
    // place.
    QString m_previousCurrent;

    // Creates missing parent folders first. The file is closed on return, leaving an empty file.
    void makeFile(const QString& relative)
    {
        const QString full = m_root + relative;
        QVERIFY(QDir().mkpath(QFileInfo(full).path()));
        QFile file(full);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

private slots:
    void init()
    {
        m_dir = new QTemporaryDir;
        QVERIFY(m_dir->isValid());
        m_root = m_dir->path() + QLatin1Char('/');
        // The installed tree as it is spelt on disk.
        makeFile(QStringLiteral("Sys/Motoso/fields.dat"));
        makeFile(QStringLiteral("Sys/Motoso/PARTREF.TXT"));
        QVERIFY(QDir().mkpath(m_root + QStringLiteral("Daten/Bilder")));
        m_previousCurrent = QDir::currentPath();
    }

    // Restores the current directory before deleting the folder, because a test may have moved
    // into it.
    void cleanup()
    {
        QDir::setCurrent(m_previousCurrent);
        delete m_dir;
        m_dir = nullptr;
    }

    void separators()
    {
        // An empty path gets no separator, so it does not turn into the root folder.
        QCOMPARE(withSeparator(QString()), QString());
        QCOMPARE(withSeparator(QStringLiteral("/srv/data")), QStringLiteral("/srv/data/"));
        QCOMPARE(withSeparator(QStringLiteral("/srv/data/")), QStringLiteral("/srv/data/"));
        // A trailing backslash already counts as a separator, so no "/" is added after it.
        QCOMPARE(withSeparator(QStringLiteral("C:\\Daten\\")), QStringLiteral("C:\\Daten\\"));
        // The root keeps its single slash rather than becoming "//".
        QCOMPARE(withSeparator(QStringLiteral("/")), QStringLiteral("/"));
        QCOMPARE(normalizeSeparators(QStringLiteral("C:\\Daten\\Bilder\\")), QStringLiteral("C:/Daten/Bilder/"));
        QCOMPARE(normalizeSeparators(QStringLiteral("a/b")), QStringLiteral("a/b"));
    }

    void findsAnEntryWhateverItsCase_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("found"); // relative to the temporary folder; empty: nothing
        // clang-format off
        QTest::newRow("exact")                 << QString()                        << QStringLiteral("Sys")         << QStringLiteral("Sys");
        QTest::newRow("upper case")            << QString()                        << QStringLiteral("SYS")         << QStringLiteral("Sys");
        QTest::newRow("lower case")            << QString()                        << QStringLiteral("sys")         << QStringLiteral("Sys");
        QTest::newRow("file upper on disk")    << QStringLiteral("Sys/Motoso")     << QStringLiteral("partref.txt") << QStringLiteral("Sys/Motoso/PARTREF.TXT");
        QTest::newRow("file lower on disk")    << QStringLiteral("Sys/Motoso/")    << QStringLiteral("FIELDS.DAT")  << QStringLiteral("Sys/Motoso/fields.dat");
        QTest::newRow("missing")               << QString()                        << QStringLiteral("Images")      << QString();
        // An empty name matches nothing, not the folder itself.
        QTest::newRow("empty name")            << QString()                        << QString()                     << QString();
        // Only the last name is matched by case. The folder must be spelt as it is on disk.
        QTest::newRow("folder as given only")  << QStringLiteral("SYS/motoso")     << QStringLiteral("fields.dat")  << QString();
        // clang-format on
    }

    void findsAnEntryWhateverItsCase()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(QString, found);
        const QString result = findEntryCaseInsensitive(m_root + folder, name);
        QCOMPARE(result, found.isEmpty() ? QString() : m_root + found);
    }

    void exactSpellingWinsOverOtherCases()
    {
        QVERIFY(QDir().mkpath(m_root + QStringLiteral("SYS")));
        // The check needs a file system where SYS and Sys are separate folders. Elsewhere the test
        // passes without checking.
        if (!QFileInfo(m_root + QStringLiteral("sys")).exists()) { // a case-sensitive file system
            QCOMPARE(findEntryCaseInsensitive(m_root, QStringLiteral("SYS")), m_root + QStringLiteral("SYS"));
            QCOMPARE(findEntryCaseInsensitive(m_root, QStringLiteral("Sys")), m_root + QStringLiteral("Sys"));
            // Neither spelling matches exactly, so either folder is an acceptable match.
            const QString other = findEntryCaseInsensitive(m_root, QStringLiteral("sYs"));
            QVERIFY2(other == m_root + QStringLiteral("SYS") || other == m_root + QStringLiteral("Sys"),
                     qPrintable(other));
            // SYS matches exactly and wins, although only Sys holds Motoso. There is no going back
            // to try Sys, so the rest is kept as given.
            QCOMPARE(resolvePathCaseInsensitive(m_root + QStringLiteral("SYS/motoso/fields.dat")),
                     m_root + QStringLiteral("SYS/motoso/fields.dat")); // SYS exists as given, has no Motoso
            QCOMPARE(resolvePathCaseInsensitive(m_root + QStringLiteral("Sys/motoso/fields.dat")),
                     m_root + QStringLiteral("Sys/Motoso/fields.dat"));
        }
    }

    void resolvesEveryComponent_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("resolved");
        // clang-format off
        QTest::newRow("exists as given")       << QStringLiteral("Sys/Motoso/fields.dat")  << QStringLiteral("Sys/Motoso/fields.dat");
        QTest::newRow("every component")       << QStringLiteral("SYS/MOTOSO/Fields.Dat")  << QStringLiteral("Sys/Motoso/fields.dat");
        // From the first component that cannot be found, that one and all after it are kept as
        // written.
        QTest::newRow("missing file kept")     << QStringLiteral("sys/motoso/Neu.txt")     << QStringLiteral("Sys/Motoso/Neu.txt");
        QTest::newRow("missing folder kept")   << QStringLiteral("SYS/Zedor/FIELDS.DAT")   << QStringLiteral("Sys/Zedor/FIELDS.DAT");
        QTest::newRow("trailing separator")    << QStringLiteral("sys/motoso/")            << QStringLiteral("Sys/Motoso/");
        QTest::newRow("backslashes")           << QStringLiteral("SYS\\MOTOSO\\")          << QStringLiteral("Sys/Motoso/");
        // A doubled separator becomes one, and backslashes become "/".
        QTest::newRow("double separator")      << QStringLiteral("daten//BILDER")          << QStringLiteral("Daten/Bilder");
        QTest::newRow("dot component")         << QStringLiteral("./daten/./bilder/")      << QStringLiteral("./Daten/./Bilder/");
        // "." and ".." stay as written. The names after them are matched in the folder they lead
        // to.
        QTest::newRow("dot-dot component")     << QStringLiteral("daten/../SYS")           << QStringLiteral("Daten/../Sys");
        QTest::newRow("nothing matches")       << QStringLiteral("Export/Motoso/")         << QStringLiteral("Export/Motoso/");
        // clang-format on
    }

    void resolvesEveryComponent()
    {
        QFETCH(QString, path);
        QFETCH(QString, resolved);
        // Absolute below the temporary folder, and relative to it.
        QCOMPARE(resolvePathCaseInsensitive(m_root + path), m_root + resolved);
        // The second check runs from root, so the relative path must come back relative, with
        // nothing put in front.
        QVERIFY(QDir::setCurrent(m_root));
        QCOMPARE(resolvePathCaseInsensitive(path), resolved);
    }

    void relativeLookups()
    {
        QVERIFY(QDir::setCurrent(m_root + QStringLiteral("Sys")));
        // An empty folder means the current directory, and the result has no "./" in front.
        QCOMPARE(findEntryCaseInsensitive(QString(), QStringLiteral("MOTOSO")), QStringLiteral("Motoso"));
        QCOMPARE(findEntryCaseInsensitive(QStringLiteral("Motoso"), QStringLiteral("partref.txt")),
                 QStringLiteral("Motoso/PARTREF.TXT"));
        QCOMPARE(resolvePathCaseInsensitive(QStringLiteral("../sys/motoso")), QStringLiteral("../Sys/Motoso"));
        // Both existence checks find entries whatever their case, also when the path is relative.
        QVERIFY(fileExists(QStringLiteral("motoso/Fields.DAT")));
        QVERIFY(folderExists(QStringLiteral("MOTOSO")));
    }

    void emptyPath()
    {
        QCOMPARE(resolvePathCaseInsensitive(QString()), QString());
        QVERIFY(!folderExists(QString()));
        QVERIFY(!fileExists(QString()));
    }

    void existence()
    {
        QVERIFY(folderExists(m_root + QStringLiteral("SYS")));
        QVERIFY(folderExists(m_root + QStringLiteral("sys/motoso/")));
        QVERIFY(folderExists(m_root + QStringLiteral("DATEN\\bilder\\")));
        // An existing file is not a folder, and below the existence of a folder is not enough for
        // fileExists.
        QVERIFY(!folderExists(m_root + QStringLiteral("Sys/Motoso/fields.dat")));
        QVERIFY(!folderExists(m_root + QStringLiteral("Sys/Zedor")));
        QVERIFY(fileExists(m_root + QStringLiteral("sys/MOTOSO/partref.txt")));
        QVERIFY(!fileExists(m_root + QStringLiteral("Sys/Motoso")));
        QVERIFY(!fileExists(m_root + QStringLiteral("Sys/Motoso/ktypnr.dat")));
    }

    void networkPathKeepsItsDoubleSeparator()
    {
        // "//server/share" on Windows; on Linux "//tmp/x" names "/tmp/x", which
        // lets the lookup below the share run here.
        const QString unc = QLatin1Char('/') + m_root; // "//tmp/…/"
        QCOMPARE(resolvePathCaseInsensitive(unc + QStringLiteral("SYS/motoso/Neu.txt")),
                 unc + QStringLiteral("Sys/Motoso/Neu.txt"));
        // The two leading backslashes stay a double separator. Parts that cannot be found are kept
        // as written, with "/" as separator.
        QCOMPARE(resolvePathCaseInsensitive(QStringLiteral("\\\\server\\share\\Daten\\x.ini")),
                 QStringLiteral("//server/share/Daten/x.ini"));
    }
};

QTEST_GUILESS_MAIN(TestPaths)
#include "tst_paths.moc"
