/*
 * Exercises the CSV export writer end to end, always through a Run. Each test builds a Run with a
 * one-record in-memory export table and writes a fields.dat naming the output columns. It then
 * configures a TthCSV through Run::writer, runs it with Run::execute and compares the Windows-1252
 * bytes left in the output file. Run::execute installs two callbacks: a row callback that fills
 * each row through WriteCsvRow with Run's fake lookups, and a progress callback that records
 * percentages and can cancel. The tests cover header and quoting rules, price and shipping
 * options, column mappings, images, buffered versus direct writing, cancellation, settings files
 * and failures.
 */
#include "app/app_error.h"
#include "app/win1252.h"
#include "export/article_writers.h"
#include "export/csv_writer.h"
#include "search/export_table_columns.h"
#include "table/display_format.h"
#include "table/mem_table.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The price text the writer must produce: two decimals, the system's separator.
QString amount(const char* text)
{
    // Builds the expected price text by swapping the dot for the system decimal separator, so
    // expectations hold under any locale; e.g. "50.00" becomes "50,00" where the separator is a
    // comma.
    return QString::fromLatin1(text).replace(QLatin1Char('.'), SystemDecimalSeparator());
}

// An export list, a fields.dat in a temporary folder, fake database lookups and fake HTML functions.
struct Run
{
    // The export list the writer walks; the constructor fills it with one record, stock number
    // 4711, and leaves the cursor on it.
    TMemTable table;
    TArticleSources sources;
    // Holds fields.dat, out.csv and settings.ini for this Run, so runs never share files.
    QTemporaryDir dir;
    // Handed out by the fake reference lookup; when it is empty the lookup reports false.
    QStringList kbaRefs;
    // Handed out by the fake database image lookup, whatever arguments it receives.
    QString dbImages;
    // Every percentage the progress callback received, in the order reported.
    QList<int> percentages;
    // Once percentages holds this many entries the progress callback cancels; -1 never cancels.
    int cancelAfter = -1;
    // Handed out by the fake part-property HTML function.
    QString propertyTable;

    // With false the table is defined without the special-shipping column, which failures() uses
    // to make the writer throw.
    explicit Run(bool withSonderversand = true)
    {
        // Versions 213 to 224 carry eBay numbers but not the special-shipping flag.
        DefineExportTable(table, withSonderversand ? DbFeatures() : DbFeatures(224));
        table.Open();
        addRecord(4711);
        table.First();
        // Fake shipping steps: returns the first of 5, 10 or 15 that is at least the amount and
        // caps at 15; e.g. 6.00 gives 10 and 20.00 gives 15.
        sources.shippingStep = [](double amount) {
            for (double step : {5.0, 10.0, 15.0}) {
                if (step >= amount) {
                    return step;
                }
            }
            return 15.0;
        };
        // Fake reference lookup: copies kbaRefs into the list and reports whether any were found;
        // the record argument is ignored.
        sources.kbaReferences = [this](int, QStringList* list) {
            *list = kbaRefs;
            return !list->isEmpty();
        };
        sources.dbImageNames = [this](int, int) { return dbImages; };
        // The property id read as OE numbers; the memo written by addRecord carries two entries
        // with this id.
        sources.oeNr = 30;
    }

    void addRecord(int stockNo)
    {
        // Appends and posts one record with the same values each time apart from the stock number;
        // the memo holds id|name|value entries separated by #, two with id 30 and one with id 40.
        table.Append();
        set("LAGER_NR", stockNo);
        set("PART_CODE", QStringLiteral("10010"));
        set("ETEIL_BEZ", QStringLiteral("TÜR VORNE LINKS"));
        set("UGRPTEXT", QStringLiteral("Karosserie"));
        set("FABBEZ", QStringLiteral("VW"));
        set("MODELLGRPBEZ", QStringLiteral("GOLF IV"));
        set("KBANR", QStringLiteral("0603312"));
        set("ANZAHL", 1);
        set("QUALITY", QStringLiteral("B"));
        set("VKPREIS", 50.0);
        set("UST_SATZ", 19.0);
        set("VERSANDKOSTEN", 5.0);
        set("SONDERVERSAND", 0);
        set("PART_PROPERTIES", QStringLiteral("30|OE-Nummer|111#30|OE-Nummer|222#40|Hersteller|Hella"));
        table.Post();
    }

