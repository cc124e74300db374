/*
 * Tests the article writers WriteMotosoArticle, WriteZedorArticle and WriteAutoteilePlusArticle,
 * which fill one BMECat article from a stock record. Run builds a one-row export table, a
 * part-code mapping, a vehicle-type table and the TArticleSources callbacks. Its execute hands a
 * writer to TBMECat through OnArticle, runs the export into a temporary file, checks the file with
 * xmllint and returns the text. Each test changes single columns with Run::edit before execute and
 * looks for fragments built by feature. Because edit rewinds the table, one Run can be executed
 * several times.
 */
#include "db/stock_record.h"
#include "export/article_writers.h"
#include "export/bmecat_writer.h"
#include "search/export_table_columns.h"
#include "table/mem_table.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

namespace {

using Writer = void (*)(TBMECat&, TArticleSources&);

// One stock record in an export list, an article writer and what it needs around it.
struct Run
{
    // The export list; DefineExportTable supplies its columns and the constructor appends and
    // posts its only record.
    TMemTable table;
    // Mapping rows hold the part code, the target category in DESTCODE and a side code in ES; both
    // rows use part code 100 and differ only in ES.
    TMemTable mapping;
    // Vehicle types looked up by KBANr; the table starts empty and tests add the rows they need.
    TMemTable ktypes;
    TArticleSources sources;
    // Drives the export; the constructor points it at table and ktypes and sets the record count.
    TBMECat writer;
    QTemporaryDir dir;
    // What the kbaReferences callback hands back; it is empty by default, so the callback then
    // reports no references.
    QStringList kbaRefs;

    Run()
    {
        // The columns must exist before Open, and Append must come before the set calls, which
        // write into the new record until Post.
        DefineExportTable(table);
        SetCarFieldLabels(table);
        table.Open();
        table.Append();
        set("LAGER_NR", 4711);
        set("PART_CODE", QStringLiteral("100"));
        set("ETEIL_BEZ", QStringLiteral("Tür vorne links"));
        set("UGRPTEXT", QStringLiteral("Karosserie"));
        set("FABBEZ", QStringLiteral("VW"));
        set("MODELLGRPBEZ", QStringLiteral("Golf IV"));
        set("MOTARTBEZ", QStringLiteral("Benzin"));
        set("HUBRAUM", 1598);
        set("KW", 74);
        set("BAUZEIT", QStringLiteral("1997-2003"));
        set("KBANR", QStringLiteral("0603312"));
        set("VKPREIS", 119.0);
        set("UST_SATZ", 19.0);
        set("VERSANDKOSTEN", 5.5);
        set("PART_PROPERTIES", QStringLiteral("12|Farbe|rot#12|Farbe|blau#7|Motor & <Code>|AZQ ]]>"));
        table.Post();
        // Rewinds so the writer starts at the record.
        table.First();

        // The field sizes cap the stored text: six characters of part code, three of side code.
        mapping.AddField(QStringLiteral("PARTCODE"), FieldType::String, 6);
        mapping.AddField(QStringLiteral("DESTCODE"), FieldType::String, 100);
        mapping.AddField(QStringLiteral("ES"), FieldType::String, 3);
        mapping.SetSortField(QStringLiteral("PARTCODE"));
        mapping.Open();
        mapping.AppendRecord({QStringLiteral("100"), QStringLiteral("Türen links"), QStringLiteral("L")});
        mapping.AppendRecord({QStringLiteral("100"), QStringLiteral("Türen rechts"), QStringLiteral("R")});

        ktypes.AddField(QStringLiteral("ktypnr"), FieldType::Integer);
        ktypes.AddField(QStringLiteral("KBANr"), FieldType::String, 7);
        // Sorted by KBA number, the key FindKTypes searches by.
        ktypes.SetSortField(QStringLiteral("KBANr"));
        ktypes.Open();

        // sources points at members and the lambdas below capture this, so a Run has to stay where
        // it was built; the tests never copy or move one.
        sources.mapping = &mapping;
        // Rounds a shipping amount up to the first of 5, 10 and 15 that is not below it and caps
        // the result at 15; 11.90 becomes 15 and 5.5 becomes 10.
        sources.shippingStep = [](double amount) {
            for (double step : {5.0, 10.0, 15.0}) {
                if (step >= amount) {
                    return step;
                }
            }
            return 15.0;
        };
        // Copies kbaRefs into the writer's list; the return value tells the writer whether there
        // is any reference at all.
        sources.kbaReferences = [this](int, QStringList* list) {
            *list = kbaRefs;
            return !list->isEmpty();
        };
        // Every record gets the same eBay number, which the Zedor test looks for.
        sources.ebayNumber = [](int) { return QStringLiteral("E-1"); };
        writer.DatasetPtr = &table;
        writer.KTypeTable = &ktypes;
        // One record, the count the writer bases its progress on.
        writer.RecordCount = 1;
    }

