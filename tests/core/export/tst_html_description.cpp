/*
 * Tests the HTML description export: entity encoding of Latin-1 text, small formatting helpers,
 * HTML tables built from one export-list record's columns and property memos, placeholder names
 * derived from criterion names, and template files read from a folder and filled in. Most checks
 * are data-driven: each slot ending in _data adds rows, and the slot of the same name fetches each
 * row and compares one function's result. record() builds the single-row in-memory table that the
 * table and template tests pass in, while row() and TableStart rebuild the expected markup. The
 * template tests write files into temporary folders and check the file found, the decoded text and
 * how each failure is reported.
 */
#include "app/app_error.h"
#include "app/win1252.h"
#include "export/html_description.h"
#include "search/export_table_columns.h"
#include "table/mem_table.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// QTest runs each private slot as a test function, and a slot named X_data supplies the rows that
// slot X reads through QFETCH.
class TestHtmlDescription : public QObject
{
    Q_OBJECT

private slots:
    void htmlEncode_data();
    void htmlEncode();
    void htmlEncodeTable();
    void formatKbaNumber_data();
    void formatKbaNumber();
    void addTableRow();
    void titleDecorations_data();
    void titleDecorations();

    void partPropertyTable_data();
    void partPropertyTable();
    void carDataTable_data();
    void carDataTable();
    void carDataTableHeading();

    void placeholderName_data();
    void placeholderName();
    void loadPlaceholderTable();

    void fillTemplate_data();
    void fillTemplate();
    void templateFile();
    void templateMissing();
    void templateUnreadable();
    void installedTemplate();

private:
    // One export-list record with the given column values; other columns stay null.
    static std::unique_ptr<TMemTable> record(const QVariantMap& values);
    static void writeFile(const QString& fileName, const QByteArray& bytes);
};

// Defines the full export-list column set, appends one record, sets only the given keys by column
// name and posts it, so every column not named stays null. Each key must be one of the export-list
// column names.
std::unique_ptr<TMemTable> TestHtmlDescription::record(const QVariantMap& values)
{
    auto table = std::make_unique<TMemTable>();
    DefineExportTable(*table);
    table->Open();
    table->Append();
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        table->FieldByName(it.key()).SetValue(it.value());
    }
    table->Post();
    // Positions the cursor on the only record, so the functions under test read it without moving
    // the cursor themselves.
    table->First();
    return table;
}

// QVERIFY2 and QCOMPARE only return from this helper when they fail: the test is marked failed,
// but the caller carries on after the call.
void TestHtmlDescription::writeFile(const QString& fileName, const QByteArray& bytes)
{
    QFile file(fileName);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(file.errorString()));
    QCOMPARE(file.write(bytes), bytes.size());
}

namespace {

// Builds one expected row with a 30 percent label cell. Label and value are pasted in as given, so
// callers pass text that is already encoded.
QString row(const QString& label, const QString& value)
{
    return QStringLiteral("<tr><td width=\"30%\">") + label + QStringLiteral("</td><td>") + value
           + QStringLiteral("</td></tr>");
}

// Opening tag that every expected table begins with.
const QString TableStart = QStringLiteral("<table width=\"80%\">");

} // namespace