    void set(const char* column, const QVariant& value)
    {
        if (Field* field = table.FindField(QLatin1String(column))) { // older databases lack some columns
            field->SetValue(value);
        }
    }
    // Edits the current record and then rewinds, so the edited record is the one execute starts on
    // when the list has one record.
    void edit(const char* column, const QVariant& value)
    {
        table.Edit();
        set(column, value);
        table.Post();
        table.First();
    }

    // Writes the bytes unchanged as fields.dat, replacing any earlier one, and returns its path
    // for the writer's constructor.
    QString fieldsFile(const QByteArray& content)
    {
        const QString path = dir.filePath(QStringLiteral("fields.dat"));
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(content);
        return path;
    }

    /** Configures a writer on the table; the caller may change it before execute(). */
    std::unique_ptr<TthCSV> writer(const QByteArray& fields)
    {
        // The constructor reads fields.dat at once, so ColumnCount and Columns are already set
        // before Execute.
        auto w = std::make_unique<TthCSV>(fieldsFile(fields));
        w->DatasetPtr = &table;
        // RecordCount is the base of the progress percentage; unknownRecordCount sets it to 0.
        w->RecordCount = table.RecordCount();
        w->TraderId = QStringLiteral("H-1");
        // HTML fakes: the property table comes from propertyTable, the vehicle table wraps the
        // heading and the FABBEZ value, and only the KBANR column, compared without case, gets a
        // title prefix.
        w->Html.partPropertyTable = [this](const Dataset&, const QStringList&) { return propertyTable; };
        w->Html.carDataTable = [](const Dataset& d, const QString& heading) {
            return QStringLiteral("<table>%1 %2</table>")
                .arg(heading, d.FieldByName(QStringLiteral("FABBEZ")).AsString());
        };
        w->Html.titlePrefix = [](const QString& column) {
            return column.compare(QLatin1String("KBANR"), Qt::CaseInsensitive) == 0 ? QStringLiteral("KbaNr ")
                                                                                    : QString();
        };
        w->Html.titleSuffix = [](const QString&) { return QString(); };
        return w;
    }

    /** Runs the writer and gives the file's bytes; result holds Execute's answer. */
    QByteArray execute(TthCSV& w, bool* result = nullptr)
    {
        // Rewinds so every run starts at the first record, whatever an edit or earlier run left.
        table.First();
        // Each article the writer visits is filled by the real row writer with Run's fake lookups.
        w.OnArticle = [this](TthCSV& csv) { WriteCsvRow(csv, sources); };
        // Records each percentage; with cancelAfter 1 the very first report cancels.
        w.OnProgress = [this](TthCSV&, int percentage, bool& cancel) {
            percentages.append(percentage);
            if (cancelAfter >= 0 && percentages.size() >= cancelAfter) {
                cancel = true;
            }
        };
        const QString out = dir.filePath(QStringLiteral("out.csv"));
        const bool ok = w.Execute(out);
        if (result != nullptr) {
            *result = ok;
        }
        // The file is read back even after a failed or cancelled run, so tests see exactly what
        // was left on disk.
        QFile f(out);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

    /** The one value a fields.dat of one column gives for the current record (empty: no row written). */
    QString value(const char* column)
    {
        // One column only; the output splits into header, row and the empty piece after the final
        // CRLF, so more than two pieces means a row was written.
        auto w = writer(QByteArray(column) + "\r\n");
        const QByteArray bytes = execute(*w);
        const QString all = decodeWin1252(bytes);
        const QStringList lines = all.split(QStringLiteral("\r\n"));
        return lines.size() > 2 ? lines[1] : QStringLiteral("<no row>");
    }
};

} // namespace

