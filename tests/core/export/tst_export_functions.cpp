/*
 * Tests the free export helpers one at a time, mostly as Qt data-driven pairs, where each _data
 * slot lists inputs and expected results and the matching slot runs them. Memo parsing splits
 * #-separated entries into |-separated fields. The other helpers build titles, car descriptions,
 * property lines and values from one export record, look up categories in a part-code mapping
 * table, read property ids from an ini file, test columns for values and quote CSV cells. record
 * and mapping build a fresh in-memory table for each case, so the only state passing between cases
 * is the damaged-id list, which propertyId drains before and after each check.
 */
#include "app/app_error.h"
#include "app/ini_file.h"
#include "app/settings_keys.h"
#include "export/export_functions.h"
#include "export/property_memo.h"
#include "search/export_table_columns.h"
#include "table/mem_table.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestExportFunctions : public QObject
{
    Q_OBJECT

private slots:
    void parsePartProperties_data();
    void parsePartProperties();
    void parseCarProperties_data();
    void parseCarProperties();
    void propertyId_data();
    void propertyId();

    void partTitle_data();
    void partTitle();
    void findCategory_data();
    void findCategory();
    void findCategoryKeepsCursorWhenNotFound();
    void findCategoryOnClosedTable();
    void carDescription_data();
    void carDescription();
    void propertyLines_data();
    void propertyLines();
    void propertyValue_data();
    void propertyValue();
    void propertyValueWithBadId();
    void readPropertyId();
    void fieldHasValue_data();
    void fieldHasValue();
    void csvQuote_data();
    void csvQuote();

private:
    // One export-list record with the given column values; other columns stay null.
    static std::unique_ptr<TMemTable> record(const QVariantMap& values);
    // The part-code mapping as the data module holds it, rows appended in order.
    static std::unique_ptr<TMemTable> mapping(const QList<QVariantList>& rows, bool sortedByCode);
};

std::unique_ptr<TMemTable> TestExportFunctions::record(const QVariantMap& values)
{
    auto table = std::make_unique<TMemTable>();
    // Gives the record the full export layout, so every key passed in must be a column of it.
    DefineExportTable(*table);
    table->Open();
    table->Append();
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        table->FieldByName(it.key()).SetValue(it.value());
    }
    table->Post();
    return table;
}

std::unique_ptr<TMemTable> TestExportFunctions::mapping(const QList<QVariantList>& rows, bool sortedByCode)
{
    auto table = std::make_unique<TMemTable>();
    // Three string columns: the part code, the category text and the side.
    table->AddField(QStringLiteral("PARTCODE"), FieldType::String, 6);
    table->AddField(QStringLiteral("DESTCODE"), FieldType::String, 100);
    table->AddField(QStringLiteral("ES"), FieldType::String, 3);
    // Sorted tables are kept ordered by PARTCODE; the find tests run sorted and unsorted and
    // expect the same row either way.
    if (sortedByCode) {
        table->SetSortField(QStringLiteral("PARTCODE"));
    }
    table->Open();
    for (const QVariantList& row : rows) {
        // Rows with two values leave ES null, as in the 20020 row.
        table->AppendRecord(row);
    }
    return table;
}

// ---- memo parsing ----------------------------------------------------------