// The rows pin down which characters change: ampersand, angle brackets, the double quote and a
// chosen set of Latin-1 letters and signs become named references. The apostrophe, line breaks,
// the euro sign, characters outside Latin-1 and several Latin-1 signs pass through unchanged.
void TestHtmlDescription::htmlEncode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // clang-format off
    QTest::newRow("door and gate")      << u"Tür & Tor <2>"_qs          << u"T&uuml;r &amp; Tor &lt;2&gt;"_qs;
    QTest::newRow("apostrophe stays")   << u"Peter's Teil"_qs           << u"Peter's Teil"_qs;
    QTest::newRow("double quote")       << u"17\" Felge"_qs             << u"17&quot; Felge"_qs;
    QTest::newRow("accents")            << u"a^b~c`d´e"_qs              << u"a&circ;b&tilde;c&grave;d&acute;e"_qs;
    QTest::newRow("signs")              << u"£§°²³µ·¼½¿"_qs            << u"&pound;&sect;&deg;&sup2;&sup3;&micro;&middot;&frac14;&frac12;&iquest;"_qs;
    QTest::newRow("German letters")     << u"ÄÖÜäöüß"_qs               << u"&Auml;&Ouml;&Uuml;&auml;&ouml;&uuml;&szlig;"_qs;
    QTest::newRow("other letters")      << u"ÀÏÑÙÝàïñ÷ùýÿ"_qs          << u"&Agrave;&Iuml;&Ntilde;&Ugrave;&Yacute;&agrave;&iuml;&ntilde;&divide;&ugrave;&yacute;&yuml;"_qs;
    // These are Latin-1 characters too, so the replaced set is a chosen list and not every
    // character above 127.
    QTest::newRow("not encoded")        << u"©®«»±×ØÞðøþÐ¡¾"_qs        << u"©®«»±×ØÞðøþÐ¡¾"_qs;
    QTest::newRow("euro stays")         << u"12,50 €"_qs                << u"12,50 €"_qs;
    QTest::newRow("line breaks stay")   << u"rot\r\nblau\nx"_qs         << u"rot\r\nblau\nx"_qs;
    // Only the closing bracket is replaced, which is enough to keep the sequence that ends a CDATA
    // section out of the result.
    QTest::newRow("CDATA end")          << u"a]]>b"_qs                  << u"a]]&gt;b"_qs;
    QTest::newRow("markup")             << u"<b>fett</b>"_qs            << u"&lt;b&gt;fett&lt;/b&gt;"_qs;
    QTest::newRow("outside Latin-1")    << u"Ω–x"_qs                    << u"Ω–x"_qs;
    // An empty input gives an empty result.
    QTest::newRow("empty")              << QString()                     << QString();
    // clang-format on
}

void TestHtmlDescription::htmlEncode()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(HtmlEncode(text), expected);
}

// Feeds each of the 256 code points from 0 to 255 on its own, including control characters, and
// counts the ones that change. Each changed one must become exactly one named reference of letters
// and digits between & and ;, and the total must be 75, so adding or removing an entry in the
// replacement set fails this test.
void TestHtmlDescription::htmlEncodeTable()
{
    // Exactly 75 Latin-1 characters are replaced, each by one named reference.
    const QRegularExpression reference(QStringLiteral("^&[A-Za-z0-9]+;$"));
    int encoded = 0;
    for (int code = 0; code < 256; ++code) {
        const QString c(QChar(static_cast<char16_t>(code)));
        const QString out = HtmlEncode(c);
        if (out != c) {
            ++encoded;
            QVERIFY2(reference.match(out).hasMatch(), qPrintable(QStringLiteral("%1 → %2").arg(code).arg(out)));
        }
    }
    QCOMPARE(encoded, 75);
}

// The expected form is the first four characters, one space, then the next three characters. For
// example, "060343599" gives "0603" + " " + "435", and anything past seven characters is dropped.
// Input shorter than four characters still gets the space ("12" gives "12 "), and only empty input
// gives no space.
void TestHtmlDescription::formatKbaNumber_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("expected");
    // clang-format off
    QTest::newRow("empty")         << QString()          << QString();
    QTest::newRow("seven")         << u"0603435"_qs      << u"0603 435"_qs;
    QTest::newRow("four")          << u"0603"_qs         << u"0603 "_qs;
    QTest::newRow("short")         << u"12"_qs           << u"12 "_qs;
    QTest::newRow("longer cut")    << u"060343599"_qs    << u"0603 435"_qs;
    // clang-format on
}

void TestHtmlDescription::formatKbaNumber()
{
    QFETCH(QString, number);
    QFETCH(QString, expected);
    QCOMPARE(FormatKbaNumber(number), expected);
}

// AddTableRow appends to the string it is given and encodes both label and value. Its last
// argument becomes the label cell's width in percent. Empty label and value still add a complete
// row.
void TestHtmlDescription::addTableRow()
{
    QString html = QStringLiteral("<table>");
    AddTableRow(html, u"Größe"_qs, u"<5 & >3"_qs, 30);
    QCOMPARE(html, u"<table><tr><td width=\"30%\">Gr&ouml;&szlig;e</td><td>&lt;5 &amp; &gt;3</td></tr>"_qs);
    AddTableRow(html, QString(), QString(), 45);
    QVERIFY(html.endsWith(u"<tr><td width=\"45%\"></td><td></td></tr>"_qs));
}

