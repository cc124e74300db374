/*
 * Tests TBMECat, which writes a BMECat catalogue around articles taken from a dataset.
 * Execute(file, template) loads the key=text entries of the template and writes the header and the
 * transaction frame from them. It calls OnArticle for each record and OnProgress with a percentage
 * that may cancel the run, and it leaves the previous output file as it was when the run fails or
 * is cancelled. Stock supplies records, writeArticle and writeArticleWithFeature act as a format's
 * article writer, and wellFormed runs xmllint. Further tests cover template parsing, transaction
 * types, settings, vehicle-type lookup and price formatting.
 */
#include "app/app_error.h"
#include "app/ini_file.h"
#include "export/bmecat_writer.h"
#include "export/xml_text.h"
#include "table/mem_table.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString installedTemplate()
{
    // The Motoso template installed next to the test binary, used by every test that is not about
    // the template itself.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/Sys/Motoso/BMECatSpez.ini");
}

bool writeFile(const QString& file, const QByteArray& bytes)
{
    QFile f(file);
    // True only when the whole buffer was written.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readAll(const QString& file)
{
    QFile f(file);
    // "<missing>" tells an absent file apart from an empty one, a difference several tests check.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Three records; the article writer takes every one whose number is not odd when asked.
struct Stock
{
    TMemTable table;
    // Numbers start at 4711, and each description holds &, <, > and a CDATA terminator so that
    // escaping is exercised.
    Stock(int rows = 3)
    {
        table.AddField(QStringLiteral("LAGER_NR"), FieldType::Integer);
        table.AddField(QStringLiteral("ETEIL_BEZ"), FieldType::String, 60);
        table.Open();
        for (int i = 1; i <= rows; ++i) {
            table.AppendRecord({4710 + i, QStringLiteral("Tür & Haube <%1> ]]> ende").arg(i)});
        }
        // Rewinds so Execute starts at the first record.
        table.First();
    }
};

// Minimal article writer: it opens the article with the template entry for the current transaction
// type, writes the number and description, and closes the article. Setting ArticleWritten is what
// lets a buffered run keep its file.
void writeArticle(TBMECat& w)
{
    const Dataset& d = *w.DatasetPtr;
    w.WriteTemplate(w.ArticleKey());
    w.WriteLine(
        QStringLiteral("<SUPPLIER_AID>%1</SUPPLIER_AID>").arg(d.FieldByName(QStringLiteral("LAGER_NR")).AsInteger()));
    w.WriteLine(QStringLiteral("<ARTICLE_DETAILS>"));
    // CDataSafe splits the ]]> in the description so the CDATA section does not end early.
    w.WriteLine(QStringLiteral("<DESCRIPTION_SHORT><![CDATA[%1]]></DESCRIPTION_SHORT>")
                    .arg(CDataSafe(d.FieldByName(QStringLiteral("ETEIL_BEZ")).AsString())));
    w.WriteLine(QStringLiteral("</ARTICLE_DETAILS>"));
    w.WriteLine(QStringLiteral("</ARTICLE>"));
    w.ArticleWritten = true;
}

// An article with one feature written through the template's feature entries, as the format's article writers do.
void writeArticleWithFeature(TBMECat& w)
{
    // Same article frame as writeArticle, but the feature block goes through the template entries
    // that a damaged template may lack.
    w.WriteTemplate(w.ArticleKey());
    w.WriteLine(QStringLiteral("<SUPPLIER_AID>%1</SUPPLIER_AID>")
                    .arg(w.DatasetPtr->FieldByName(QStringLiteral("LAGER_NR")).AsInteger()));
    w.WriteTemplate(QStringLiteral("btFeatures"));
    w.WriteFormatted(QStringLiteral("fsFeature"), QStringLiteral("KBA"));
    w.WriteFormatted(QStringLiteral("fsFeatureValue"), QStringLiteral("0603312"));
    w.WriteTemplate(QStringLiteral("etFeatures"));
    w.WriteLine(QStringLiteral("</ARTICLE>"));
    w.ArticleWritten = true;
}

// Returns false with a hint when xmllint is not installed, so a missing tool fails the test
// instead of letting it pass.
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
    // The same three records written straight to the file and through the buffer must give
    // identical bytes, and afterwards the table must be at Eof.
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
            // Header values with markup characters, a CDATA terminator and non-ASCII text.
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
        // The declaration names ISO-8859-1 and the bytes follow it: umlauts are single bytes and
        // there is no byte order mark.
        QVERIFY(xml.startsWith(
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<BMECAT version=\"1.2\">\r\n<HEADER>\r\n"));
        QVERIFY(xml.endsWith("</T_NEW_CATALOG>\r\n</BMECAT>\r\n"));
        // Equal counts of CR LF and of LF mean there is no bare LF.
        QCOMPARE(xml.count("\r\n"), xml.count('\n')); // every line ends in CR LF
        // The terminator in the catalog name is split across two CDATA sections, and the name
        // itself is not escaped inside them.
        QVERIFY(xml.contains("<CATALOG_NAME><![CDATA[Lager=Teile ]]]]><![CDATA[> \x80]]></CATALOG_NAME>"));
        QVERIFY(xml.contains("<SUPPLIER_NAME><![CDATA[M\xFCller & S\xF6hne <GmbH>]]></SUPPLIER_NAME>"));
        QCOMPARE(xml.count("<ARTICLE mode=\"new\">"), 3);
        QVERIFY(!xml.startsWith("\xEF\xBB\xBF"));
    }

    // Execute returns false whenever no article was written. Direct mode has already written the
    // frame, so its file holds an empty transaction, while buffered mode leaves the file empty.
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

    void cancelStopsAfterTheCurrentRecordAndKeepsThePreviousFile_data()
    {
        QTest::addColumn<bool>("direct");
        QTest::newRow("direct") << true;
        QTest::newRow("buffered") << false;
    }

    void cancelStopsAfterTheCurrentRecordAndKeepsThePreviousFile()
    {
        QFETCH(bool, direct);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("out.xml"));
        // An earlier output that a failed run must leave untouched.
        const QByteArray older("<catalogue of yesterday/>\r\n");
        QVERIFY(writeFile(file, older));
        Stock stock(10);
        TBMECat w;
        w.DatasetPtr = &stock.table;
        w.DirectWrite = direct;
        w.RecordCount = 10;
        w.OnArticle = writeArticle;
        QList<int> percentages;
        // Called once per record; cancelling on the second call stops the run after record 2.
        w.OnProgress = [&](TBMECat&, int percentage, bool& cancel) {
            percentages.append(percentage);
            cancel = percentages.size() == 2;
        };
        QVERIFY(!w.Execute(file, installedTemplate()));
        // With RecordCount 10, each record adds 10 %: record 1 reports 10 and record 2 reports 20.
        QCOMPARE(percentages, (QList<int>{10, 20}));
        QCOMPARE(readAll(file), older);
        // No other file remains in the folder, hidden ones included.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.xml")});
    }

    void unknownRecordCountShowsNoProgressInsteadOfDividingByZero()
    {
        QTemporaryDir dir;
        Stock stock;
        TBMECat w;
        w.DatasetPtr = &stock.table;
        // A count of 0 makes every report 0, one for each of the three records, and the run still
        // succeeds.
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
        // The first line of the file is never read as an entry. Keys match regardless of case, LF,
        // CR and CR LF all end a line, the first of two equal keys wins, and a key ends at the
        // first '='.
        f.write("btHeader=<FIRST_LINE_NEVER_COUNTS>\r\n"
                "FSCATNAME=<CATALOG_NAME a=\"b\">%s</CATALOG_NAME>\r\n"
                "btNewCatalog=<T_NEW_CATALOG>\n"
                "fsCatId=<CATALOG_ID>%s</CATALOG_ID>\r"
                "fsCatId=<SECOND/>\r\n"
                "fsCatVers=<VERSION_WITHOUT_PLACEHOLDER/>\r\n");
        f.close();
        TBMECat w;
        w.LoadTemplates(templ);
        // A key that is skipped or not present yields the text "<Error>".
        QCOMPARE(w.TemplateText(QStringLiteral("btHeader")), QStringLiteral("<Error>"));
        QCOMPARE(w.TemplateText(QStringLiteral("fsCatName")),
                 QStringLiteral("<CATALOG_NAME a=\"b\">%s</CATALOG_NAME>"));
        // TemplateFormat escapes the value as XML text and puts it in place of %s.
        QCOMPARE(w.TemplateFormat(QStringLiteral("fsCatName"), QStringLiteral("A=B & <C>")),
                 QStringLiteral("<CATALOG_NAME a=\"b\">A=B &amp; &lt;C&gt;</CATALOG_NAME>"));
        QCOMPARE(w.TemplateFormat(QStringLiteral("fsCatId"), QStringLiteral("7")),
                 QStringLiteral("<CATALOG_ID>7</CATALOG_ID>"));
        // Without %s in the entry, the value is dropped.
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
        // Only the supplier name is written in the format's own section, and only the city in
        // Settings.
        TIniFile(ini).WriteString(
            QStringLiteral("Motoso"), QStringLiteral("SupplierName"), QStringLiteral("Verwertung Süd"));
        TIniFile(ini).WriteString(QStringLiteral("Settings"), QStringLiteral("City"), QStringLiteral("Köln"));
        TBMECat w;
        w.ReadSettings(ini, QStringLiteral("Motoso"));
        QCOMPARE(w.SupplierName, QStringLiteral("Verwertung Süd"));
        // Address and catalog name fall back to the supplier name; country, currency and the XML
        // declaration have fixed defaults.
        QCOMPARE(w.AddressName, QStringLiteral("Verwertung Süd"));
        QCOMPARE(w.CatalogName, QStringLiteral("Verwertung Süd"));
        QCOMPARE(w.City, QStringLiteral("Köln"));
        QCOMPARE(w.Country, QStringLiteral("D"));
        QCOMPARE(w.Currency, QStringLiteral("EUR"));
        QCOMPARE(w.XmlDeclaration, QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"));
    }

    void damagedTemplateFailsTheRunAndKeepsThePreviousFile_data()
    {
        // Each row holds the template bytes (null for no file), the transaction type, whether an
        // article writer is set, and the expected message, or an empty message when the run must
        // succeed.
        QTest::addColumn<QByteArray>("templ");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("articles");
        QTest::addColumn<QString>("message");

        const QByteArray installed = readAll(installedTemplate());
        // Removes the line that holds key, found through the line break before it, up to and
        // including its own line break.
        const auto without = [&installed](const QByteArray& key) {
            QByteArray t = installed;
            const qsizetype at = t.indexOf("\n" + key + "=") + 1;
            return t.remove(at, t.indexOf('\n', at) + 1 - at);
        };
        // The messages take the template path and the key; in the rows a '|' separates message and
        // key, and the test splits them again.
        const QString missing = QStringLiteral("In der Vorlagendatei %1 fehlt der Eintrag %2.");
        const QString cut = QStringLiteral("In der Vorlagendatei %1 ist der Eintrag %2 leer oder unvollständig.");
        // 2048 bytes of a repeating pattern that contains no template entries.
        QByteArray binary;
        for (int i = 0; i < 2048; ++i) {
            binary.append(static_cast<char>((i * 37) % 256));
        }
        // Offsets into two entries, used to cut the template inside a tag and inside a CDATA
        // section.
        const qsizetype zip = installed.indexOf("fsAddressZip=");
        const qsizetype cdata = installed.indexOf("fsCatName=");
        // clang-format off
        QTest::newRow("file missing")             << QByteArray()                                 << 0 << true  << QStringLiteral("kann nicht geöffnet werden");
        QTest::newRow("empty")                    << QByteArray("")                               << 0 << true  << missing + "|fsBMECatVers";
        QTest::newRow("binary")                   << binary                                       << 0 << true  << missing + "|fsBMECatVers";
        QTest::newRow("cut at a line end")        << installed.left(installed.indexOf("etAddress=")) << 0 << true << missing + "|etAddress";
        QTest::newRow("cut inside a tag")         << installed.left(zip + 17)                     << 0 << true  << cut + "|fsAddressZip";
        QTest::newRow("cut inside CDATA")         << installed.left(cdata + 33)                   << 0 << true  << cut + "|fsCatName";
        QTest::newRow("cut after the equals sign") << installed.left(installed.indexOf("btHeader=") + 9) << 0 << true << cut + "|btHeader";
        // The entries of a transaction type are only required for that type: a missing
        // btArticleUpd fails type 2 but not type 0, and feature entries only matter when an
        // article writer is set.
        QTest::newRow("update entry missing")     << without("btUpdateCatalog")                  << 1 << true  << missing + "|btUpdateCatalog";
        QTest::newRow("price article missing")    << without("btArticleUpd")                     << 2 << true  << missing + "|btArticleUpd";
        QTest::newRow("feature entry missing")    << without("fsFeatureValue")                   << 0 << true  << missing + "|fsFeatureValue";
        QTest::newRow("others' entries missing")  << without("btArticleUpd")                     << 0 << true  << QString();
        QTest::newRow("no writer, no features")   << without("fsFeature")                        << 0 << false << QString();
        // clang-format on
    }

    void damagedTemplateFailsTheRunAndKeepsThePreviousFile()
    {
        QFETCH(QByteArray, templ);
        QFETCH(int, mode);
        QFETCH(bool, articles);
        QFETCH(QString, message);

        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("vorlage")));
        const QString templateFile = dir.filePath(QStringLiteral("vorlage/BMECatSpez.ini"));
        // isNull rather than isEmpty, so the "empty" row still creates the file.
        if (!templ.isNull()) {
            QVERIFY(writeFile(templateFile, templ));
        }
        const QString file = dir.filePath(QStringLiteral("out.xml"));
        const QByteArray older("<catalogue of yesterday/>\r\n");
        QVERIFY(writeFile(file, older));

        Stock stock;
        TBMECat w;
        w.DatasetPtr = &stock.table;
        w.RecordCount = 3;
        w.SetTransactionType(mode);
        if (articles) {
            w.OnArticle = writeArticleWithFeature;
        }
        if (message.isEmpty()) {
            // Without an article writer nothing is exported: the file is left empty.
            QCOMPARE(w.Execute(file, templateFile), articles);
            if (articles) {
                QString lint;
                QVERIFY2(wellFormed(file, &lint), qPrintable(lint));
            } else {
                QCOMPARE(readAll(file), QByteArray());
            }
            return;
        }
        try {
            // The error must be an AppError whose message names the template path and the key.
            w.Execute(file, templateFile);
            QFAIL("the run reported success");
        } catch (const AppError& error) {
            const QStringList parts = message.split(QLatin1Char('|'));
            const QString expected = parts.size() == 2 ? parts[0].arg(templateFile, parts[1]) : parts[0];
            QVERIFY2(error.message().contains(expected), qPrintable(error.message()));
        }
        // Whatever the damage, the old output survives and no other file is left.
        QCOMPARE(readAll(file), older);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("out.xml")});
    }

    void installedTemplatesServeEveryFormatAndMode_data()
    {
        QTest::addColumn<QString>("templateFile");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QByteArray>("article");
        const QString sys = QCoreApplication::applicationDirPath() + QStringLiteral("/Sys/");
        const QList<QByteArray> frames{"T_NEW_CATALOG", "T_UPDATE_PRODUCTS", "T_UPDATE_PRICES"};
        const QList<QByteArray> modes{"new", "new", "update"};
        // One row for each folder under Sys that holds a template, times each of the three
        // transaction types.
        for (const QString& format : QDir(sys).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString templ = sys + format + QStringLiteral("/BMECatSpez.ini");
            if (!QFile::exists(templ)) {
                continue;
            }
            for (int mode = 0; mode < 3; ++mode) {
                QTest::addRow("%s %d", qPrintable(format), mode)
                    << templ << mode << frames[mode] << "<ARTICLE mode=\"" + modes[mode] + "\">";
            }
        }
    }

    void installedTemplatesServeEveryFormatAndMode()
    {
        QFETCH(QString, templateFile);
        QFETCH(int, mode);
        QFETCH(QByteArray, frame);
        QFETCH(QByteArray, article);
        QTemporaryDir dir;
        Stock stock;
        TBMECat w;
        w.DatasetPtr = &stock.table;
        w.RecordCount = 3;
        w.SetTransactionType(mode);
        w.OnArticle = writeArticleWithFeature;
        const QString file = dir.filePath(QStringLiteral("out.xml"));
        // Every installed template must carry all the entries that the frame and
        // writeArticleWithFeature need.
        QVERIFY(w.Execute(file, templateFile));
        QString lint;
        QVERIFY2(wellFormed(file, &lint), qPrintable(lint));
        const QByteArray xml = readAll(file);
        QVERIFY(xml.contains("<" + frame));
        QVERIFY(xml.contains("</" + frame + ">\r\n</BMECAT>\r\n"));
        QCOMPARE(xml.count(article), 3);
        // In every installed template, fsFeature puts the feature name in CDATA.
        QCOMPARE(xml.count("<FNAME><![CDATA[KBA]]></FNAME>"), 3);
        // "<Error>" in the output would mean an entry was asked for that the template lacks.
        QVERIFY(!xml.contains("<Error>"));
    }

    void anOutputThatCannotBeCreatedIsReported()
    {
        QTemporaryDir dir;
        Stock stock;
        TBMECat w;
        w.DatasetPtr = &stock.table;
        // A path into folders that do not exist must raise AppError, not just return false.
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
        // The KTypes of 0603312 are spread among rows of other numbers; the KBANr sort field
        // brings them together for the lookup.
        types.AppendRecord({100, QStringLiteral("0603312")});
        types.AppendRecord({200, QStringLiteral("0005123")});
        types.AppendRecord({101, QStringLiteral("0603312")});
        types.AppendRecord({102, QStringLiteral("0603312")});
        types.AppendRecord({101, QStringLiteral("0600999")});
        TBMECat w;
        w.KTypeColumn = QStringLiteral("KTypNr");
        QStringList list;
        // Without KTypeTable, the lookup finds nothing.
        QVERIFY(!w.FindKTypes(QStringLiteral("0603312"), &list)); // no table yet
        w.KTypeTable = &types;
        QVERIFY(w.FindKTypes(QStringLiteral("0603312"), &list));
        // All three KTypes of 0603312 come back as text.
        QCOMPARE(list, (QStringList{"100", "101", "102"}));
        // An unknown number returns false and leaves the list empty.
        QVERIFY(!w.FindKTypes(QStringLiteral("0000000"), &list));
        QVERIFY(list.isEmpty());
        const QStringList kba{QStringLiteral("0603312"), QStringLiteral("0600999")};
        // CollectKTypes merges the types of several numbers and adds each KType once; 101 appears
        // under both numbers.
        QVERIFY(w.CollectKTypes(&kba, &list));
        QCOMPARE(list, (QStringList{"100", "101", "102"})); // 101 once
        // A null list or a null KBA list gives false.
        QVERIFY(!w.CollectKTypes(nullptr, &list));
        QVERIFY(!w.FindKTypes(QStringLiteral("0603312"), nullptr));
    }

    // Two decimals, a decimal point, no thousands separator, the sign kept, and 19.999 rounded up
    // to 20.00.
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