class TestCsvWriter : public QObject
{
    Q_OBJECT

private slots:
    void headerAndRowsFromFieldsFile();
    void fullRowBytes();
    void awkwardValuesStayInTheirCell();
    void priceAndShipping_data();
    void priceAndShipping();
    void columnValues();
    void kbaReferences();
    void images();
    void directAndBufferedGiveTheSameBytes();
    void nothingExported();
    void cancelFromProgress();
    void unknownRecordCount();
    void settings();
    void failures();
    void standardDescriptionsComeFromTheHtmlFunctions();
    void installedFieldDefinitions_data();
    void installedFieldDefinitions();
    void fieldsFileWithByteOrderMark();
};

void TestCsvWriter::headerAndRowsFromFieldsFile()
{
    Run run;
    run.addRecord(4712);
    // The blank line is skipped, a lone LF also ends a line, and the unknown column Foo gives an
    // empty cell, hence three columns.
    auto w = run.writer("artikelnr\r\n\r\npreis\nFoo");
    QCOMPARE(w->ColumnCount, 3);
    bool result = false;
    const QByteArray bytes = run.execute(*w, &result);
    QVERIFY(result);
    const QString expected =
        QStringLiteral("artikelnr|preis|Foo\r\n\"4711\"|%1|\r\n\"4712\"|%1|\r\n").arg(amount("50.00"));
    QCOMPARE(bytes, encodeWin1252(expected));
    // Two records with RecordCount 2 report 50 and then 100 percent.
    QCOMPARE(run.percentages, (QList<int>{50, 100}));
}

void TestCsvWriter::fullRowBytes()
{
    Run run;
    // The euro sign is outside Latin-1, so it checks the Windows-1252 encoding of the whole row.
    run.edit("ETEIL_BEZ", QStringLiteral("Türgriff €-Modell"));
    run.edit("ImageFileName", QStringLiteral("4711_1.jpg;4711_2.jpg"));
    run.propertyTable = QStringLiteral("<table>Hella</table>");
    auto w =
        run.writer(QByteArrayLiteral("id_haendler\r\nid_kat_extern\r\nartikelnr\r\nmpn\r\ncpn\r\noe\r\nean\r\ntitel\r\n"
                                     "beschreibung\r\nhersteller\r\nkba\r\nzustand\r\nzustand_gebraucht\r\nmenge\r\n"
                                     "preis\r\npfandwert\r\nversandgruppe\r\nVersandkosten\r\nBILD_1\r\nBILD_2\r\n"));
    w->Delimiter = QLatin1Char(';');
    w->ImageUrl = QStringLiteral("http://bilder.example/");
    // With a part-maker id set, hersteller takes the id-40 property value from the memo.
    w->PartMakerId = 40;
    const QByteArray bytes = run.execute(*w);
    const QString header =
        QStringLiteral("id_haendler;id_kat_extern;artikelnr;mpn;cpn;oe;ean;titel;beschreibung;hersteller;"
                       "kba;zustand;zustand_gebraucht;menge;preis;pfandwert;versandgruppe;"
                       "Versandkosten;BILD_1;BILD_2\r\n");
    // Cells in order: TraderId, PART_CODE, stock number, empty mpn and cpn, the OE text from
    // FABBEZ and the id-30 values, empty ean, the title from ETEIL_BEZ, FABBEZ and MODELLGRPBEZ
    // after the word-case rule, property and vehicle tables joined by <br>, the id-40 value,
    // KBANR, quality B as 2 twice, quantity, price, deposit 0, shipping group, shipping cost, then
    // two image URLs.
    const QString row = QStringLiteral("\"H-1\";\"10010\";\"4711\";;;\"VW,111,VW, 222\";;\"Türgriff €-modell VW Golf "
                                       "IV\";\"<table>Hella</table><br><table>Fahrzeugdaten VW</table>\";\"Hella\";"
                                       "\"0603312\";2;2;1;%1;0;1;%2;\"http://bilder.example/4711_1.jpg\";"
                                       "\"http://bilder.example/4711_2.jpg\"\r\n")
                            .arg(amount("50.00"), amount("5.00"));
    QCOMPARE(decodeWin1252(bytes), header + row);
    QVERIFY(bytes.contains("T\xFCrgriff \x80-modell")); // Windows-1252 bytes, not UTF-8
    // No byte order mark is written.
    QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
}