// Only the vehicle-registration, colour and type-number columns get a title prefix, matched
// without regard to case ("farbe" gives "Farbe "). Only the mileage column gets the " Km" suffix.
// Any other name and the empty name get neither.
void TestHtmlDescription::titleDecorations_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("suffix");
    // clang-format off
    QTest::newRow("EZL")            << u"EZL"_qs          << u"Ezl "_qs   << QString();
    QTest::newRow("Farbe any case") << u"farbe"_qs        << u"Farbe "_qs << QString();
    QTest::newRow("KBANR")          << u"KbaNr"_qs        << u"KbaNr "_qs << QString();
    QTest::newRow("mileage")        << u"Laufleistung"_qs << QString()    << u" Km"_qs;
    QTest::newRow("other")          << u"ETEIL_BEZ"_qs    << QString()    << QString();
    QTest::newRow("empty")          << QString()          << QString()    << QString();
    // clang-format on
}

void TestHtmlDescription::titleDecorations()
{
    QFETCH(QString, column);
    QFETCH(QString, prefix);
    QFETCH(QString, suffix);
    QCOMPARE(TitlePrefix(column), prefix);
    QCOMPARE(TitleSuffix(column), suffix);
}

// The memo holds entries separated by '#', each written as id|label|value. Only entries whose id
// appears in the filter are shown, and a following entry with the same label gets an empty label
// cell. Ids on both sides are trimmed and compared without regard to case, and an entry with an
// empty id matches no filter entry, not even an empty or blank one.
void TestHtmlDescription::partPropertyTable_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QStringList>("filter");
    QTest::addColumn<QString>("expected");
    const QString end = QStringLiteral("</table>");
    // clang-format off
    QTest::newRow("two values share a label")
        << u"12|Farbe|rot#12|Farbe|blau"_qs << QStringList{u"12"_qs}
        << TableStart + row(u"Farbe"_qs, u"rot"_qs) + row({}, u"blau"_qs) + end;
    QTest::newRow("three values, then another property")
        << u"12|Farbe|rot#12|Farbe|blau#12|Farbe|grün#3|Zustand|gut"_qs << QStringList{u"12"_qs, u"3"_qs}
        << TableStart + row(u"Farbe"_qs, u"rot"_qs) + row({}, u"blau"_qs) + row({}, u"gr&uuml;n"_qs)
           + row(u"Zustand"_qs, u"gut"_qs) + end;
    QTest::newRow("filtered out")
        << u"12|Farbe|rot#3|Zustand|gut"_qs << QStringList{u"3"_qs}
        << TableStart + row(u"Zustand"_qs, u"gut"_qs) + end;
    QTest::newRow("none in filter")
        << u"12|Farbe|rot"_qs << QStringList{u"4"_qs}
        << TableStart + end;
    QTest::newRow("empty filter")
        << u"12|Farbe|rot"_qs << QStringList()
        << TableStart + end;
    QTest::newRow("ids trimmed, any case")
        << u" ab |Code| X1 "_qs << QStringList{u" AB"_qs}
        << TableStart + row(u"Code"_qs, u"X1"_qs) + end;
    QTest::newRow("entry without id never matches")
        << u"|Farbe|rot"_qs << QStringList{u""_qs, u" "_qs}
        << TableStart + end;
    // A null memo gives an empty string, not an empty table, while a memo whose entries are all
    // filtered out still gives the table's start and end tags.
    QTest::newRow("no entries")
        << QString() << QStringList{u"12"_qs}
        << QString();
    // Angle brackets, the ampersand and double quotes in a value are encoded, and the euro sign
    // passes through.
    QTest::newRow("awkward value encoded")
        << u"4|OE-Nr.|<1K0> & \"2\" 5€"_qs << QStringList{u"4"_qs}
        << TableStart + row(u"OE-Nr."_qs, u"&lt;1K0&gt; &amp; &quot;2&quot; 5€"_qs) + end;
    // clang-format on
}

