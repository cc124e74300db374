/*
 * Tests the list of title fields loaded from a tab-separated Windows-1252 file named
 * titlefields.dat in a given folder. It covers the ordered selection of fields, stored as field
 * names joined by semicolons, the example title built from the fields' values, and the binary copy
 * titlefields.HV written beside the list. SmallList writes a four-row list to a temporary folder
 * and loads it. The first test checks the lists installed for two sections instead. Error cases
 * check that a bad or missing list throws an AppError naming the file and leaves nothing
 * available.
 */
#include "app/app_error.h"
#include "app/win1252.h"
#include "db/stock_record.h"
#include "option_install.h"
#include "options/title_fields.h"
#include "test_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

// A small list, deliberately not in DisplayName order.
const QByteArray kSmallList = encodeWin1252(QStringLiteral("Fieldname\tDisplayName\tFieldValue\r\n"
                                                           "MODELLGRPBEZ\tModell\tGOLF IV\r\n"
                                                           "ETEIL_BEZ\tErsatzteil\tMOTOR\r\n"
                                                           "FABBEZ\tHersteller\tVW\r\n"
                                                           "TUEREN\tTüren\t5\r\n"));

// Fixture holding a temporary folder with kSmallList written as titlefields.dat and the list
// loaded from it; the folder and the binary copy inside it last as long as the object.
struct SmallList
{
    QTemporaryDir dir;
    TTitleFieldList titles;

    SmallList()
    {
        QVERIFY(writeFile(dir.filePath(QStringLiteral("titlefields.dat")), kSmallList));
        // LoadAvailable takes the folder with a trailing slash, and the file name is added to it.
        titles.LoadAvailable(dir.path() + QLatin1Char('/'));
    }
};

// Collects the selected items' FieldName values in order, to check the selection without the
// display names.
QStringList fieldNames(const TTitleFieldList& titles)
{
    QStringList names;
    for (const TTitleField& f : titles.Items()) {
        names.append(f.FieldName);
    }
    return names;
}

} // namespace