void TestExportFunctions::parsePartProperties_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QStringList>("expected"); // id, name, value of each entry in turn

    // clang-format off
    QTest::newRow("empty memo has no entries")   << QString() << QStringList();
    QTest::newRow("one entry")                   << "12|Farbe|rot" << QStringList{"12", "Farbe", "rot"};
    QTest::newRow("entries in order")            << "12|Farbe|rot#12|Farbe|blau#7|Motor|AZQ"
                                                 << QStringList{"12", "Farbe", "rot", "12", "Farbe", "blau", "7", "Motor", "AZQ"};
    // Blanks, tabs and line ends are trimmed from the ends of each field.
    QTest::newRow("blanks and tabs trimmed")     << " 12 |\tFarbe | rot \r\n"  << QStringList{"12", "Farbe", "rot"};
    QTest::newRow("blanks inside kept")          << "4|OE-Nummer|1J0 941 015" << QStringList{"4", "OE-Nummer", "1J0 941 015"};
    // A no-break space at the end is not trimmed.
    QTest::newRow("no-break space kept")         << QString::fromUtf8("4|OE|111\u00a0") << QStringList{"4", "OE", QString::fromUtf8("111\u00a0")};
    // A lone # separates two empty entries, each giving three empty fields.
    QTest::newRow("lone separator: two empty")   << "#" << QStringList{"", "", "", "", "", ""};
    QTest::newRow("empty entry in the middle")   << "1|a|x##2|b|y" << QStringList{"1", "a", "x", "", "", "", "2", "b", "y"};
    QTest::newRow("trailing separator")          << "1|a|x#" << QStringList{"1", "a", "x", "", "", ""};
    QTest::newRow("missing value")               << "12|Farbe" << QStringList{"12", "Farbe", ""};
    QTest::newRow("id only")                     << "12" << QStringList{"12", "", ""};
    QTest::newRow("empty id")                    << "|Farbe|rot" << QStringList{"", "Farbe", "rot"};
    // Fields after the third are ignored.
    QTest::newRow("extra field ignored")         << "1|Maße|10|20" << QStringList{"1", "Maße", "10"};
    QTest::newRow("euro and umlauts")            << "5|Maße außen|120 € Größe Ü" << QStringList{"5", "Maße außen", "120 € Größe Ü"};
    // Parsing applies no HTML escaping.
    QTest::newRow("markup stays raw")            << "7|Zustand|gut & <geprüft> ]]>" << QStringList{"7", "Zustand", "gut & <geprüft> ]]>"};
    // clang-format on
}

void TestExportFunctions::parsePartProperties()
{
    QFETCH(QString, memo);
    QFETCH(QStringList, expected);

    QStringList actual;
    for (const PartProperty& p : ParsePartProperties(memo)) {
        // Flattens each entry into id text, name and value, so one comparison checks count, order
        // and content.
        actual << p.idText << p.name << p.value;
    }
    QCOMPARE(actual, expected);
}

void TestExportFunctions::parseCarProperties_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QStringList>("expected"); // name, value of each entry in turn

    // clang-format off
    QTest::newRow("empty memo has no entries") << QString() << QStringList();
    // Car entries have only a name and a value, each trimmed.
    QTest::newRow("entries trimmed")           << " Motorcode | AZQ #Getriebecode|EHU"
                                               << QStringList{"Motorcode", "AZQ", "Getriebecode", "EHU"};
    QTest::newRow("missing value")             << "Ausstattung" << QStringList{"Ausstattung", ""};
    QTest::newRow("empty entry")               << "a|1##b|2" << QStringList{"a", "1", "", "", "b", "2"};
    QTest::newRow("umlauts and euro")          << "Ausstattung|Sitzheizung für 50 €" << QStringList{"Ausstattung", "Sitzheizung für 50 €"};
    // clang-format on
}

void TestExportFunctions::parseCarProperties()
{
    QFETCH(QString, memo);
    QFETCH(QStringList, expected);

    QStringList actual;
    for (const CarProperty& p : ParseCarProperties(memo)) {
        actual << p.name << p.value;
    }
    QCOMPARE(actual, expected);
}

void TestExportFunctions::propertyId_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("damaged");

    // clang-format off
    QTest::newRow("number")           << "12|Farbe|rot"  << 12 << false;
    QTest::newRow("number in blanks") << " 7 |Motor|AZQ" << 7  << false;
    QTest::newRow("negative")         << "-3|x|y"        << -3 << false;
    // An empty or blank id yields -1 and is not counted as damaged.
    QTest::newRow("empty id is -1")   << "|Farbe|rot"    << -1 << false;
    QTest::newRow("blank id is -1")   << "   |Farbe|rot" << -1 << false;
    // Anything that is not a whole number is damaged.
    QTest::newRow("letters")          << "abc|Farbe|rot" << 0  << true;
    QTest::newRow("decimal")          << "1.5|Farbe|rot" << 0  << true;
    QTest::newRow("digits and text")  << "12a|Farbe|rot" << 0  << true;
    // clang-format on
}