// The memo goes into the PART_PROPERTIES column of an otherwise null record.
void TestHtmlDescription::partPropertyTable()
{
    QFETCH(QString, memo);
    QFETCH(QStringList, filter);
    QFETCH(QString, expected);
    const auto table = record({{u"PART_PROPERTIES"_qs, memo}});
    QCOMPARE(PartPropertyTable(*table, filter), expected);
}

// Each row gives column values and the expected rows that follow the fixed vehicle rows.
// Registration date and mileage appear only when KFZ_ID is set, and the colour appears only when
// it is not blank. The vehicle property memo, written as label|value entries separated by '#',
// shows up even without KFZ_ID. It has trimmed values, and a repeated label is left empty after
// its first use.
void TestHtmlDescription::carDataTable_data()
{
    QTest::addColumn<QVariantMap>("values");
    QTest::addColumn<QString>("vehicleRows");

    // The registration date is UTC midnight, and the expected text is "15.03.2001", that is
    // day.month.year with leading zeros.
    const QVariantMap base{
        {u"FABBEZ"_qs, u"VW"_qs},
        {u"TYPBEZ"_qs, u"Golf IV 1.6"_qs},
        {u"MOTARTBEZ"_qs, u"Benzin"_qs},
        {u"AUFBAU"_qs, u"SCHRÄGHECK 5-TÜRIG"_qs},
        {u"TUEREN"_qs, 5},
        {u"KW"_qs, 74},
        {u"PS"_qs, 101},
        {u"HUBRAUM"_qs, 1598},
        {u"BAUZEIT"_qs, u"08/1997-06/2004"_qs},
        {u"KBANR"_qs, u"0603435"_qs},
        {u"EZL"_qs, QDateTime(QDate(2001, 3, 15), QTime(0, 0), Qt::UTC)},
        {u"LAUFLEISTUNG"_qs, u"154000"_qs},
    };
    QVariantMap withVehicle = base;
    withVehicle.insert(u"KFZ_ID"_qs, 4711);
    withVehicle.insert(u"FARBE"_qs, u"Silber"_qs);
    QVariantMap blankColour = withVehicle;
    blankColour.insert(u"FARBE"_qs, u"   "_qs);
    QVariantMap noKba = base;
    noKba.insert(u"KBANR"_qs, QString());
    QVariantMap properties = base;
    properties.insert(u"CAR_PROPERTIES"_qs, u"Ausstattung|Klima#Ausstattung|ABS#Getriebe| 5-Gang "_qs);
    // Markup characters and a CDATA end sequence in the maker and series names check encoding in
    // the fixed rows.
    QVariantMap awkward = base;
    awkward.insert(u"FABBEZ"_qs, u"<Mercedes & Co>"_qs);
    awkward.insert(u"TYPBEZ"_qs, u"C 200 \"T\"]]>"_qs);

    // The two rows that every row with KFZ_ID expects.
    const QString vehicleRows = row(u"Erstzulassung"_qs, u"15.03.2001"_qs) + row(u"Laufleistung"_qs, u"154000"_qs);
    // clang-format off
    QTest::newRow("without vehicle id")  << base        << QString();
    QTest::newRow("with vehicle")        << withVehicle << vehicleRows + row(u"Farbe"_qs, u"Silber"_qs);
    QTest::newRow("blank colour")        << blankColour << vehicleRows;
    QTest::newRow("empty KBA number")    << noKba       << QString();
    QTest::newRow("vehicle properties")  << properties  << row(u"Ausstattung"_qs, u"Klima"_qs) + row({}, u"ABS"_qs)
                                                           + row(u"Getriebe"_qs, u"5-Gang"_qs);
    QTest::newRow("awkward values")      << awkward     << QString();
    // clang-format on
}