    // Writes into the record that is being appended or edited; the column must exist in the export
    // table.
    void set(const char* column, const QVariant& value) { table.FieldByName(QLatin1String(column)).SetValue(value); }
    // Changes one column of the single record and rewinds, so the next execute starts at that
    // record again.
    void edit(const char* column, const QVariant& value)
    {
        table.Edit();
        set(column, value);
        table.Post();
        table.First();
    }

    /** The document the writer makes (empty when no article was written); checks it is well-formed. */
    QString execute(Writer write)
    {
        // Wraps the plain writer function so TBMECat's callback also gets the sources; a new
        // wrapper is set on each call, so one Run can try several writers.
        writer.OnArticle = [this, write](TBMECat& w) { write(w, sources); };
        const QString file = dir.filePath(QStringLiteral("out.xml"));
        // Every call writes the same file, and every writer uses the Zedor template installed next
        // to the test binary.
        writer.Execute(file, QCoreApplication::applicationDirPath() + QStringLiteral("/Sys/Zedor/BMECatSpez.ini"));
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        const QByteArray bytes = f.readAll();
        // An empty file means no article was written, so there is nothing for xmllint to check.
        if (!bytes.isEmpty()) {
            QProcess lint;
            lint.setProcessChannelMode(QProcess::MergedChannels);
            lint.start(QStandardPaths::findExecutable(QStringLiteral("xmllint")), {QStringLiteral("--noout"), file});
            lint.waitForFinished();
            // A non-zero exit means xmllint rejected the document; its output goes to the log, and
            // the marker string makes every contains check fail.
            if (lint.exitCode() != 0) {
                qWarning() << lint.readAll();
                return QStringLiteral("<not well-formed>");
            }
        }
        // Latin-1 maps each byte to one character, so non-ASCII bytes cannot shift or break the
        // comparisons.
        return QString::fromLatin1(bytes); // the ASCII tags are what the tests look at
    }
};

// Builds the expected markup of one feature: the name as plain text, each value on its own line in
// CDATA, CR LF line ends. It ends at </FEATURE> without a line end so it can match inside the
// output.
QString feature(const QString& name, const QStringList& values)
{
    QString out = QStringLiteral("<FEATURE>\r\n<FNAME>%1</FNAME>\r\n").arg(name);
    for (const QString& v : values) {
        out += QStringLiteral("<FVALUE><![CDATA[%1]]></FVALUE>\r\n").arg(v);
    }
    return out + QStringLiteral("</FEATURE>");
}

} // namespace