void TestCsvWriter::awkwardValuesStayInTheirCell()
{
    Run run;
    // Quotes inside are doubled, the delimiter stays inside the quoted cell and CR LF becomes two
    // blanks; the title also passes through the word-case rule, as the expected bytes show.
    run.edit("ETEIL_BEZ", QStringLiteral("Blende \"Sport\"|Chrom\r\nneu"));
    auto w = run.writer("artikelnr\r\ntitel\r\nmenge\r\n");
    w->TitleFields = QStringLiteral("ETEIL_BEZ");
    const QByteArray bytes = run.execute(*w);
    QCOMPARE(bytes, QByteArray("artikelnr|titel|menge\r\n\"4711\"|\"Blende \"\"sport\"\"|chrom  neu\"|1\r\n"));

    // A delimiter that is also the decimal separator: the price is quoted, so the row keeps its cells.
    auto comma = run.writer("artikelnr\r\npreis\r\n");
    comma->Delimiter = SystemDecimalSeparator();
    const QString sep = QString(SystemDecimalSeparator());
    QCOMPARE(decodeWin1252(run.execute(*comma)),
             QStringLiteral("artikelnr%1preis\r\n\"4711\"%1\"%2\"\r\n").arg(sep, amount("50.00")));

    // A column name holding the delimiter is quoted in the header.
    auto odd = run.writer("a|b\r\nartikelnr\r\n");
    // The unknown column gives an empty, unquoted first cell.
    QCOMPARE(run.execute(*odd), QByteArray("\"a|b\"|artikelnr\r\n|\"4711\"\r\n"));
}

void TestCsvWriter::priceAndShipping_data()
{
    QTest::addColumn<double>("shipping");
    QTest::addColumn<bool>("net");
    QTest::addColumn<bool>("freeShipping");
    QTest::addColumn<bool>("addToPrice");
    QTest::addColumn<bool>("includeWithout");
    QTest::addColumn<bool>("noShippingCosts");
    QTest::addColumn<QString>("expected"); // "preis/Versandkosten" or "<no row>"

    // clang-format off
    QTest::newRow("shipping kept")                 << 5.0 << false << false << false << false << false << "50.00/5.00";
    // Net prices gain UST_SATZ percent: 50.00 × 1.19 = 59.50.
    QTest::newRow("net price made gross")          << 5.0 << true  << false << false << false << false << "59.50/5.00";
    // Adding free shipping to the price moves the 5.00 into it: 55.00 and 0.00.
    QTest::newRow("free shipping added to price")  << 5.0 << false << true  << true  << false << false << "55.00/0.00";
    QTest::newRow("free shipping not added")       << 5.0 << false << true  << false << false << false << "50.00/0.00";
    QTest::newRow("no shipping, free")             << 0.0 << false << true  << false << false << false << "50.00/0.00";
    // No cost, free shipping and adding to the price skips the record unless includeWithout is
    // set.
    QTest::newRow("no shipping, free, add, skip")  << 0.0 << false << true  << true  << false << false << "<no row>";
    QTest::newRow("no shipping, free, add, incl")  << 0.0 << false << true  << true  << true  << false << "50.00/0.00";
    // A record without shipping cost is skipped by default.
    QTest::newRow("no shipping, skipped")          << 0.0 << false << false << false << false << false << "<no row>";
    // 55.00 matches the 10 percent PriceUpdatePercent on 50.00, not the 12 percent shipping share.
    QTest::newRow("no shipping, surcharge")        << 0.0 << false << false << false << true  << true  << "55.00/0.00";
    // The price stays 50.00 and only the shipping cell gets the computed step.
    QTest::newRow("no shipping, step of percent")  << 0.0 << false << false << false << true  << false << "50.00/10.00";
    // A negative cost counts as none, so the default skips the record.
    QTest::newRow("negative shipping is none")     << -1.0 << false << false << false << false << false << "<no row>";
    // clang-format on
}