// Rebuilds the fixed rows for every data row. The body-style value "SCHRÄGHECK 5-TÜRIG" is
// expected as "Schr&auml;gheck 5-T&Uuml;RIG": the first word gets an initial capital and lower
// case, and the rest stays as given but encoded.
void TestHtmlDescription::carDataTable()
{
    QFETCH(QVariantMap, values);
    QFETCH(QString, vehicleRows);
    const auto table = record(values);
    // The type number is expected in the four-space-three form ("0603435" gives "0603 435"), and
    // an empty number gives an empty value cell rather than no row.
    const QString kba = values.value(u"KBANR"_qs).toString().isEmpty() ? QString() : u"0603 435"_qs;
    const QString expected = TableStart + row(u"Hersteller"_qs, HtmlEncode(values.value(u"FABBEZ"_qs).toString()))
                             + row(u"Baureihe"_qs, HtmlEncode(values.value(u"TYPBEZ"_qs).toString()))
                             + row(u"Kraftstoff"_qs, u"Benzin"_qs)
                             + row(u"Aufbau"_qs, u"Schr&auml;gheck 5-T&Uuml;RIG"_qs) + row(u"T&uuml;ren"_qs, u"5"_qs)
                             + row(u"Leistung (KW/PS)"_qs, u"74/101"_qs) + row(u"Hubraum in ccm"_qs, u"1598"_qs)
                             + row(u"Bauzeitraum"_qs, u"08/1997-06/2004"_qs) + row(u"Typschl&uuml;ssel-Nr."_qs, kba)
                             + vehicleRows + u"</table>"_qs;
    // An empty heading adds no heading row, and the filter {"1"} is passed for every data row.
    QCOMPARE(CarDataTable(*table, QString(), {u"1"_qs}), expected);
    // With an empty filter as well, the CDATA end sequence must never reach the output, whatever
    // the row's values.
    QVERIFY(!CarDataTable(*table, QString(), {}).contains(u"]]>"_qs));
}

// A non-empty heading becomes an encoded header-cell row placed right after the table tag. A
// record with all columns null still gets every fixed row with empty values, but no vehicle rows
// because KFZ_ID is null.
void TestHtmlDescription::carDataTableHeading()
{
    const auto table = record({});
    const QString html = CarDataTable(*table, u"Fahrzeugdaten & Maße"_qs, {});
    QVERIFY2(html.startsWith(TableStart + u"<tr><th align=\"left\">Fahrzeugdaten &amp; Ma&szlig;e</th></tr>"_qs
                             + row(u"Hersteller"_qs, QString())),
             qPrintable(html));
    // Null numbers read as empty text, so the power row holds the slash only.
    QVERIFY(html.contains(row(u"Leistung (KW/PS)"_qs, u"/"_qs)));
    QVERIFY(!html.contains(u"Erstzulassung"_qs));
}

// The placeholder is '$' plus the criterion with German umlauts and ß spelled out (Ö gives OE, ß
// gives ss), and with spaces and punctuation removed. "changed" tells whether the result differs
// from '$' plus the unaltered criterion. Case is kept, and the empty criterion gives just "$" and
// counts as unchanged.
void TestHtmlDescription::placeholderName_data()
{
    QTest::addColumn<QString>("criterion");
    QTest::addColumn<QString>("placeholder");
    QTest::addColumn<bool>("changed");
    // clang-format off
    QTest::newRow("plain")              << u"Farbe"_qs                   << u"$Farbe"_qs              << false;
    QTest::newRow("lower case")         << u"farbe"_qs                   << u"$farbe"_qs              << false;
    QTest::newRow("umlaut and bracket") << u"Länge (mm)"_qs              << u"$Laengemm"_qs           << true;
    QTest::newRow("sharp s, brackets")  << u"Farbe (außen)"_qs           << u"$Farbeaussen"_qs        << true;
    QTest::newRow("capital umlauts")    << u"ÖL-ÜBERDRUCK Ä"_qs          << u"$OELUEBERDRUCKAE"_qs    << true;
    QTest::newRow("hyphen")             << u"OE-Nummer"_qs               << u"$OENummer"_qs           << true;
    // Every one of these characters is dropped, the '$' among them, so the name part never holds a
    // second dollar sign.
    QTest::newRow("all punctuation")    << u"a'\"`@-\\/$%&§()[]{}!<>|;.?´:#~€^°*b"_qs << u"$ab"_qs << true;
    // Underscore, digits, plus, equals sign, comma and é are kept: only umlauts and ß are spelled
    // out.
    QTest::newRow("kept characters")    << u"Maß_1+2=3,é"_qs             << u"$Mass_1+2=3,é"_qs       << true;
    QTest::newRow("column name")        << u"ETEIL_BEZ"_qs               << u"$ETEIL_BEZ"_qs          << false;
    QTest::newRow("empty")              << QString()                     << u"$"_qs                   << false;
    // clang-format on
}