class TestArticleWriters : public QObject
{
    Q_OBJECT

private slots:
    // Rows pick the writer by format number: 2 is Motoso, 6 is Zedor, any other is AutoteilePlus.
    // The base is the gross price 119.00 in every row: with net prices VKPREIS becomes 100.00 and
    // 19 % tax is added. So 10 % gives 11.90, which formats 7 and 2 raise through shippingStep to
    // 15.00 while format 6 writes it as it is.
    void shippingFromThePercentage_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<bool>("net");
        QTest::addColumn<QString>("shipping");
        // clang-format off
        QTest::newRow("format 7 stepped")        << 7 << false << "15.00";
        QTest::newRow("format 2 stepped")        << 2 << false << "15.00";
        QTest::newRow("format 6 not stepped")    << 6 << false << "11.90";
        QTest::newRow("format 7, net prices")    << 7 << true  << "15.00";
        QTest::newRow("format 6, net prices")    << 6 << true  << "11.90";
        // clang-format on
    }

    void shippingFromThePercentage()
    {
        QFETCH(int, format);
        QFETCH(bool, net);
        QFETCH(QString, shipping);
        Run run;
        // With zero shipping costs in the record, the percentage is the only source of shipping
        // costs; IncludeWithoutShipping keeps such a record from being skipped.
        run.edit("VERSANDKOSTEN", 0.0);
        if (net) {
            run.edit("VKPREIS", 100.0);
        }
        run.writer.PricesAreNet = net;
        run.writer.IncludeWithoutShipping = true;
        run.writer.ShippingCostsPercent = 10;
        const Writer write = format == 2   ? WriteMotosoArticle
                             : format == 6 ? WriteZedorArticle
                                           : WriteAutoteilePlusArticle;
        const QString xml = run.execute(write);
        QVERIFY2(xml.contains(feature(QStringLiteral("SHIPPING_COSTS"), {shipping})), qPrintable(xml));
        // Every row expects a net amount of 100.00: 119.00 / 1.19 with gross prices, VKPREIS
        // itself with net prices.
        QVERIFY(xml.contains(QStringLiteral("<PRICE_AMOUNT>100.00</PRICE_AMOUNT>")));
        QVERIFY(xml.contains(QStringLiteral("<TAX>0.19</TAX>")));
        QVERIFY(xml.contains(QStringLiteral("<PRICE_CURRENCY>EUR</PRICE_CURRENCY>")));
    }

    void noShippingCostsRaisesThePrice()
    {
        Run run;
        run.edit("VERSANDKOSTEN", 0.0);
        run.edit("VKPREIS", 100.0);
        run.writer.IncludeWithoutShipping = true;
        run.writer.NoShippingCosts = true;
        // With no shipping costs charged, the gross price is raised by PriceUpdatePercent before
        // tax is taken out: 100 × 1.10 = 110, and 110 / 1.19 = 92.437, written as 92.44, while
        // SHIPPING_COSTS shows 0.00.
        run.writer.PriceUpdatePercent = 10;
        const QString xml = run.execute(WriteAutoteilePlusArticle);
        QVERIFY(xml.contains(QStringLiteral("<PRICE_AMOUNT>92.44</PRICE_AMOUNT>")));
        QVERIFY(xml.contains(feature(QStringLiteral("SHIPPING_COSTS"), {QStringLiteral("0.00")})));
    }

    void recordsWithoutShippingAreSkippedUnlessIncluded()
    {
        Run run;
        // Without IncludeWithoutShipping, a record with zero shipping costs is passed over.
        run.edit("VERSANDKOSTEN", 0.0);
        QCOMPARE(run.execute(WriteZedorArticle), QString()); // buffered and nothing written: empty file
        // ArticleWritten is the flag an article writer sets when it emits an article; here it
        // stays false.
        QVERIFY(!run.writer.ArticleWritten);
    }

    void motosoSkipsUnmappedPartsAndWritesCarReferencesForNoKba()
    {
        Run run;
        // Part code 999 has no mapping row, so Motoso writes no article and the file stays empty.
        run.edit("PART_CODE", QStringLiteral("999"));
        QCOMPARE(run.execute(WriteMotosoArticle), QString());
        run.edit("PART_CODE", QStringLiteral("100"));
        // A KBA number of all zeros counts as none: there is no KBA feature, and the car is
        // described by manufacturer, model and production begin instead.
        run.edit("KBANR", QStringLiteral("0000000"));
        run.edit("PROD_BEGIN", 1997);
        QString xml = run.execute(WriteMotosoArticle);
        QVERIFY(!xml.contains(QStringLiteral("<FNAME>KBA</FNAME>")));
        QVERIFY(xml.contains(feature(QStringLiteral("MNFCT_ALAIS_1"), {QStringLiteral("VW")})));
        QVERIFY(xml.contains(feature(QStringLiteral("AR_REF_CAPT_MOD1"), {QStringLiteral("Golf IV")})));
        QVERIFY(xml.contains(feature(QStringLiteral("AR_REF_CAPT_BJV1"), {QStringLiteral("1997")})));
        // The category is DESTCODE of the first mapping row for part code 100.
        QVERIFY(xml.contains(feature(QStringLiteral("CATEGORY"), {QStringLiteral("T\u00FCren links")})));
        QVERIFY(xml.contains(QStringLiteral("<ORDER_UNIT>PK</ORDER_UNIT>")));
        // An empty KBA number, unlike all zeros, still gives a KBA feature, with an empty value.
        run.edit("KBANR", QString());
        xml = run.execute(WriteMotosoArticle);
        QVERIFY(xml.contains(feature(QStringLiteral("KBA"), {QString()})));
    }

    // Maps a side code to the expected Position feature and catalog group, where empty means the
    // element must be absent. " r " still reads as rechts but matches no ES value. "LR" gives
    // neither a position nor a group. No side at all falls back to the first mapping row.
    void autoteilePlusSideDecidesPositionAndCategory_data()
    {
        QTest::addColumn<QString>("side");
        QTest::addColumn<QString>("position");
        QTest::addColumn<QString>("group");
        // clang-format off
        QTest::newRow("r with blanks") << " r " << "rechts" << "";           // " r " matches no mapping row
        QTest::newRow("L")             << "L"   << "links"  << "Türen links";
        QTest::newRow("R")             << "R"   << "rechts" << "Türen rechts";
        QTest::newRow("LR")            << "LR"  << ""       << "";
        QTest::newRow("none")          << ""    << ""       << "Türen links";
        // clang-format on
    }

    void autoteilePlusSideDecidesPositionAndCategory()
    {
        QFETCH(QString, side);
        QFETCH(QString, position);
        QFETCH(QString, group);
        Run run;
        // An empty side is stored as a null value rather than an empty string.
        run.edit("EINBAU_SEITE", side.isEmpty() ? QVariant() : QVariant(side));
        const QString xml = run.execute(WriteAutoteilePlusArticle);
        QCOMPARE(xml.contains(QStringLiteral("<FNAME>Position</FNAME>")), !position.isEmpty());
        if (!position.isEmpty()) {
            QVERIFY(xml.contains(feature(QStringLiteral("Position"), {position})));
        }
        // The group map is expected right after the article number 4711 set in Run.
        const QString map =
            QStringLiteral(
                "<ARTICLE_TO_CATALOGGROUP_MAP>\r\n<ART_ID>4711</ART_ID>\r\n<CATALOG_GROUP_ID>%1</CATALOG_GROUP_ID>")
                .arg(group);
        QCOMPARE(xml.contains(QString::fromLatin1(map.toLatin1())), !group.isEmpty());
        // Each article is expected to carry the used status exactly twice, whatever the side.
        QCOMPARE(xml.count(QStringLiteral("<ARTICLE_STATUS type=\"used\">1</ARTICLE_STATUS>")), 2);
        QVERIFY(xml.contains(QStringLiteral("<DESCRIPTION_LONG>")));
    }

    void zedorListsVehicleTypesOnceAndEveryKbaReference()
    {
        Run run;
        // Both references map to KType 1234, which must be listed once, while KBA_REF lists both
        // numbers.
        run.kbaRefs = {QStringLiteral("0603312"), QStringLiteral("0603999")};
        run.ktypes.AppendRecord({1234, QStringLiteral("0603312")});
        run.ktypes.AppendRecord({1234, QStringLiteral("0603999")});
        run.edit("KFZ_ID", 77);
        run.edit("FAHRZEUG_NR", QStringLiteral("F-12"));
        // LAST_MODIFIED is expected in dd.MM.yyyy form.
        run.edit("LAST_MODIFIED", QDateTime(QDate(2024, 3, 1), QTime(9, 0), QTimeZone::utc()));
        const QString xml = run.execute(WriteZedorArticle);
        QVERIFY(xml.contains(feature(QStringLiteral("KType"), {QStringLiteral("1234")})));
        QVERIFY(
            xml.contains(feature(QStringLiteral("KBA_REF"), {QStringLiteral("0603312"), QStringLiteral("0603999")})));
        QVERIFY(xml.contains(feature(QStringLiteral("KFZ_HERST"), {QStringLiteral("VW")})));
        QVERIFY(xml.contains(feature(QStringLiteral("KFZ_NR"), {QStringLiteral("F-12")})));
        QVERIFY(xml.contains(feature(QStringLiteral("LAST_MODIFIED"), {QStringLiteral("01.03.2024")})));
        QVERIFY(xml.contains(feature(QStringLiteral("EBAY_ARTICLE_NO"), {QStringLiteral("E-1")})));
        // Consecutive entries of one property form one feature; names are escaped, values CDATA-safe.
        QVERIFY(xml.contains(feature(QStringLiteral("Farbe"), {QStringLiteral("rot"), QStringLiteral("blau")})));
        QVERIFY(xml.contains(QStringLiteral("<FNAME>Motor &amp; &lt;Code&gt;</FNAME>")));
        // Zedor takes the catalog group from UGRPTEXT, not from the mapping.
        QVERIFY(xml.contains(QStringLiteral("<CATALOG_GROUP_ID>Karosserie</CATALOG_GROUP_ID>")));
        // Zedor writes no order unit, unlike Motoso.
        QVERIFY(!xml.contains(QStringLiteral("<ORDER_UNIT>")));
    }

    void imagesFromTheWebServer()
    {
        Run run;
        // Image names are separated by ';'; two of the five carry a folder or drive part.
        run.edit("ImageFileName", QStringLiteral("a_001.jpg;../geheim.jpg;a_002.jpg;C:/x/y.jpg;a_003.jpg"));
        run.writer.ImagesOnWebServer = true;
        // Kept names are appended to ImageUrl as they stand.
        run.writer.ImageUrl = QStringLiteral("https://bilder.example/teile/");
        const QString xml = run.execute(WriteAutoteilePlusArticle);
        QCOMPARE(xml.count(QStringLiteral("<MIME_INFO>")), 3); // names with a folder part are never referenced
        QVERIFY(!xml.contains(QStringLiteral("geheim")));
        // MIME_ORDER numbers the kept images from 1 in list order; dropped names take no number.
        for (int i = 1; i <= 3; ++i) {
            QVERIFY(xml.contains(QStringLiteral("<MIME_SOURCE><![CDATA[https://bilder.example/teile/a_00%1.jpg]]></"
                                                "MIME_SOURCE>\r\n<MIME_ORDER>%1</MIME_ORDER>")
                                     .arg(i)));
        }
    }

    void priceUpdatesHaveNoCategoriesAndNoGroupMaps()
    {
        // A fresh Run for each writer, so nothing carries over from the previous export.
        for (const Writer write : {WriteMotosoArticle, WriteZedorArticle, WriteAutoteilePlusArticle}) {
            Run run;
            // Transaction type 2 is the price update: the T_UPDATE_PRICES frame, articles in
            // update mode, and neither a CATEGORY feature nor a catalog group map from any writer.
            run.writer.SetTransactionType(2);
            const QString xml = run.execute(write);
            QVERIFY(xml.contains(QStringLiteral("<T_UPDATE_PRICES")));
            QVERIFY(xml.contains(QStringLiteral("<ARTICLE mode=\"update\">")));
            QVERIFY(!xml.contains(QStringLiteral("<FNAME>CATEGORY</FNAME>")));
            QVERIFY(!xml.contains(QStringLiteral("ARTICLE_TO_CATALOGGROUP_MAP")));
        }
    }
};

QTEST_GUILESS_MAIN(TestArticleWriters)
#include "tst_article_writers.moc"