void TestExportFunctions::propertyId()
{
    QFETCH(QString, memo);
    QFETCH(int, expected);
    QFETCH(bool, damaged);

    // A damaged id matches no property (-1) and is noted once for the report; its neighbours are unharmed.
    const QString withNeighbours = QStringLiteral("1|Länge|20 cm#") + memo + QStringLiteral("#2|Breite|5 cm");
    const QList<PartProperty> entries = ParsePartProperties(withNeighbours);
    QCOMPARE(entries.size(), 3);
    // Drains ids noted by earlier cases so this case's list starts empty.
    TakeDamagedPropertyIds();
    QCOMPARE(PropertyId(entries.at(0)), 1);
    QCOMPARE(PropertyId(entries.at(2)), 2);
    QCOMPARE(HasDamagedId(entries.at(1)), damaged);
    QCOMPARE(PropertyId(entries.at(1)), damaged ? -1 : expected);
    // The noted id is the trimmed first field, e.g. "abc" for "abc|Farbe|rot".
    QCOMPARE(TakeDamagedPropertyIds(),
             damaged ? QStringList{memo.section(QLatin1Char('|'), 0, 0).trimmed()} : QStringList());
    // Taking the list empties it.
    QVERIFY(TakeDamagedPropertyIds().isEmpty());
}

// ---- export functions ------------------------------------------------------

void TestExportFunctions::partTitle_data()
{
    QTest::addColumn<QVariant>("name");
    QTest::addColumn<QVariant>("group");
    QTest::addColumn<QString>("expected");

    const QVariant null;
    // clang-format off
    QTest::newRow("group in name")        << QVariant("Tür vorne links") << QVariant("Tür")        << "Tür vorne links";
    QTest::newRow("group not in name")    << QVariant("Tür vorne links") << QVariant("Karosserie") << "Tür vorne links (Karosserie)";
    // An empty or null group still adds empty brackets.
    QTest::newRow("empty group")          << QVariant("Tür vorne links") << QVariant("")           << "Tür vorne links ()";
    QTest::newRow("null group")           << QVariant("Tür vorne links") << null                   << "Tür vorne links ()";
    // The comparison is case-sensitive.
    QTest::newRow("case counts")          << QVariant("Tür vorne links") << QVariant("tür")        << "Tür vorne links (tür)";
    // A match inside a word counts too.
    QTest::newRow("group inside a word")  << QVariant("Bremssattel")     << QVariant("sattel")     << "Bremssattel";
    // A null name becomes empty, leaving a leading blank.
    QTest::newRow("null name")            << null                        << QVariant("Motor")      << " (Motor)";
    QTest::newRow("markup stays raw")     << QVariant("Grill <Chrom>")   << QVariant("A & B")      << "Grill <Chrom> (A & B)";
    // clang-format on
}

void TestExportFunctions::partTitle()
{
    QFETCH(QVariant, name);
    QFETCH(QVariant, group);
    QFETCH(QString, expected);

    const auto table = record({{QStringLiteral("ETEIL_BEZ"), name}, {QStringLiteral("UGRPTEXT"), group}});
    QCOMPARE(PartTitle(*table, QStringLiteral("ETEIL_BEZ"), QStringLiteral("UGRPTEXT")), expected);
}

void TestExportFunctions::findCategory_data()
{
    QTest::addColumn<QString>("partCode");
    QTest::addColumn<bool>("bySide");
    QTest::addColumn<QString>("side");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("category");

    // clang-format off
    QTest::newRow("code: first row of two sides") << "10010" << false << ""    << true  << "Türen links";
    QTest::newRow("code: first inserted wins")    << "30030" << false << ""    << true  << "Haube rechts";
    QTest::newRow("code: other code")             << "20020" << false << ""    << true  << "Motor & Getriebe";
    QTest::newRow("code: unknown")                << "99999" << false << ""    << false << "unchanged";
    // Codes must match whole: 1001 does not find 10010.
    QTest::newRow("code: no prefix match")        << "1001"  << false << ""    << false << "unchanged";
    QTest::newRow("code: empty")                  << ""      << false << ""    << false << "unchanged";
    QTest::newRow("side: left")                   << "10010" << true  << "L"   << true  << "Türen links";
    QTest::newRow("side: right")                  << "10010" << true  << "R"   << true  << "Türen rechts";
    QTest::newRow("side: second of code")         << "30030" << true  << "L"   << true  << "Haube links";
    // An empty side finds no 10010 row, whose sides are L and R, but matches the 20020 row whose
    // ES is null.
    QTest::newRow("side: record without side")    << "10010" << true  << ""    << false << "unchanged";
    QTest::newRow("side: null ES is empty side")  << "20020" << true  << ""    << true  << "Motor & Getriebe";
    // The side is compared exactly, without trimming and case-sensitively.
    QTest::newRow("side: untrimmed")              << "10010" << true  << "L "  << false << "unchanged";
    QTest::newRow("side: case counts")            << "10010" << true  << "l"   << false << "unchanged";
    QTest::newRow("side: unknown code")           << "99999" << true  << "L"   << false << "unchanged";
    // clang-format on
}