void TestHtmlDescription::placeholderName()
{
    QFETCH(QString, criterion);
    QFETCH(QString, placeholder);
    QFETCH(bool, changed);
    QCOMPARE(PlaceholderName(criterion), placeholder);
    QCOMPARE(PlaceholderChanged(criterion), changed);
}

// LoadPlaceholderTable replaces the target's field definitions with KRIT_ID, KRIT_BEZ, VAR_NAME
// and CHANGED, and adds one record per criterion in source order. CHANGED holds 1 or 0.
void TestHtmlDescription::loadPlaceholderTable()
{
    TMemTable criteria;
    criteria.AddField(u"KRIT_ID"_qs, FieldType::Integer);
    criteria.AddField(u"KRIT_BEZ"_qs, FieldType::String, 50);
    criteria.Open();
    // Fills KRIT_BEZ's full 50 characters. Spelling out each ß doubles it, so VAR_NAME must hold
    // 101 characters ('$' plus 100) or the comparison below fails.
    const QString longName = QString(u"ß"_qs).repeated(50);
    criteria.AppendRecord({6, u"Farbe"_qs});
    criteria.AppendRecord({11, u"Größe (außen)"_qs});
    criteria.AppendRecord({30, longName});

    TMemTable table;
    // This column must not survive the load.
    table.AddField(u"OLD"_qs, FieldType::String, 5); // replaced by the list's own columns
    LoadPlaceholderTable(table, criteria);
    QCOMPARE(table.FieldCount(), 4);
    QCOMPARE(table.RecordCount(), 3);
    QVERIFY(table.FindField(u"OLD"_qs) == nullptr);

    const QList<QVariantList> expected = {{6, u"Farbe"_qs, u"$Farbe"_qs, 0},
                                          {11, u"Größe (außen)"_qs, u"$Groesseaussen"_qs, 1},
                                          {30, longName, u"$"_qs + QString(u"ss"_qs).repeated(50), 1}};
    table.First();
    for (const QVariantList& values : expected) {
        QVERIFY(!table.Eof());
        QCOMPARE(table.FieldByName(u"KRIT_ID"_qs).AsInteger(), values[0].toInt());
        QCOMPARE(table.FieldByName(u"KRIT_BEZ"_qs).AsString(), values[1].toString());
        QCOMPARE(table.FieldByName(u"VAR_NAME"_qs).AsString(), values[2].toString());
        QCOMPARE(table.FieldByName(u"CHANGED"_qs).AsInteger(), values[3].toInt());
        table.Next();
    }
}