void TestCsvWriter::priceAndShipping()
{
    QFETCH(double, shipping);
    QFETCH(bool, net);
    QFETCH(bool, freeShipping);
    QFETCH(bool, addToPrice);
    QFETCH(bool, includeWithout);
    QFETCH(bool, noShippingCosts);
    QFETCH(QString, expected);

    Run run;
    run.edit("VERSANDKOSTEN", shipping);
    auto w = run.writer("preis\r\nVersandkosten\r\n");
    // A slash delimiter lets one expected string cover both cells.
    w->Delimiter = QLatin1Char('/');
    w->PricesAreNet = net;
    w->FreeShipping = freeShipping;
    w->AddShippingCostToPrice = addToPrice;
    w->IncludeWithoutShipping = includeWithout;
    w->NoShippingCosts = noShippingCosts;
    w->PriceUpdatePercent = 10;
    w->ShippingCostsPercent = 12; // 6.00 of 50.00 → the step 10
    bool result = false;
    const QStringList lines = decodeWin1252(run.execute(*w, &result)).split(QStringLiteral("\r\n"));
    if (expected == QLatin1String("<no row>")) {
        QVERIFY(!result);
        QVERIFY(!w->ArticleWritten);
        // Buffered writing drops the header as well, so the file is empty and split gives one
        // empty piece.
        QCOMPARE(lines, QStringList{QString()}); // buffered: the file stays empty
    } else {
        QVERIFY(result);
        // The second piece is the data row; amount swaps in the system separator.
        QCOMPARE(lines.value(1), amount(expected.toLatin1().constData()));
    }
}

void TestCsvWriter::columnValues()
{
    Run run;
    // Quality B maps to 2.
    QCOMPARE(run.value("zustand_gebraucht"), QStringLiteral("2"));
    run.edit("QUALITY", QStringLiteral("a"));
    QCOMPARE(run.value("zustand_gebraucht"), QString()); // exact, case-sensitive
    run.edit("QUALITY", QStringLiteral("C"));
    QCOMPARE(run.value("zustand_gebraucht"), QStringLiteral("3"));

    // versandgruppe is 1 with SONDERVERSAND 0 and 2 with -1.
    QCOMPARE(run.value("versandgruppe"), QStringLiteral("1"));
    run.edit("SONDERVERSAND", -1);
    QCOMPARE(run.value("versandgruppe"), QStringLiteral("2"));

    QCOMPARE(run.value("hersteller"), QStringLiteral("\"VW\"")); // no part-maker property configured
    run.edit("PART_PROPERTIES", QString());
    // With an empty memo oe is an empty quoted cell, while mpn and an unknown column give no text
    // at all.
    QCOMPARE(run.value("oe"), QStringLiteral("\"\""));
    QCOMPARE(run.value("mpn"), QString());
    QCOMPARE(run.value("unbekannt"), QString());

    // Title: the configured columns with their decorations, then the word-case rule.
    run.edit("PART_PROPERTIES", QStringLiteral("30|OE|1K0 123#30|OE|999"));
    auto w = run.writer("titel\r\n");
    // The unknown name adds nothing, oenr adds only the first id-30 value, and KBANR gets its
    // prefix before the word-case rule applies.
    w->TitleFields = QStringLiteral("ETEIL_BEZ;oenr;Gibtsnicht;KBANR");
    QCOMPARE(decodeWin1252(run.execute(*w)).split(QStringLiteral("\r\n")).value(1),
             QStringLiteral("\"TÜR Vorne Links 1K0 123 Kbanr 0603312\""));
    // No title column at all: the part title stands in.
    auto fallback = run.writer("titel\r\n");
    fallback->TitleFields = QStringLiteral("Gibtsnicht");
    // The group is not in the part name, so it is added in brackets, then the word-case rule
    // applies.
    QCOMPARE(decodeWin1252(run.execute(*fallback)).split(QStringLiteral("\r\n")).value(1),
             QStringLiteral("\"TÜR Vorne Links (karosserie)\""));
}