void TestExportFunctions::findCategory()
{
    QFETCH(QString, partCode);
    QFETCH(bool, bySide);
    QFETCH(QString, side);
    QFETCH(bool, found);
    QFETCH(QString, category);

    // Codes arrive out of order and the right side of 30030 before its left
    // side: "first" means the table's order, and equal codes keep the order
    // in which they came.
    const QList<QVariantList> rows = {
        {"30030", "Haube rechts", "R"},
        {"10010", "  Türen links  ", "L"},
        {"20020", "Motor & Getriebe"},
        {"10010", "Türen rechts", "R"},
        {"30030", "Haube links", "L"},
    };
    // Each case runs on a sorted and an unsorted table and must give the same answer.
    for (bool sorted : {true, false}) {
        const auto table = mapping(rows, sorted);
        QString result = QStringLiteral("unchanged");
        const bool ok =
            bySide ? FindCategoryBySide(*table, partCode, side, result) : FindCategory(*table, partCode, result);
        QVERIFY2(ok == found, sorted ? "kept ordered by PARTCODE" : "insertion order");
        QCOMPARE(result, category);
        if (found) {
            // The cursor rests on the row found.
            QCOMPARE(table->FieldByName(QStringLiteral("PARTCODE")).AsString(), partCode);
            // Compared trimmed because the stored text carries blanks around it.
            QCOMPARE(table->FieldByName(QStringLiteral("DESTCODE")).AsString().trimmed(), category);
        }
    }
}

void TestExportFunctions::findCategoryKeepsCursorWhenNotFound()
{
    const QList<QVariantList> rows = {
        {"10010", "Türen links", "L"}, {"10010", "Türen rechts", "R"}, {"20020", "Motor"}};
    for (bool sorted : {true, false}) {
        const auto table = mapping(rows, sorted);
        QString category = QStringLiteral("unchanged");
        // Record numbers start at 1; row 3 is the 20020 row.
        QVERIFY(table->SetRecNo(3));
        // A failed code search puts the cursor back where it was.
        QVERIFY(!FindCategory(*table, QStringLiteral("55555"), category));
        QCOMPARE(table->RecNo(), 3);
        // The side search walks past the rows of the code before it gives up.
        QVERIFY(table->SetRecNo(1));
        QVERIFY(!FindCategoryBySide(*table, QStringLiteral("10010"), QStringLiteral("X"), category));
        // Although the search walked past the 10010 rows, the cursor returns to row 1 and is not
        // left at the end.
        QCOMPARE(table->RecNo(), 1);
        QVERIFY(!table->Eof());
        QCOMPARE(category, QStringLiteral("unchanged"));

        QVERIFY(FindCategoryBySide(*table, QStringLiteral("10010"), QStringLiteral("R"), category));
        // A successful side search leaves the cursor on the matching row, the second.
        QCOMPARE(table->RecNo(), 2);
    }
}

void TestExportFunctions::findCategoryOnClosedTable()
{
    const auto table = mapping({{"10010", "Türen links", "L"}}, true);
    // A closed table finds nothing and leaves the category as it was.
    table->Close();
    QString category = QStringLiteral("unchanged");
    QVERIFY(!FindCategory(*table, QStringLiteral("10010"), category));
    QVERIFY(!FindCategoryBySide(*table, QStringLiteral("10010"), QStringLiteral("L"), category));
    QCOMPARE(category, QStringLiteral("unchanged"));
}