class TestTitleFields : public QObject
{
    Q_OBJECT

private slots:
    // The installed lists must offer the default title and only columns the export can fill.
    void installedListsFitTheStockRecord_data()
    {
        QTest::addColumn<QString>("section");
        QTest::newRow("Teilehaber") << QStringLiteral("Teilehaber");
        QTest::newRow("ATM") << QStringLiteral("ATM");
    }
    void installedListsFitTheStockRecord()
    {
        QFETCH(QString, section);
        // Installs the section's options so support(section) names the folder that holds its
        // installed list.
        OptionInstall install({section});
        TTitleFieldList titles;
        titles.LoadAvailable(install.support(section));

        titles.SetFromString(QStringLiteral("ETEIL_BEZ;FABBEZ;MODELLGRPBEZ"));
        QCOMPARE(titles.ToString(), QStringLiteral("ETEIL_BEZ;FABBEZ;MODELLGRPBEZ"));
        // The example puts a space before each value and re-cases each word, so "MOTOR" becomes
        // "Motor" and "GOLF IV" becomes "Golf IV".
        QCOMPARE(titles.Example(), QStringLiteral(" Motor VW Golf IV"));

        const QStringList columns = StockRecordColumnNames();
        const QStringList names = titles.AvailableDisplayNames();
        QVERIFY(names.contains(QStringLiteral("Türen"))); // read as Windows-1252
        // Display names are offered in case-insensitive alphabetical order, which the installed
        // lists must yield when sorted this way.
        QStringList sorted = names;
        std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        });
        QCOMPARE(names, sorted);
        for (const QString& name : names) {
            const TTitleField field = *titles.FindByDisplayName(name);
            // Every offered field must be a stock record column, with OENr as the one exception.
            QVERIFY2(columns.contains(field.FieldName) || field.FieldName == QStringLiteral("OENr"),
                     qPrintable(field.FieldName));
            // Every field needs a sample value, since Example builds the title from these values.
            QVERIFY2(!field.FieldValue.isEmpty(), qPrintable(name));
        }
    }

    void example_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("example");
        // clang-format off
        QTest::newRow("words re-cased, short kept") << QStringList{"MOTOR", "VW", "GOLF IV"}     << QStringLiteral(" Motor VW Golf IV");
        // Two-letter words such as "VW" and "IV" keep their case, four-letter words such as "AUDI"
        // are re-cased, and words containing a digit are left as they are.
        QTest::newRow("word with digit unchanged")  << QStringList{"MOTOR", "1J1", "AGR4VENTIL"} << QStringLiteral(" Motor 1J1 AGR4VENTIL");
        QTest::newRow("four letters re-cased")      << QStringList{"AUDI"}                       << QStringLiteral(" Audi");
        QTest::newRow("umlauts lower-cased")        << QStringList{"SCHRÄGHECK"}                 << QStringLiteral(" Schrägheck");
        // An empty selection gives a null string, not a lone space.
        QTest::newRow("empty list")                 << QStringList{}                             << QString();
        // clang-format on
    }
    void example()
    {
        QFETCH(QStringList, values);
        QFETCH(QString, example);
        QList<TTitleField> fields;
        for (const QString& v : values) {
            // Only the value feeds the example; the two names are placeholders.
            fields.append({QStringLiteral("x"), QStringLiteral("X"), v});
        }
        QCOMPARE(TitleExample(fields), example);
    }

    // Pieces are found as the CSV writer finds title columns: letter case aside.
    void fillFromString_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        // clang-format off
        QTest::newRow("order kept")          << QStringLiteral("FABBEZ;ETEIL_BEZ")        << QStringLiteral("FABBEZ;ETEIL_BEZ");
        // Unknown pieces, empty pieces and pieces that match only a display name are dropped.
        // Matching ignores case, but ToString writes the list's own spelling of each field name.
        QTest::newRow("unknown piece drops") << QStringLiteral("ETEIL_BEZ;NICHT_DA")      << QStringLiteral("ETEIL_BEZ");
        QTest::newRow("case aside")          << QStringLiteral("eteil_bez;Fabbez")        << QStringLiteral("ETEIL_BEZ;FABBEZ");
        QTest::newRow("empty pieces")        << QStringLiteral(";;MODELLGRPBEZ;")         << QStringLiteral("MODELLGRPBEZ");
        QTest::newRow("nothing known")       << QStringLiteral("FOO")                     << QString();
        QTest::newRow("display name no key") << QStringLiteral("Hersteller")              << QString();
        // clang-format on
    }
    void fillFromString()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        SmallList s;
        s.titles.SetFromString(stored);
        QCOMPARE(s.titles.ToString(), shown);
    }

    void addLooksUpTheChosenNameAndRefusesTwice()
    {
        SmallList s;
        // The typed name decides, not the table's current row (which is the first by DisplayName).
        QCOMPARE(s.titles.Add(QStringLiteral("hersteller")), 0);
        QCOMPARE(s.titles.Items().first(),
                 (TTitleField{QStringLiteral("Hersteller"), QStringLiteral("FABBEZ"), QStringLiteral("VW")}));
        QCOMPARE(s.titles.Add(QStringLiteral("Modell")), 1);
        QCOMPARE(s.titles.Add(QStringLiteral("HERSTELLER")), -1);
        QCOMPARE(s.titles.Add(QStringLiteral("Farbe")), -1);
        QCOMPARE(s.titles.Add(QString()), -1);
        QCOMPARE(fieldNames(s.titles), (QStringList{"FABBEZ", "MODELLGRPBEZ"}));
        // The example follows the selection order, Hersteller then Modell.
        QCOMPARE(s.titles.Example(), QStringLiteral(" VW Golf IV"));
    }

    void moveAndRemoveStopAtTheEnds()
    {
        SmallList s;
        s.titles.SetFromString(QStringLiteral("ETEIL_BEZ;FABBEZ;MODELLGRPBEZ"));
        // Moves past either end and removals outside the list return false and leave the order
        // unchanged, as the next comparison confirms.
        QVERIFY(!s.titles.MoveUp(0));
        QVERIFY(!s.titles.MoveDown(2));
        QVERIFY(!s.titles.MoveDown(-1));
        QVERIFY(!s.titles.Remove(3));
        QCOMPARE(s.titles.ToString(), QStringLiteral("ETEIL_BEZ;FABBEZ;MODELLGRPBEZ"));
        QVERIFY(s.titles.MoveDown(0));
        QCOMPARE(s.titles.ToString(), QStringLiteral("FABBEZ;ETEIL_BEZ;MODELLGRPBEZ"));
        QVERIFY(s.titles.MoveUp(2));
        QCOMPARE(s.titles.ToString(), QStringLiteral("FABBEZ;MODELLGRPBEZ;ETEIL_BEZ"));
        QVERIFY(s.titles.Remove(1));
        QCOMPARE(s.titles.ToString(), QStringLiteral("FABBEZ;ETEIL_BEZ"));
        // Release empties the selection and also deactivates the table of available fields.
        s.titles.Release();
        QVERIFY(s.titles.Items().isEmpty());
        QVERIFY(!s.titles.Available().Active());
    }

    void badListThrowsNamingTheFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("present");
        // clang-format off
        QTest::newRow("missing")         << QByteArray()                                        << false;
        QTest::newRow("empty")           << QByteArray()                                        << true;
        QTest::newRow("header only")     << QByteArray("Fieldname\tDisplayName\tFieldValue\r\n") << true;
        QTest::newRow("wrong header")    << QByteArray("Name\tText\r\nFABBEZ\tHersteller\r\n")   << true;
        // The header has two columns, but the row under it has three values.
        QTest::newRow("too many values") << QByteArray("Fieldname\tDisplayName\r\nA\tB\tC\r\n")  << true;
        // clang-format on
    }
    void badListThrowsNamingTheFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, present);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("titlefields.dat"));
        if (present) {
            QVERIFY(writeFile(file, content));
        }
        TTitleFieldList titles;
        try {
            titles.LoadAvailable(dir.path() + QLatin1Char('/'));
            // Reached only when LoadAvailable did not throw.
            QFAIL("no error");
        } catch (const AppError& e) {
            // The message must contain the full path of the list, as built from the folder.
            QVERIFY2(e.message().contains(file), qPrintable(e.message()));
        }
        // After the error nothing is offered, so a failed load leaves no half-read list behind.
        QVERIFY(titles.AvailableDisplayNames().isEmpty());
    }

    void fileNameMatchedWithoutCase()
    {
        QTemporaryDir dir;
        // The list is found under an upper-case name, and the binary copy takes that name's base
        // with the extension .HV.
        QVERIFY(writeFile(dir.filePath(QStringLiteral("TITLEFIELDS.DAT")), kSmallList));
        TTitleFieldList titles;
        titles.LoadAvailable(dir.path() + QLatin1Char('/'));
        QCOMPARE(titles.AvailableDisplayNames().size(), 4);
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("TITLEFIELDS.HV"))));
    }

    void binaryCopyBesideTheListUnlessItCannotBeWritten()
    {
        {
            SmallList s;
            TMemTable copy;
            // Only the two name columns, each 35 wide, are defined to read the binary copy back.
            copy.AddField(QStringLiteral("Fieldname"), FieldType::String, 35);
            copy.AddField(QStringLiteral("DisplayName"), FieldType::String, 35);
            copy.Open();
            copy.LoadFromBinaryFile(s.dir.filePath(QStringLiteral("titlefields.HV")));
            // The copy holds all four rows of the list.
            QCOMPARE(copy.RecordCount(), 4);
        }
        // A copy that cannot be written (a read-only folder, here a folder in its place) is passed over.
        QTemporaryDir dir;
        QVERIFY(writeFile(dir.filePath(QStringLiteral("titlefields.dat")), kSmallList));
        // A folder standing where the copy belongs makes the copy impossible to write.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("titlefields.HV")));
        TTitleFieldList titles;
        titles.LoadAvailable(dir.path() + QLatin1Char('/'));
        QCOMPARE(titles.AvailableDisplayNames().size(), 4);
        // Loading still succeeds and the folder is left as it is; the copy is simply not written.
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("titlefields.HV"))).isDir());
    }

    // The copy is written again only when the list changed after it.
    void binaryCopyFollowsTheList()
    {
        QTemporaryDir dir;
        const QString list = dir.filePath(QStringLiteral("titlefields.dat"));
        const QString copyFile = dir.filePath(QStringLiteral("titlefields.HV"));
        // Reads the binary copy with one column and returns its row count, to tell whether it was
        // rewritten.
        const auto rowsInCopy = [&] {
            TMemTable copy;
            copy.AddField(QStringLiteral("Fieldname"), FieldType::String, 35);
            copy.Open();
            copy.LoadFromBinaryFile(copyFile);
            return copy.RecordCount();
        };
        const auto setTime = [](const QString& file, const QDateTime& time) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(time, QFileDevice::FileModificationTime));
        };
        // The list is dated an hour back, so the copy written by the first load is newer than the
        // list.
        const QDateTime past = QDateTime::currentDateTime().addSecs(-3600);
        QVERIFY(writeFile(list, kSmallList));
        setTime(list, past);
        TTitleFieldList titles;
        titles.LoadAvailable(dir.path() + QLatin1Char('/'));
        QCOMPARE(rowsInCopy(), 4);

        // Unchanged list: the copy is left as it is.
        setTime(copyFile, past.addSecs(60));
        titles.LoadAvailable(dir.path() + QLatin1Char('/'));
        QCOMPARE(QFileInfo(copyFile).lastModified(), past.addSecs(60));

        // A list edited after the copy was written: the copy follows it.
        QVERIFY(writeFile(list, kSmallList + encodeWin1252(QStringLiteral("KW\tLeistung\t74\r\n"))));
        titles.LoadAvailable(dir.path() + QLatin1Char('/'));
        QCOMPARE(rowsInCopy(), 5);
    }
};

QTEST_GUILESS_MAIN(TestTitleFields)
#include "tst_title_fields.moc"