// Placeholders come from the record's columns, from each label in its property memo and from the
// criteria given. A criterion the part has no entry for gives an empty value. An unknown name
// stays as written. The longest known name at a '$' wins. Punctuation ends a name, and names are
// case-sensitive. Several values of one label are joined by ", ". Substituted text is encoded once
// and not scanned again, so "&amp;" in a value becomes "&amp;amp;". Memo columns themselves are
// not placeholders.
void TestHtmlDescription::fillTemplate_data()
{
    QTest::addColumn<QString>("templateText");
    QTest::addColumn<QString>("expected");
    // Record: see fillTemplate. Criteria known from the database: Farbe, Zustand, Länge (mm).
    // clang-format off
    QTest::newRow("column")                 << u"<h1>$ETEIL_BEZ</h1>"_qs        << u"<h1>T&uuml;r vorn &amp; links</h1>"_qs;
    QTest::newRow("integer column")         << u"Nr. $LAGER_NR."_qs             << u"Nr. 1234."_qs;
    QTest::newRow("null column is empty")   << u"[$WERKSCODE]"_qs               << u"[]"_qs;
    QTest::newRow("property")               << u"Zustand: $Zustand"_qs          << u"Zustand: sehr gut &lt;A&gt;"_qs;
    QTest::newRow("several values")         << u"$Farbe"_qs                     << u"rot, blau"_qs;
    QTest::newRow("property with umlauts")  << u"$Groesseaussen cm"_qs          << u"12&quot; &amp; 5 cm"_qs;
    QTest::newRow("criterion the part lacks") << u"($Laengemm)"_qs              << u"()"_qs;
    QTest::newRow("unknown stays")          << u"$Gewicht kg"_qs                << u"$Gewicht kg"_qs;
    QTest::newRow("no prefix match")        << u"$Farbeinnen"_qs                << u"$Farbeinnen"_qs;
    QTest::newRow("longest name wins")      << u"$Farbeaussen!"_qs              << u"gr&uuml;n!"_qs;
    QTest::newRow("punctuation ends name")  << u"$Farbe,$Zustand."_qs           << u"rot, blau,sehr gut &lt;A&gt;."_qs;
    QTest::newRow("names are case-sensitive") << u"$farbe $FARBE"_qs            << u"$farbe Silber"_qs;
    QTest::newRow("lone dollar")            << u"12 $ und $"_qs                 << u"12 $ und $"_qs;
    QTest::newRow("values not rescanned")   << u"$Bemerkung"_qs                 << u"$Farbe ]]&gt; &amp;amp; 5€\r\nneu"_qs;
    QTest::newRow("memo columns not offered") << u"$PART_PROPERTIES"_qs         << u"$PART_PROPERTIES"_qs;
    QTest::newRow("empty template")         << QString()                        << QString();
    // clang-format on
}

// Two string literals are joined into one memo. Labels such as "Größe (außen)" and "Bemerkung" are
// not in the criteria list, yet their placeholders are still filled from the memo.
void TestHtmlDescription::fillTemplate()
{
    QFETCH(QString, templateText);
    QFETCH(QString, expected);
    const auto table = record({
        {u"LAGER_NR"_qs, 1234},
        {u"ETEIL_BEZ"_qs, u"Tür vorn & links"_qs},
        {u"FARBE"_qs, u"Silber"_qs},
        {u"PART_PROPERTIES"_qs,
         u"6|Farbe|rot#7|Zustand|sehr gut <A>#6|Farbe|blau#11|Größe (außen)|12\" & 5#"
         "16|Farbe außen|grün#17|Bemerkung|$Farbe ]]> &amp; 5€\r\nneu"_qs},
    });
    // PlaceholderValues collects names and values, and FillHtmlTemplate only substitutes them, so
    // the two can be tested apart.
    const QHash<QString, QString> values = PlaceholderValues(*table, {u"Farbe"_qs, u"Zustand"_qs, u"Länge (mm)"_qs});
    QCOMPARE(FillHtmlTemplate(templateText, values), expected);
}

// HtmlTemplateFile must return the path of the upper-case file name as it exists, and
// LoadHtmlTemplate must decode Windows-1252 back to the same text, euro sign and CR LF included.
// HtmlDescription replaces its output argument rather than appending to it. It fills $Groesse from
// the memo label "Größe" and encodes the column value.
void TestHtmlDescription::templateFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path() + u"/Motoso/"_qs;
    QVERIFY(QDir().mkpath(folder));
    // Windows-1252 bytes, named the Windows way.
    writeFile(folder + u"VORLAGE.HTML"_qs, encodeWin1252(u"<p>Größe: $Groesse €</p>\r\n<p>$ETEIL_BEZ</p>\r\n"_qs));
    QCOMPARE(HtmlTemplateFile(folder), folder + u"VORLAGE.HTML"_qs);

    QString text;
    QVERIFY(LoadHtmlTemplate(folder, text));
    QCOMPARE(text, u"<p>Größe: $Groesse €</p>\r\n<p>$ETEIL_BEZ</p>\r\n"_qs);

    const auto table = record({{u"ETEIL_BEZ"_qs, u"Spiegel <links>"_qs}, {u"PART_PROPERTIES"_qs, u"11|Größe|XL"_qs}});
    QString html = u"old"_qs;
    QVERIFY(HtmlDescription(folder, *table, {}, html));
    QCOMPARE(html, u"<p>Größe: XL €</p>\r\n<p>Spiegel &lt;links&gt;</p>\r\n"_qs);
}