void TestExportFunctions::carDescription_data()
{
    QTest::addColumn<QVariantMap>("values");
    QTest::addColumn<bool>("longForm");
    QTest::addColumn<QString>("expected");

    // A full record; the memo's padded first entry shows trimming in the long form.
    const QVariantMap golf = {
        {"FABBEZ", "VW"},
        {"MODELLGRPBEZ", "Golf IV"},
        {"TYPBEZ", "1.6 16V"},
        {"AUFBAU", "Schrägheck"},
        {"MOTARTBEZ", "Benzin"},
        {"WERKSCODE", "1J1"},
        {"BAUZEIT", "09/97-06/03"},
        {"HUBRAUM", 1598},
        {"KW", 77},
        {"PS", 105},
        {"TUEREN", 5},
        {"PART_PROPERTIES", " 12 | Farbe | rot #7|Motor|AZQ#4|OE-Nummer|1J0 € 941"},
    };
    QVariantMap sparse = golf;
    // sparse drops WERKSCODE, the integers and the memo, so they read as null.
    for (const char* column : {"WERKSCODE", "HUBRAUM", "KW", "PS", "TUEREN", "PART_PROPERTIES"}) {
        sparse.remove(QLatin1String(column));
    }
    QVariantMap emptyCode = golf;
    emptyCode[QStringLiteral("WERKSCODE")] = QString();

    // clang-format off
    QTest::newRow("short")
        << golf << false << "VW Golf IV Benzin (1J1) 1598 ccm 77 KW 09/97-06/03";
    // Null integers print as 0, and a null WERKSCODE drops the bracketed part in the short form.
    QTest::newRow("short, null code and integers")
        << sparse << false << "VW Golf IV Benzin 0 ccm 0 KW 09/97-06/03";
    // An empty WERKSCODE also drops the brackets.
    QTest::newRow("short, empty code")
        << emptyCode << false << "VW Golf IV Benzin 1598 ccm 77 KW 09/97-06/03";
    // With every column null the text fields are empty, leaving the blanks and the zero integers.
    QTest::newRow("short, empty record")
        << QVariantMap() << false << "   0 ccm 0 KW ";
    // The long form writes labelled lines ending in <br>, then a blank line and one name-value
    // line for each memo entry.
    QTest::newRow("long")
        << golf << true
        << "Hersteller: VW<br>Baureihe: Golf IV (1J1)<br>Typausführung: 1.6 16V<br>"
           "Aufbau: Schrägheck 5 TÜREN<br>Motor: Benzin 105 PS / 77 KW / 1598 ccm<br>Bauzeit: 09/97-06/03<br><br>"
           "Farbe rot<br>Motor AZQ<br>OE-Nummer 1J0 € 941<br>";
    // In the long form the brackets stay even when WERKSCODE is null.
    QTest::newRow("long, null code and integers, no properties")
        << sparse << true
        << "Hersteller: VW<br>Baureihe: Golf IV ()<br>Typausführung: 1.6 16V<br>"
           "Aufbau: Schrägheck 0 TÜREN<br>Motor: Benzin 0 PS / 0 KW / 0 ccm<br>Bauzeit: 09/97-06/03<br><br>";
    // clang-format on
}

void TestExportFunctions::carDescription()
{
    QFETCH(QVariantMap, values);
    QFETCH(bool, longForm);
    QFETCH(QString, expected);

    const auto table = record(values);
    QString text = QStringLiteral("old text is replaced");
    // CarDescription replaces the old text and returns true in every case here.
    QVERIFY(CarDescription(text, *table, longForm));
    QCOMPARE(text, expected);
}