void TestCsvWriter::kbaReferences()
{
    Run run;
    run.kbaRefs = {QStringLiteral("0603312"), QStringLiteral("0603400")};
    QCOMPARE(run.value("kba"), QStringLiteral("\"0603312\"")); // without CarReference the record's own number
    auto w = run.writer("kba\r\n");
    // With CarReference the looked-up references are joined by commas.
    w->CarReference = true;
    QCOMPARE(decodeWin1252(run.execute(*w)).split(QStringLiteral("\r\n")).value(1),
             QStringLiteral("\"0603312,0603400\""));
    // An empty lookup falls back to the record's own KBANR.
    run.kbaRefs.clear();
    auto none = run.writer("kba\r\n");
    none->CarReference = true;
    QCOMPARE(decodeWin1252(run.execute(*none)).split(QStringLiteral("\r\n")).value(1), QStringLiteral("\"0603312\""));
}

void TestCsvWriter::images()
{
    Run run;
    // The name with a folder part is dropped and ImageCount 2 stops after two names, so BILD_3
    // stays empty.
    run.edit("ImageFileName", QStringLiteral("a.jpg;../x.jpg;b.jpg;c.jpg;d.jpg"));
    auto w = run.writer("BILD_1\r\nBILD_2\r\nBILD_3\r\n");
    w->ImageCount = 2;
    w->ImageUrl = QStringLiteral("u/");
    QCOMPARE(decodeWin1252(run.execute(*w)).split(QStringLiteral("\r\n")).value(1),
             QStringLiteral("\"u/a.jpg\"|\"u/b.jpg\"|")); // a name with a folder part is never offered

    run.dbImages = QStringLiteral("db1.jpg;db2.jpg");
    auto db = run.writer("BILD_1\r\nBILD_2\r\nBILD_3\r\n");
    // The names then come from the fake database lookup and, as expected here, carry no URL
    // prefix.
    db->ImagesFromDatabase = true;
    QCOMPARE(decodeWin1252(run.execute(*db)).split(QStringLiteral("\r\n")).value(1),
             QStringLiteral("\"db1.jpg\"|\"db2.jpg\"|"));
}

void TestCsvWriter::directAndBufferedGiveTheSameBytes()
{
    Run run;
    for (int i = 0; i < 3000; ++i) { // well beyond one write chunk
        run.addRecord(5000 + i);
    }
    run.table.First();
    auto buffered = run.writer("artikelnr\r\ntitel\r\nbeschreibung\r\npreis\r\n");
    const QByteArray a = run.execute(*buffered);
    auto direct = run.writer("artikelnr\r\ntitel\r\nbeschreibung\r\npreis\r\n");
    direct->DirectWrite = true;
    const QByteArray b = run.execute(*direct);
    // 3001 data rows plus the header, each ending in CRLF.
    QCOMPARE(a.count("\r\n"), 3002);
    QCOMPARE(b, a);
}

void TestCsvWriter::nothingExported()
{
    Run run;
    // Zero shipping makes the only record skipped, so nothing is exported.
    run.edit("VERSANDKOSTEN", 0.0);
    auto buffered = run.writer("artikelnr\r\n");
    // Starts true so the test sees Execute set it to false.
    bool result = true;
    QCOMPARE(run.execute(*buffered, &result), QByteArray());
    QVERIFY(!result);

    // Direct writing has sent the header at once; it stays.
    auto direct = run.writer("artikelnr\r\n");
    direct->DirectWrite = true;
    QCOMPARE(run.execute(*direct, &result), QByteArray("artikelnr\r\n"));
    QVERIFY(!result);

    // An empty list: the same.
    run.table.First();
    run.table.Delete();
    auto empty = run.writer("artikelnr\r\n");
    QCOMPARE(run.execute(*empty, &result), QByteArray());
    QVERIFY(!result);
}

