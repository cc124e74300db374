#include "app/app_error.h"
#include "app/ini_file.h"
#include "export/bmecat_writer.h"
#include "export/xml_text.h"
#include "table/mem_table.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString installedTemplate()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Sys/Motoso/BMECatSpez.ini");
}

QByteArray readAll(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Three records; the article writer takes every one whose number is not odd when asked.
struct Stock
{
    TMemTable table;
    Stock(int rows = 3)
    {
        table.AddField(QStringLiteral("LAGER_NR"), FieldType::Integer);
        table.AddField(QStringLiteral("ETEIL_BEZ"), FieldType::String, 60);
        table.Open();
        for (int i = 1; i <= rows; ++i) {
            table.AppendRecord({4710 + i, QStringLiteral("Tür & Haube <%1> ]]> ende").arg(i)});
        }
        table.First();
    }
};

void writeArticle(TBMECat& w)
{
    const Dataset& d = *w.DatasetPtr;
    w.WriteTemplate(w.ArticleKey());
    w.WriteLine(
        QStringLiteral("<SUPPLIER_AID>%1</SUPPLIER_AID>").arg(d.FieldByName(QStringLiteral("LAGER_NR")).AsInteger()));
    w.WriteLine(QStringLiteral("<ARTICLE_DETAILS>"));
    w.WriteLine(QStringLiteral("<DESCRIPTION_SHORT><![CDATA[%1]]></DESCRIPTION_SHORT>")
                    .arg(CDataSafe(d.FieldByName(QStringLiteral("ETEIL_BEZ")).AsString())));
    w.WriteLine(QStringLiteral("</ARTICLE_DETAILS>"));
    w.WriteLine(QStringLiteral("</ARTICLE>"));
    w.ArticleWritten = true;
}

bool wellFormed(const QString& file, QString* output = nullptr)
{
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (xmllint.isEmpty()) {
        if (output) {
            *output = QStringLiteral("xmllint is missing (scripts/install-deps installs libxml2-utils)");
        }
        return false;
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(xmllint, {QStringLiteral("--noout"), file});
    p.waitForFinished();
    if (output) {
        *output = QString::fromLocal8Bit(p.readAll());
    }
    return p.exitCode() == 0;
}

} // namespace

class TestBMECatWriter : public QObject
{
    Q_OBJECT

private slots:
    void directAndBufferedWritingGiveTheSameWellFormedBytes()
    {
        QTemporaryDir dir;
        QByteArray outputs[2];
        for (int direct = 0; direct < 2; ++direct) {
            Stock stock;
            TBMECat w;
            w.DatasetPtr = &stock.table;
            w.DirectWrite = direct == 1;
            w.RecordCount = 3;
            w.SupplierName = QStringLiteral("Müller & Söhne <GmbH>");
            w.CatalogName = QStringLiteral("Lager=Teile ]]> €");
            w.OnArticle = writeArticle;
            const QString file = dir.filePath(QStringLiteral("out%1.xml").arg(direct));
            QVERIFY(w.Execute(file, installedTemplate()));
            outputs[direct] = readAll(file);
            QString lint;
            QVERIFY2(wellFormed(file, &lint), qPrintable(lint));
            QVERIFY(stock.table.Eof());
        }
        QCOMPARE(outputs[0], outputs[1]);
        const QByteArray& xml = outputs[0];
        QVERIFY(xml.startsWith(
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<BMECAT version=\"1.2\">\r\n<HEADER>\r\n"));
        QVERIFY(xml.endsWith("</T_NEW_CATALOG>\r\n</BMECAT>\r\n"));
        QCOMPARE(xml.count("\r\n"), xml.count('\n')); // every line ends in CR LF
        QVERIFY(xml.contains("<CATALOG_NAME><![CDATA[Lager=Teile ]]]]><![CDATA[> \x80]]></CATALOG_NAME>"));
        QVERIFY(xml.contains("<SUPPLIER_NAME><![CDATA[M\xFCller & S\xF6hne <GmbH>]]></SUPPLIER_NAME>"));
        QCOMPARE(xml.count("<ARTICLE mode=\"new\">"), 3);
        QVERIFY(!xml.startsWith("\xEF\xBB\xBF"));
    }

    void withoutArticlesTheBufferedFileStaysEmpty_data()
    {
        QTest::addColumn<bool>("direct");
        QTest::addColumn<bool>("writer");
        // clang-format off
        QTest::newRow("no article writer, buffered")  << false << false;
        QTest::newRow("no article writer, direct")    << true  << false;
        QTest::newRow("writer accepts none, buffered") << false << true;
        // clang-format on
    }

    void withoutArticlesTheBufferedFileStaysEmpty()
    {
        QFETCH(bool, direct);
        QFETCH(bool, writer);
        QTemporaryDir dir;
        Stock stock;
        TBMECat w;
        w.DatasetPtr = &stock.table;
        w.DirectWrite = direct;
        if (writer) {
            w.OnArticle = [](TBMECat&) {}; // looks at every record, takes none
        }
        const QString file = dir.filePath(QStringLiteral("out.xml"));
        QVERIFY(!w.Execute(file, installedTemplate()));
        const QByteArray xml = readAll(file);
        if (direct) {
            QVERIFY(xml.contains("<T_NEW_CATALOG>\r\n</T_NEW_CATALOG>\r\n</BMECAT>\r\n"));
            QVERIFY(wellFormed(file));
        } else {
            QCOMPARE(xml, QByteArray());
        }
    }

    void cancelStopsAfterTheCurrentRecordAndStillClosesTheDocument()
    {
        QTemporaryDir dir;
        Stock stock(10);
        TBMECat w;
        w.DatasetPtr = &stock.table;
        w.DirectWrite = true;
        w.RecordCount = 10;
        w.OnArticle = writeArticle;
        QList<int> percentages;
        w.OnProgress = [&](TBMECat&, int percentage, bool& cancel) {
            percentages.append(percentage);
            cancel = percentages.size() == 2;
        };
        const QString file = dir.filePath(QStringLiteral("out.xml"));
        QVERIFY(!w.Execute(file, installedTemplate()));
        QCOMPARE(percentages, (QList<int>{10, 20}));
        const QByteArray xml = readAll(file);
        QCOMPARE(xml.count("<ARTICLE "), 2);
        QVERIFY(xml.endsWith("</BMECAT>\r\n"));
    }

    void unknownRecordCountShowsNoProgressInsteadOfDividingByZero()
    {
        QTemporaryDir dir;
        Stock stock;
        TBMECat w;
        w.DatasetPtr = &stock.table;
        w.RecordCount = 0;
        w.OnArticle = writeArticle;
        QList<int> percentages;
        w.OnProgress = [&](TBMECat&, int percentage, bool&) { percentages.append(percentage); };
        QVERIFY(w.Execute(dir.filePath(QStringLiteral("out.xml")), installedTemplate()));
        QCOMPARE(percentages, (QList<int>{0, 0, 0}));
    }

    void templatesAreLinesWithTheKeyBeforeTheFirstEqualsSign()
    {
        QTemporaryDir dir;
        const QString templ = dir.filePath(QStringLiteral("BMECatSpez.ini"));
        QFile f(templ);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("btHeader=<FIRST_LINE_NEVER_COUNTS>\r\n"
                "FSCATNAME=<CATALOG_NAME a=\"b\">%s</CATALOG_NAME>\r\n"
                "btNewCatalog=<T_NEW_CATALOG>\n"
                "fsCatId=<CATALOG_ID>%s</CATALOG_ID>\r"
                "fsCatId=<SECOND/>\r\n"
                "fsCatVers=<VERSION_WITHOUT_PLACEHOLDER/>\r\n");
        f.close();
        TBMECat w;
        w.LoadTemplates(templ);
        QCOMPARE(w.TemplateText(QStringLiteral("btHeader")), QStringLiteral("<Error>"));
        QCOMPARE(w.TemplateText(QStringLiteral("fsCatName")),
                 QStringLiteral("<CATALOG_NAME a=\"b\">%s</CATALOG_NAME>"));
        QCOMPARE(w.TemplateFormat(QStringLiteral("fsCatName"), QStringLiteral("A=B & <C>")),
                 QStringLiteral("<CATALOG_NAME a=\"b\">A=B &amp; &lt;C&gt;</CATALOG_NAME>"));
        QCOMPARE(w.TemplateFormat(QStringLiteral("fsCatId"), QStringLiteral("7")),
                 QStringLiteral("<CATALOG_ID>7</CATALOG_ID>"));
        QCOMPARE(w.TemplateFormat(QStringLiteral("fsCatVers"), QStringLiteral("9")),
                 QStringLiteral("<VERSION_WITHOUT_PLACEHOLDER/>"));
        QCOMPARE(w.TemplateText(QStringLiteral("etBMECat")), QStringLiteral("<Error>"));
    }

    void transactionTypeChoosesTheFrame_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("begin");
        QTest::addColumn<QString>("article");
        QTest::addColumn<QString>("groupMap");
        // clang-format off
        QTest::newRow("new catalogue") << 0 << "btNewCatalog"    << "btArticleNew" << "<ARTICLE_TO_CATALOGGROUP_MAP>";
        QTest::newRow("update")        << 1 << "btUpdateCatalog" << "btArticleNew" << "<ARTICLE_TO_CATALOGGROUP_MAP>";
        QTest::newRow("prices")        << 2 << "btUpdatePrice"   << "btArticleUpd" << "";
        QTest::newRow("unknown")       << 7 << "btNewCatalog"    << "btArticleNew" << "<ARTICLE_TO_CATALOGGROUP_MAP>";
        // clang-format on
    }

    void transactionTypeChoosesTheFrame()
    {
        QFETCH(int, type);
        QFETCH(QString, begin);
        QFETCH(QString, article);
        QFETCH(QString, groupMap);
        TBMECat w;
        w.SetTransactionType(type);
        QCOMPARE(w.TransactionType(), type);
        QCOMPARE(w.BeginKey(), begin);
        QCOMPARE(w.ArticleKey(), article);
        QCOMPARE(w.GroupMapTag, groupMap);
    }

    void settingsFillTheHeader()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("hvPTL.ini"));
        TIniFile(ini).WriteString(
            QStringLiteral("Motoso"), QStringLiteral("SupplierName"), QStringLiteral("Verwertung Süd"));
        TIniFile(ini).WriteString(QStringLiteral("Settings"), QStringLiteral("City"), QStringLiteral("Köln"));
        TBMECat w;
        w.ReadSettings(ini, QStringLiteral("Motoso"));
        QCOMPARE(w.SupplierName, QStringLiteral("Verwertung Süd"));
        QCOMPARE(w.AddressName, QStringLiteral("Verwertung Süd"));
        QCOMPARE(w.CatalogName, QStringLiteral("Verwertung Süd"));
        QCOMPARE(w.City, QStringLiteral("Köln"));
        QCOMPARE(w.Country, QStringLiteral("D"));
        QCOMPARE(w.Currency, QStringLiteral("EUR"));
        QCOMPARE(w.XmlDeclaration, QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"));
    }

    void missingTemplateFileLeavesAnEmptyOutput()
    {
        QTemporaryDir dir;
        Stock stock;
        TBMECat w;
        w.DatasetPtr = &stock.table;
        const QString file = dir.filePath(QStringLiteral("out.xml"));
        QVERIFY_THROWS_EXCEPTION(AppError, w.Execute(file, dir.filePath(QStringLiteral("fehlt.ini"))));
        QVERIFY(QFile::exists(file));
        QCOMPARE(readAll(file), QByteArray());
        QVERIFY_THROWS_EXCEPTION(AppError,
                                 w.Execute(dir.filePath(QStringLiteral("kein/ordner/out.xml")), installedTemplate()));
    }

    void vehicleTypesByKbaNumber()
    {
        TMemTable types;
        types.AddField(QStringLiteral("KTypNr"), FieldType::Integer);
        types.AddField(QStringLiteral("KBANr"), FieldType::String, 7);
        types.SetSortField(QStringLiteral("KBANr"));
        types.Open();
        types.AppendRecord({100, QStringLiteral("0603312")});
        types.AppendRecord({200, QStringLiteral("0005123")});
        types.AppendRecord({101, QStringLiteral("0603312")});
        types.AppendRecord({102, QStringLiteral("0603312")});
        types.AppendRecord({101, QStringLiteral("0600999")});
        TBMECat w;
        w.KTypeColumn = QStringLiteral("KTypNr");
        QStringList list;
        QVERIFY(!w.FindKTypes(QStringLiteral("0603312"), &list)); // no table yet
        w.KTypeTable = &types;
        QVERIFY(w.FindKTypes(QStringLiteral("0603312"), &list));
        QCOMPARE(list, (QStringList{"100", "101", "102"}));
        QVERIFY(!w.FindKTypes(QStringLiteral("0000000"), &list));
        QVERIFY(list.isEmpty());
        const QStringList kba{QStringLiteral("0603312"), QStringLiteral("0600999")};
        QVERIFY(w.CollectKTypes(&kba, &list));
        QCOMPARE(list, (QStringList{"100", "101", "102"})); // 101 once
        QVERIFY(!w.CollectKTypes(nullptr, &list));
        QVERIFY(!w.FindKTypes(QStringLiteral("0603312"), nullptr));
    }

    void pricesHaveTwoDecimalsAndAPoint_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // clang-format off
        QTest::newRow("12.5")      << 12.5    << "12.50";
        QTest::newRow("0.19")      << 0.19    << "0.19";
        QTest::newRow("zero")      << 0.0     << "0.00";
        QTest::newRow("thousands") << 1234.5  << "1234.50";
        QTest::newRow("negative")  << -92.44  << "-92.44";
        QTest::newRow("rounds")    << 19.999  << "20.00";
        // clang-format on
    }

    void pricesHaveTwoDecimalsAndAPoint()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(FormatPrice(value), text);
    }
};

QTEST_GUILESS_MAIN(TestBMECatWriter)
#include "tst_bmecat_writer.moc"