void TestExportFunctions::propertyLines_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QStringList>("filter");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("lineEnd");
    QTest::addColumn<QString>("expected");

    // Two id-12 entries, one id-7 entry, one entry without id and one id made of letters.
    const QString memo = QStringLiteral("12|Farbe|rot#12|Farbe|blau#7|Motor|AZQ#|Ohne Id|x#AB|Kürzel|Größe €");
    // clang-format off
    QTest::newRow("colon and br")            << memo << QStringList{"12"} << ":" << "<br>"
                                             << "Farbe : rot<br>Farbe : blau<br>";
    // Output follows memo order, not filter order.
    QTest::newRow("memo order, not filter")  << memo << QStringList{"7", "12"} << ":" << "<br>"
                                             << "Farbe : rot<br>Farbe : blau<br>Motor : AZQ<br>";
    // Filter items are trimmed; the separator and the line end come from the caller.
    QTest::newRow("filter items trimmed")    << memo << QStringList{" 7 "} << "=" << "\r\n"
                                             << "Motor = AZQ\r\n";
    // Ids are compared without regard to case.
    QTest::newRow("ids without case")        << memo << QStringList{"ab"} << ":" << "<br>"
                                             << "Kürzel : Größe €<br>";
    QTest::newRow("empty filter")            << memo << QStringList() << ":" << "<br>" << "";
    // Empty or blank filter items never match the entry with an empty id.
    QTest::newRow("empty item: no empty id") << memo << QStringList{"", "  "} << ":" << "<br>" << "";
    QTest::newRow("no match")                << memo << QStringList{"99"} << ":" << "<br>" << "";
    // Ids must match whole: 1 does not match 12.
    QTest::newRow("no prefix match")         << memo << QStringList{"1"} << ":" << "<br>" << "";
    QTest::newRow("empty memo")              << QString() << QStringList{"12"} << ":" << "<br>" << "";
    QTest::newRow("padded memo")             << " 12 | Farbe | rot " << QStringList{"12"} << ":" << "<br>"
                                             << "Farbe : rot<br>";
    // clang-format on
}

void TestExportFunctions::propertyLines()
{
    QFETCH(QString, memo);
    QFETCH(QStringList, filter);
    QFETCH(QString, separator);
    QFETCH(QString, lineEnd);
    QFETCH(QString, expected);

    const auto table = record({{QStringLiteral("PART_PROPERTIES"), memo}});
    QString text = QStringLiteral("old text is replaced");
    // PropertyLines overwrites the text rather than appending to it.
    PropertyLines(*table, separator, lineEnd, text, filter);
    QCOMPARE(text, expected);
}

void TestExportFunctions::propertyValue_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("all");

    // Two id-4 entries, the first with a padded value.
    const QString memo = QStringLiteral("7|Motor|AZQ#4|OE-Nummer| 111 #9|Hersteller|Hella#4|OE-Nummer|222");
    // clang-format off
    QTest::newRow("several values")      << memo << 4 << "111" << "111, 222";
    QTest::newRow("one value")           << memo << 7 << "AZQ" << "AZQ";
    QTest::newRow("no such id")          << memo << 5 << ""    << "";
    // Id 0 finds nothing unless an entry carries id 0.
    QTest::newRow("default id 0")        << memo << 0 << ""    << "";
    QTest::newRow("id 0 configured")     << "0|Null|n" << 0 << "n" << "n";
    QTest::newRow("empty memo")          << QString() << 4 << "" << "";
    // An empty id parses as -1 yet does not match a requested -1.
    QTest::newRow("empty id matches not") << "|Leer|x#4|OE|1" << -1 << "" << "";
    QTest::newRow("empty entries")       << "#4|OE|1##4|OE|2#" << 4 << "1" << "1, 2";
    // An empty value keeps its place in the joined list, giving a leading comma.
    QTest::newRow("empty values kept")   << "4|OE|#4|OE|2" << 4 << "" << ", 2";
    QTest::newRow("euro and umlauts")    << "5|Hersteller|Größe € AG" << 5 << "Größe € AG" << "Größe € AG";
    // clang-format on
}

void TestExportFunctions::propertyValue()
{
    QFETCH(QString, memo);
    QFETCH(int, id);
    QFETCH(QString, first);
    QFETCH(QString, all);

    // Reset before each call to show that both functions overwrite the value.
    QString value = QStringLiteral("old");
    PropertyValue(memo, id, value);
    QCOMPARE(value, first);
    value = QStringLiteral("old");
    PropertyValues(memo, id, value);
    QCOMPARE(value, all);
}

void TestExportFunctions::propertyValueWithBadId()
{
    // An entry with a damaged id is passed over; the walk goes on to the good ones.
    QString value;
    PropertyValue(QStringLiteral("x1|Bad|1#4|OE|111"), 4, value);
    QCOMPARE(value, QStringLiteral("111"));
    PropertyValues(QStringLiteral("4|OE|111#x1|Bad|1#4|OE|222"), 4, value);
    QCOMPARE(value, QStringLiteral("111, 222"));
    PropertyValue(QStringLiteral("x1|Bad|1"), -1, value);
    QVERIFY2(value.isEmpty(), "a damaged id does not match a configured -1 either");
}

