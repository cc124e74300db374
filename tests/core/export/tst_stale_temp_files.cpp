/*
 * Tests the cleanup of leftovers that interrupted exports leave beside the export file and its
 * archive: which names count as temp names, which files RemoveStaleTempFiles deletes, and when a
 * ZIP file counts as complete. The name predicates are checked against a fixed table. A temporary
 * folder is then filled with real files whose name, age, content and open state each decide
 * whether the cleanup may delete them. makeFile writes every fixture and backdates its
 * modification time, which lets the test tell old leftovers from ones a run may still be writing.
 */
#include "export/stale_temp_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Starts like an archive but has no closing record, like one whose packing stopped part way.
const QByteArray kCutArchive("PK\x03\x04 ein Archiv, beim Packen abgebrochen");
// Ends with the "PK\x05\x06" record and 18 zero bytes, so the record sits in the file's last 22
// bytes; the tests below count this as a complete archive.
const QByteArray kWholeArchive = QByteArray("PK\x03\x04 Inhalt ") + QByteArray("PK\x05\x06") + QByteArray(18, '\0');

// Returns false at the first failing step; the && chain stops there, so a short write never gets
// its time set.
bool makeFile(const QString& path, const QByteArray& content, const QDateTime& modified)
{
    QFile file(path);
    // Written out first: a later flush would make the file new again.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.flush()
           && file.setFileTime(modified, QFileDevice::FileModificationTime);
}

} // namespace

class TestStaleTempFiles : public QObject
{
    Q_OBJECT

private slots:
    void tempNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("archiveTemp");  // beside lager.ZIP
        QTest::addColumn<bool>("saveFileTemp"); // beside lager.csv
        // clang-format off
        QTest::newRow("libzip's")                 << "lager.ZIP.xlod1h"   << true  << false;
        QTest::newRow("libzip's, letters only")   << "lager.ZIP.AbCdEf"   << true  << false;
        QTest::newRow("QSaveFile's")              << "lager.csv.XXcGgo"   << false << true;
        // A temp name needs exactly six characters after the target name and a dot; one fewer or
        // one more is kept.
        QTest::newRow("five characters")          << "lager.ZIP.xlod1"    << false << false;
        QTest::newRow("seven characters")         << "lager.ZIP.xlod1hh"  << false << false;
        // A hyphen in the six characters rules the name out.
        QTest::newRow("not a letter")             << "lager.ZIP.xl-d1h"   << false << false;
        // The target name is compared with its case, so Lager does not match lager.
        QTest::newRow("other case of the name")   << "Lager.ZIP.xlod1h"   << false << false;
        QTest::newRow("another file's")           << "lager2.ZIP.xlod1h"  << false << false;
        QTest::newRow("the file itself")          << "lager.csv"          << false << false;
        // These copies also have six-character suffixes, yet must not count as save-file temps, so
        // length alone does not decide.
        QTest::newRow("a copy, lower case")       << "lager.csv.backup"   << false << false;
        QTest::newRow("a copy, upper case")       << "lager.csv.BACKUP"   << false << false;
        QTest::newRow("a copy, capitalised")      << "lager.csv.Sicher"   << false << false;
        QTest::newRow("a copy with a digit")      << "lager.csv.Kopie1"   << false << false;
        // clang-format on
    }

    void tempNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, archiveTemp);
        QFETCH(bool, saveFileTemp);
        // Each name is checked against both targets, so a name that matches one must fail the
        // other.
        QCOMPARE(IsArchiveTempName(name, QStringLiteral("lager.ZIP")), archiveTemp);
        QCOMPARE(IsSaveFileTempName(name, QStringLiteral("lager.csv")), saveFileTemp);
    }

    // Only our own leftovers go: of the right name, old, not open, and of the archive only a cut one.
    void removesOnlyOurStaleLeftovers()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + QLatin1Char('/');
        const QDateTime now = QDateTime::currentDateTime();
        // Two hours back counts as stale; the entry only one minute old below does not.
        const QDateTime old = now.addSecs(-2 * 3600);
        const QString exportFile = folder + QStringLiteral("lager.csv");
        const QString archive = folder + QStringLiteral("lager.ZIP");
        struct Entry
        {
            const char* name;
            QByteArray content;
            QDateTime modified;
            bool removed;
        };
        // Each entry fixes name, content, age and whether the cleanup must delete it; only the
        // first two qualify on every count.
        const Entry entries[] = {
            {"lager.ZIP.xlod1h", kCutArchive, old, true},
            {"lager.csv.XXcGgo", "Lager-Nr.;Preis\r\n4711;", old, true},
            {"lager.ZIP.k3Jd9a", kCutArchive, now.addSecs(-60), false}, // a run may still be writing it
            {"lager.ZIP.Kopie1", kWholeArchive, old, false},            // a complete archive: the user's copy
            {"lager.csv.backup", "eine Sicherung", old, false},
            {"katalog.ZIP.xlod1h", kCutArchive, old, false},
            {"lager.ZIP", kWholeArchive, old, false},
            {"lager.csv", "Lager-Nr.;Preis\r\n", old, false},
        };
        for (const Entry& e : entries) {
            QVERIFY(makeFile(folder + QLatin1String(e.name), e.content, e.modified));
        }
        // Held open by a run that writes the same file right now.
        const QString held = folder + QStringLiteral("lager.ZIP.Hq2x7P");
        QVERIFY(makeFile(held, kCutArchive, old));
        QFile open(held);
        // Stays open until the method ends, so it is still open while the cleanup runs and must
        // survive although its name, age and content qualify.
        QVERIFY(open.open(QIODevice::ReadWrite));

        // now is passed in, so the age test uses the same clock the fixture times were set from.
        QStringList removed = RemoveStaleTempFiles(exportFile, archive, now);

        QStringList expected;
        for (const Entry& e : entries) {
            // Each entry must exist exactly when it was to be kept.
            QCOMPARE(QFile::exists(folder + QLatin1String(e.name)), !e.removed);
            if (e.removed) {
                // The result holds full paths, not bare names.
                expected << folder + QLatin1String(e.name);
            }
        }
        QVERIFY(QFile::exists(held));
        // Both sides are sorted, since the order of removal is not part of the check.
        removed.sort();
        expected.sort();
        QCOMPARE(removed, expected);
    }

    void completeArchives_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("complete");
        // clang-format off
        QTest::newRow("closing record at the end")    << kWholeArchive                                    << true;
        QTest::newRow("cut before it")                << kCutArchive                                      << false;
        QTest::newRow("empty")                        << QByteArray()                                     << false;
        // With 200000 bytes in front, the record is still found because it ends the file.
        QTest::newRow("large, record in the tail")    << QByteArray(200000, 'x') + kWholeArchive          << true;
        // The record exists but is followed by padding, so a file is complete only when the record
        // is near its end, not just anywhere in it.
        QTest::newRow("large, record only up front")  << kWholeArchive + QByteArray(200000, 'x')          << false;
        // clang-format on
    }

    void completeArchives()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, complete);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("a.ZIP.abc123"));
        // A fresh time is fine here, since only the content is judged.
        QVERIFY(makeFile(file, content, QDateTime::currentDateTime()));
        QCOMPARE(IsCompleteZipArchive(file), complete);
    }
};

// Runs without a GUI, since the tests touch only files.
QTEST_GUILESS_MAIN(TestStaleTempFiles)
#include "tst_stale_temp_files.moc"