// In each of the three cases no file name is found, both loaders return false, and the output
// string is cleared rather than left as it was.
void TestHtmlDescription::templateMissing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto table = record({{u"ETEIL_BEZ"_qs, u"Spiegel"_qs}});

    // No file, a folder that does not exist, and a folder carrying the template's name.
    QDir(dir.path()).mkpath(u"WithFolder/vorlage.html"_qs);
    const QStringList folders = {dir.path(), dir.path() + u"/Fehlt"_qs, dir.path() + u"/WithFolder"_qs};
    for (const QString& folder : folders) {
        QCOMPARE(HtmlTemplateFile(folder), QString());
        QString text = u"old"_qs;
        QVERIFY(!LoadHtmlTemplate(folder, text));
        QCOMPARE(text, QString());
        QString html = u"old"_qs;
        QVERIFY(!HtmlDescription(folder, *table, {}, html));
        QCOMPARE(html, QString());
    }
}

// An existing file that cannot be read must make LoadHtmlTemplate throw an AppError naming the
// file, unlike a missing file, which only returns false.
void TestHtmlDescription::templateUnreadable()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fileName = dir.path() + u"/vorlage.html"_qs;
    writeFile(fileName, "<p>$ETEIL_BEZ</p>");
    // Leaves only the owner's write right, so opening the file for reading should fail. The probe
    // below skips the test where the process can still read it.
    QVERIFY(QFile::setPermissions(fileName, QFileDevice::WriteOwner));
    QFile probe(fileName);
    if (probe.open(QIODevice::ReadOnly)) {
        QSKIP("Running with rights that read every file");
    }
    QString text;
    try {
        LoadHtmlTemplate(dir.path(), text);
        QFAIL("an unreadable template must be reported");
    } catch (const AppError& e) {
        QVERIFY2(e.message().contains(fileName), qPrintable(e.message()));
    }
}

// Checks the template shipped in the source tree against the same rules the loader expects. Every
// placeholder it uses must be resolved by the record's columns, its memo labels or the six
// criteria, since no '$' may remain in the result.
void TestHtmlDescription::installedTemplate()
{
    // The source tree's installed files, four levels above this test's data folder.
    const QString folder = QDir::cleanPath(QStringLiteral(PORTELO_TEST_DATA "/../../../../data/Sys/Motoso"));
    const QString fileName = HtmlTemplateFile(folder);
    QVERIFY2(!fileName.isEmpty(), qPrintable(folder));
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Windows-1252 with CR LF after every line.
    QVERIFY(bytes.endsWith("\r\n"));
    // Every line feed must be part of a CR LF pair.
    QCOMPARE(bytes.count("\n"), bytes.count("\r\n"));
    // The word's umlaut must be a single Windows-1252 byte, where UTF-8 would need two.
    QVERIFY(bytes.contains("gepr\xFC"
                           "ft"));

    const auto table = record({
        {u"LAGER_NR"_qs, 77},
        {u"ETEIL_BEZ"_qs, u"Außenspiegel links"_qs},
        {u"FABBEZ"_qs, u"VW"_qs},
        {u"PART_PROPERTIES"_qs, u"7|Zustand|gut#4|OE-Nummer|1J1857507"_qs},
    });
    const QStringList criteria = {
        u"Motorcode"_qs, u"OE-Nummer"_qs, u"Ersatzteilhersteller"_qs, u"Farbe"_qs, u"Zustand"_qs, u"Einbauposition"_qs};
    QString html;
    QVERIFY(HtmlDescription(folder, *table, criteria, html));
    QVERIFY2(!html.contains(u'$'), qPrintable(html));
    // The part name is expected encoded inside a second-level heading.
    QVERIFY(html.contains(u"<h2>Au&szlig;enspiegel links</h2>"_qs));
    QVERIFY(html.contains(u"<td>1J1857507</td>"_qs));
    QVERIFY(html.contains(u"Lagernummer: 77"_qs));
}

// Supplies main() without a GUI application. The moc include provides the meta-object code for a
// Q_OBJECT class declared in this source file.
QTEST_GUILESS_MAIN(TestHtmlDescription)
#include "tst_html_description.moc"