void TestExportFunctions::readPropertyId()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("settings.ini"));
    QCOMPARE(ReadPropertyId(file, SettingsKey::MotorCode), 0); // no file yet

    TIniFile ini(file);
    // ReadPropertyId still finds this value, written under a lower-case settings section.
    ini.WriteString(QStringLiteral("settings"), SettingsKey::MotorCode.Name(), QStringLiteral("12"));
    ini.WriteString(QStringLiteral("Settings"), SettingsKey::OENr.Name(), QStringLiteral("abc"));
    ini.WriteString(QStringLiteral("Other"), SettingsKey::GetriebeCode.Name(), QStringLiteral("3"));

    QCOMPARE(ReadPropertyId(file, SettingsKey::MotorCode), 12);
    // A non-numeric value gives 0, as do a key in another section and a key never written.
    QCOMPARE(ReadPropertyId(file, SettingsKey::OENr), 0);
    QCOMPARE(ReadPropertyId(file, SettingsKey::GetriebeCode), 0);
    QCOMPARE(ReadPropertyId(file, SettingsKey::Ersatzteilhersteller), 0);
}

void TestExportFunctions::fieldHasValue_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("expected");

    // clang-format off
    QTest::newRow("text")            << "KBANR"     << QVariant("0600123") << true;
    // Blank text counts as a value; only empty or null text does not.
    QTest::newRow("blank text")      << "KBANR"     << QVariant(" ")       << true;
    QTest::newRow("empty text")      << "KBANR"     << QVariant("")        << false;
    QTest::newRow("null text")       << "KBANR"     << QVariant()          << false;
    // A zero integer is a value; a null one is not.
    QTest::newRow("zero integer")    << "KW"        << QVariant(0)         << true;
    QTest::newRow("null integer")    << "KW"        << QVariant()          << false;
    // Column names are matched without regard to case.
    QTest::newRow("other case name") << "kbanr"     << QVariant("0600123") << true;
    // An unknown column yields false rather than an error.
    QTest::newRow("no such column")  << "NO_COLUMN" << QVariant()          << false;
    // clang-format on
}

void TestExportFunctions::fieldHasValue()
{
    QFETCH(QString, column);
    QFETCH(QVariant, value);
    QFETCH(bool, expected);

    QVariantMap values;
    if (column != QLatin1String("NO_COLUMN")) {
        // Stored under the upper-case name while the lookup uses the case given.
        values.insert(column.toUpper(), value);
    }
    const auto table = record(values);
    QCOMPARE(FieldHasValue(*table, column), expected);
}

void TestExportFunctions::csvQuote_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // clang-format off
    QTest::newRow("empty")            << ""                     << "\"\"";
    QTest::newRow("plain")            << "Tür vorne 120 €"      << "\"Tür vorne 120 €\"";
    QTest::newRow("quotes doubled")   << "Lenkrad \"Leder\""    << "\"Lenkrad \"\"Leder\"\"\"";
    QTest::newRow("lone quote")       << "\""                   << "\"\"\"\"";
    // CR LF becomes two blanks, and a lone CR or LF one blank.
    QTest::newRow("CR LF two blanks") << "Kratzer\r\nDelle"     << "\"Kratzer  Delle\"";
    QTest::newRow("LF and CR alone")  << "a\nb\rc"              << "\"a b c\"";
    // Tabs and semicolons are kept inside the quoted cell.
    QTest::newRow("tab and ; kept")   << "a\tb;c"               << "\"a\tb;c\"";
    // clang-format on
}

void TestExportFunctions::csvQuote()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);

    QString out = QStringLiteral("old");
    CsvQuote(text, out);
    QCOMPARE(out, expected);
    // The caller may quote a text in place.
    QString inPlace = text;
    // Passing one string as both input and output must give the same result.
    CsvQuote(inPlace, inPlace);
    QCOMPARE(inPlace, expected);
}

QTEST_GUILESS_MAIN(TestExportFunctions)
#include "tst_export_functions.moc"