void TestCsvWriter::cancelFromProgress()
{
    Run run;
    run.addRecord(4712);
    run.addRecord(4713);
    // The first report, after one of three records, is 33 percent and cancels at once.
    run.cancelAfter = 1;
    // A cancelled run leaves the file of an earlier run as it was, also when it writes directly.
    const QByteArray older("artikelnr\r\n\"1\"\r\n");
    QFile file(run.dir.filePath(QStringLiteral("out.csv")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(older);
    file.close();
    auto buffered = run.writer("artikelnr\r\n");
    bool result = true;
    QCOMPARE(run.execute(*buffered, &result), older);
    QVERIFY(!result);
    QCOMPARE(run.percentages, QList<int>{33});

    run.percentages.clear();
    auto direct = run.writer("artikelnr\r\n");
    direct->DirectWrite = true;
    QCOMPARE(run.execute(*direct, &result), older);
    QVERIFY(!result);
    QCOMPARE(run.percentages, QList<int>{33});
    // No other file whose name contains out.csv is left in the folder after the direct run.
    QCOMPARE(QDir(run.dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("out.csv")),
             QStringList{QStringLiteral("out.csv")});
}

void TestCsvWriter::unknownRecordCount()
{
    Run run;
    run.addRecord(4712);
    auto w = run.writer("artikelnr\r\n");
    // Progress is still reported for each record, but each report is 0.
    w->RecordCount = 0;
    bool result = false;
    run.execute(*w, &result);
    QVERIFY(result);
    QCOMPARE(run.percentages, (QList<int>{0, 0}));
}

void TestCsvWriter::settings()
{
    Run run;
    const QString ini = run.dir.filePath(QStringLiteral("settings.ini"));
    QFile f(ini);
    f.open(QIODevice::WriteOnly);
    // FieldDelimiter ";x" yields ';', so only its first character counts; Ersatzteilhersteller is
    // read from the [Settings] section.
    f.write("[Settings]\r\nErsatzteilhersteller=40\r\n[Teilehaber]\r\nTraderId=T-9\r\nFieldDelimiter=;x\r\n"
            "ImageCount=3\r\nCarReference=1\r\nTitleFields=ETEIL_BEZ\r\n[ATM]\r\n");
    f.close();
    auto w = run.writer("hersteller\r\n");
    w->ReadSettings(ini, QStringLiteral("Teilehaber"));
    QCOMPARE(w->TraderId, QStringLiteral("T-9"));
    QCOMPARE(w->Delimiter, QLatin1Char(';'));
    QCOMPARE(w->ImageCount, 3);
    QVERIFY(w->CarReference);
    QCOMPARE(w->TitleFields, QStringLiteral("ETEIL_BEZ"));
    QCOMPARE(w->PartMakerId, 40);
    // PartMakerId 40 makes hersteller the id-40 property value.
    QCOMPARE(decodeWin1252(run.execute(*w)).split(QStringLiteral("\r\n")).value(1), QStringLiteral("\"Hella\""));

    auto defaults = run.writer("artikelnr\r\n");
    // The empty [ATM] section gives the defaults checked below.
    defaults->ReadSettings(ini, QStringLiteral("ATM"));
    QCOMPARE(defaults->TraderId, QString());
    QCOMPARE(defaults->Delimiter, QLatin1Char('|'));
    QCOMPARE(defaults->ImageCount, 6);
    QVERIFY(!defaults->CarReference);
    QCOMPARE(defaults->TitleFields, QStringLiteral("ETEIL_BEZ;FABBEZ;MODELLGRPBEZ"));
}

void TestCsvWriter::failures()
{
    Run run;
    const QString missing = run.dir.filePath(QStringLiteral("Sys/ATM/fields.dat"));
    try {
        // The constructor throws when fields.dat is missing, naming the path in the message.
        TthCSV w(missing);
        QFAIL("a missing fields.dat must fail");
    } catch (const AppError& e) {
        QVERIFY2(e.message().contains(missing), qPrintable(e.message()));
    }

    const QString ini = run.dir.filePath(QStringLiteral("settings.ini"));
    QFile f(ini);
    f.open(QIODevice::WriteOnly);
    // An empty delimiter and a double-quote delimiter are both rejected.
    f.write("[Teilehaber]\r\nFieldDelimiter=\r\n[ATM]\r\nFieldDelimiter=\"\"\"\r\n");
    f.close();
    auto w = run.writer("artikelnr\r\n");
    QVERIFY_THROWS_EXCEPTION(AppError, w->ReadSettings(ini, QStringLiteral("Teilehaber")));
    QVERIFY_THROWS_EXCEPTION(AppError, w->ReadSettings(ini, QStringLiteral("ATM"))); // a double quote

    // A stock record of an older database without SONDERVERSAND fails the run.
    Run old(false);
    auto o = old.writer("artikelnr\r\n");
    QVERIFY_THROWS_EXCEPTION(AppError, old.execute(*o));

    // Without the HTML functions no row is written with an empty description.
    auto bare = run.writer("artikelnr\r\n");
    // A default-constructed TCsvHtml replaces Run's fakes.
    bare->Html = TCsvHtml();
    QVERIFY_THROWS_EXCEPTION(AppError, run.execute(*bare));

    // An output file that cannot be created.
    auto blocked = run.writer("artikelnr\r\n");
    // Execute is called directly because the throw comes before any file could be read back.
    QVERIFY_THROWS_EXCEPTION(AppError, blocked->Execute(run.dir.filePath(QStringLiteral("no/such/folder/out.csv"))));
}

void TestCsvWriter::standardDescriptionsComeFromTheHtmlFunctions()
{
    Run run;
    run.edit("PART_PROPERTIES", QStringLiteral("40|Hersteller|Hella & Co#12|Farbe|rot"));
    auto w = run.writer(QByteArrayLiteral("artikelnr\r\nbeschreibung\r\n"));
    // Standard() supplies the HTML builders; PropertyFilter limits the property table to id 40.
    w->Html = TCsvHtml::Standard();
    w->PropertyFilter = {QStringLiteral("40")};
    const QString text = decodeWin1252(run.execute(*w));
    QVERIFY2(text.contains(QStringLiteral("Hella &amp; Co")), qPrintable(text)); // the property, HTML-encoded
    QVERIFY(!text.contains(QStringLiteral("rot")));                              // not in the filter
    QVERIFY(text.contains(QStringLiteral("VW")));                                // the vehicle table
}

void TestCsvWriter::installedFieldDefinitions_data()
{
    QTest::addColumn<QString>("section");
    QTest::newRow("Teilehaber") << QStringLiteral("Teilehaber");
    QTest::newRow("ATM") << QStringLiteral("ATM");
}

void TestCsvWriter::installedFieldDefinitions()
{
    QFETCH(QString, section);
    // Every installed column is one the row writer fills.
    const QStringList known = {QStringLiteral("id_haendler"),
                               QStringLiteral("id_kat_extern"),
                               QStringLiteral("artikelnr"),
                               QStringLiteral("mpn"),
                               QStringLiteral("cpn"),
                               QStringLiteral("oe"),
                               QStringLiteral("ean"),
                               QStringLiteral("titel"),
                               QStringLiteral("beschreibung"),
                               QStringLiteral("hersteller"),
                               QStringLiteral("kba"),
                               QStringLiteral("zustand"),
                               QStringLiteral("zustand_gebraucht"),
                               QStringLiteral("menge"),
                               QStringLiteral("preis"),
                               QStringLiteral("pfandwert"),
                               QStringLiteral("versandgruppe"),
                               QStringLiteral("Versandkosten")};
    // Reads the fields.dat installed under Sys/<section> next to the test binary.
    TthCSV w(QCoreApplication::applicationDirPath() + QStringLiteral("/Sys/%1/fields.dat").arg(section));
    QVERIFY(w.ColumnCount >= 10);
    for (const QString& column : w.Columns) {
        QVERIFY2(known.contains(column) || column.startsWith(QLatin1String("BILD_")), qPrintable(column));
    }
    QVERIFY(w.Columns.contains(QStringLiteral("artikelnr")));
    QVERIFY(w.Columns.contains(QStringLiteral("preis")));
}

void TestCsvWriter::fieldsFileWithByteOrderMark()
{
    Run run;
    // The UTF-8 byte order mark is removed before the first column name is read.
    auto w = run.writer("\xEF\xBB\xBF"
                        "artikelnr\r\npreis\r\n");
    QCOMPARE(w->Columns, (QStringList{QStringLiteral("artikelnr"), QStringLiteral("preis")}));
    QVERIFY(run.execute(*w).startsWith("artikelnr|preis\r\n\"4711\"|"));
}

QTEST_GUILESS_MAIN(TestCsvWriter)
#include "tst_csv_writer.moc"
