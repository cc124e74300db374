/*
 * Tests TExportSummary, which a TExportRun fills while it walks its dataset: the count of articles
 * written, each skipped record with its reason, and the sizes of the export file and its ZIP
 * archive. Text and byReason are checked on summaries built by hand. SaveCsv is checked on the
 * bytes it writes and on a target it cannot write. Full runs over a fixture copy check that every
 * record is either written or skipped for the reason the settings predict, and that the written
 * count matches what the file holds. The Installation helper prepares that copy: it clears some
 * shipping costs, loads the whole stock as the export list and removes part of one section's
 * category mapping.
 */
#include "app/app_mod.h"
#include "db/data_mod.h"
#include "export/export_run.h"
#include "export/export_summary.h"
#include "export/image_packer.h"
#include "fixture_db.h"
#include "search/export_table_columns.h"
#include "table/mem_table.h"
#include "test_files.h"
#include "test_installation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The reason texts as the report file must hold them: Windows-1252 bytes, written out here by hand.
QByteArray reasonBytes(SkipReason reason)
{
    // Any value outside the three reasons gives an empty array, which leaves the reason column
    // empty in the expected report.
    switch (reason) {
    case SkipReason::NoCategory:
        return "Keine Kategorie-Zuordnung f\xFCr den Teilecode";
    case SkipReason::NoShippingCosts:
        return "Keine Versandkosten (das Format exportiert nur Teile mit Versandkosten)";
    case SkipReason::NoArticleWriter:
        return "Das Format schreibt keine Artikel";
    }
    return {};
}

// Builds the expected report: a header line, then one "stock number;reason" line per skipped
// record in list order, each ending in CR LF.
QByteArray reportBytes(const QList<TSkippedRecord>& skipped)
{
    QByteArray out("Lager-Nr.;Grund\r\n");
    for (const TSkippedRecord& r : skipped) {
        out += r.stockNo.toLatin1() + ';' + reasonBytes(r.reason) + "\r\n";
    }
    return out;
}

// Every tenth part loses its shipping costs, so the formats that need them leave some out.
const QStringList kChanges{QStringLiteral("UPDATE LAGER SET VERSANDKOSTEN = 0 WHERE MOD(LAGER_NR, 10) = 3"),
                           QStringLiteral("UPDATE LAGER SET VERSANDKOSTEN = NULL WHERE MOD(LAGER_NR, 10) = 7")};

// A fixture copy with parts without shipping costs, the whole stock as export list, and a Motoso
// mapping that lacks every third part code the stock uses.
struct Installation : TestInstallation
{
    // The export dataset, which open fills with every row the portelo query returns.
    TMemTable list;
    // The export folder inside the installation directory, ending in a slash so that file names
    // can be appended directly.
    QString out;
    // The part codes left in the mapping after thinOutMapping; the expected skips are derived from
    // this set.
    QSet<QString> mappedCodes;
    // Counts OnProgress calls; without zipping, a run makes exactly one call per record.
    int progressCalls = 0;

    Installation()
        : TestInstallation(kChanges)
    {
        out = dir.filePath(QStringLiteral("out/"));
        QDir().mkpath(out);
        // Both CSV sections get a TraderId setting before any run.
        for (const char* csv : {"Teilehaber", "ATM"}) {
            setting(QLatin1String(csv), QStringLiteral("TraderId"), QStringLiteral("H-4711"));
        }
    }

    // Connects, loads the stock and thins the mapping. It returns true only when the list holds at
    // least one record, so an empty fixture fails the test instead of passing with nothing
    // checked.
    bool open()
    {
        if (!connect()) {
            return false;
        }
        DefineExportTable(list);
        data->LoadQueryIntoTable(QStringLiteral("select * from portelo('')"), list);
        thinOutMapping();
        return list.RecordCount() > 0;
    }

    void thinOutMapping()
    {
        const QString file = prog + QStringLiteral("Sys/Motoso/PARTREF.TXT");
        const QList<QByteArray> lines = readFile(file).split('\n');
        QByteArray kept = lines.first() + '\n';
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray code = lines[i].split('\t').first().trimmed();
            if (code.isEmpty() || i % 3 == 0) {
                continue;
            }
            kept += lines[i] + '\n';
            mappedCodes.insert(QString::fromLatin1(code));
        }
        // QVERIFY in a void helper returns only from the helper, but QTest has already recorded
        // the failure.
        QVERIFY(writeFile(file, kept));
    }

    // Each call builds a new run over the same list and image folder, with a progress callback
    // that only counts calls and never cancels.
    std::unique_ptr<TExportRun> run()
    {
        auto r = std::make_unique<TExportRun>(*app, *data, ui);
        r->Init(ExportSource{.dataset = &list, .recordCount = list.RecordCount(), .imageFolder = images()});
        r->OnProgress = [this](int, bool&) { ++progressCalls; };
        return r;
    }
};

} // namespace

class TestExportSummary : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { SKIP_WITHOUT_FIXTURE_GENERATOR(); }

    // Each row gives the written count, the skip reasons as integers cast to SkipReason, the file
    // and archive sizes with -1 meaning absent, and the expected text. A size of 0 is still named,
    // and per-reason lines follow the reasons' order rather than their order of appearance: 2, 1,
    // 2, 3 gives counts 1, 2 and 1.
    void textCountsByReasonAndNamesTheSizes_data()
    {
        QTest::addColumn<int>("written");
        QTest::addColumn<QList<int>>("reasons");
        QTest::addColumn<qint64>("fileSize");
        QTest::addColumn<qint64>("archiveSize");
        QTest::addColumn<QString>("expected");
        // clang-format off
        QTest::newRow("nothing left out, no file") << 0 << QList<int>{} << qint64(-1) << qint64(-1)
            << "0 Artikel geschrieben, 0 Datensätze übersprungen.";
        QTest::newRow("one left out, file only")   << 5 << QList<int>{2} << qint64(1234567) << qint64(-1)
            << "5 Artikel geschrieben, 1 Datensatz übersprungen.\n"
               "  Keine Versandkosten (das Format exportiert nur Teile mit Versandkosten): 1\n"
               "Exportdatei 1.234.567 Bytes";
        QTest::newRow("reasons in their order")    << 800 << QList<int>{2, 1, 2, 3} << qint64(0) << qint64(99)
            << "800 Artikel geschrieben, 4 Datensätze übersprungen.\n"
               "  Keine Kategorie-Zuordnung für den Teilecode: 1\n"
               "  Keine Versandkosten (das Format exportiert nur Teile mit Versandkosten): 2\n"
               "  Das Format schreibt keine Artikel: 1\n"
               "Exportdatei 0 Bytes, ZIP-Archiv 99 Bytes";
        // clang-format on
    }

    // Skipped records get the stock numbers 100, 101 and so on. Besides the text, the test checks
    // that Walked equals written plus skipped and that the byReason counts add up to the number
    // skipped.
    void textCountsByReasonAndNamesTheSizes()
    {
        QFETCH(int, written);
        QFETCH(QList<int>, reasons);
        QFETCH(qint64, fileSize);
        QFETCH(qint64, archiveSize);
        QFETCH(QString, expected);
        TExportSummary s;
        s.written = written;
        for (int i = 0; i < reasons.size(); ++i) {
            s.skipped.append({QString::number(100 + i), static_cast<SkipReason>(reasons[i])});
        }
        s.fileSize = fileSize;
        s.archiveSize = archiveSize;
        QCOMPARE(s.Text(), expected);
        QCOMPARE(s.Walked(), written + static_cast<int>(reasons.size()));
        int counted = 0;
        for (int n : s.byReason()) {
            counted += n;
        }
        QCOMPARE(counted, static_cast<int>(reasons.size()));
    }

    // SaveCsv replaces an existing report with exactly the expected bytes.
    void reportIsReplacedOnlyWhenWritten()
    {
        QTemporaryDir dir;
        TExportSummary s;
        s.skipped = {{QStringLiteral("17"), SkipReason::NoCategory},
                     {QStringLiteral("4711"), SkipReason::NoShippingCosts}};
        const QString file = dir.filePath(QStringLiteral("bericht.csv"));
        QVERIFY(writeFile(file, "older report\r\n"));
        QString error;
        QVERIFY2(s.SaveCsv(file, &error), qPrintable(error));
        QCOMPARE(readFile(file), reportBytes(s.skipped));

        // A folder in the file's place: an error naming the file, nothing else written.
        const QString blocked = dir.filePath(QStringLiteral("ordner"));
        QVERIFY(QDir().mkpath(blocked));
        // The target is a folder, so the save must fail with an error naming that path and leave
        // no other file, hidden ones included.
        QVERIFY(!s.SaveCsv(blocked, &error));
        QVERIFY2(error.contains(blocked), qPrintable(error));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("bericht.csv")});
    }

    // Each row sets one section's Zip, shipping-only, free-shipping and add-to-price flags. It
    // lists the reasons that must occur at least once, so the row fails if the fixture stops
    // holding the cases it covers.
    void everyRecordIsWrittenOrSkippedWithItsReason_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<bool>("onlyWithShipping");
        QTest::addColumn<bool>("freeShipping");
        QTest::addColumn<bool>("addShippingToPrice");
        QTest::addColumn<bool>("zip");
        QTest::addColumn<QList<int>>("occurring"); // the reasons that must occur in this fixture
        const int cat = static_cast<int>(SkipReason::NoCategory);
        const int ship = static_cast<int>(SkipReason::NoShippingCosts);
        const int none = static_cast<int>(SkipReason::NoArticleWriter);
        // clang-format off
        QTest::newRow("Motoso: no mapping, no shipping")       << "Motoso"        << true  << false << false << false << QList<int>{cat, ship};
        QTest::newRow("Motoso: no mapping only")               << "Motoso"        << false << false << false << true  << QList<int>{cat};
        QTest::newRow("Zedor: no shipping")                    << "Zedor"         << true  << false << false << false << QList<int>{ship};
        QTest::newRow("Zedor: everything written")             << "Zedor"         << false << false << false << false << QList<int>{};
        // Only the Motoso section skips parts without a category mapping; here unmapped parts are
        // written and only shipping skips occur.
        QTest::newRow("Autoteile Plus: unmapped still written") << "AutoteilePlus" << true  << false << false << false << QList<int>{ship};
        QTest::newRow("Teilehaber: no shipping, zipped")       << "Teilehaber"    << true  << false << false << true  << QList<int>{ship};
        // For the CSV sections, free shipping prevents shipping skips unless shipping is also
        // added to the price, as the next row shows.
        QTest::newRow("ATM: free shipping added to price")     << "ATM"           << true  << true  << true  << false << QList<int>{ship};
        QTest::newRow("ATM: free shipping, price unchanged")   << "ATM"           << true  << true  << false << false << QList<int>{};
        // A section without an article writer skips every record.
        QTest::newRow("AutoScout: no article writer")          << "AutoScout"     << true  << false << false << false << QList<int>{none};
        // clang-format on
    }

    // Derives the expected skips record by record from the settings and the fixture, runs the
    // export, and compares the summary, the file and the saved report with that expectation.
    void everyRecordIsWrittenOrSkippedWithItsReason()
    {
        QFETCH(QString, section);
        QFETCH(bool, onlyWithShipping);
        QFETCH(bool, freeShipping);
        QFETCH(bool, addShippingToPrice);
        QFETCH(bool, zip);
        QFETCH(QList<int>, occurring);
        Installation inst;
        QVERIFY(inst.open());
        const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
        inst.setting(section, QStringLiteral("Zip"), flag(zip));
        inst.setting(section, QStringLiteral("OnlyPartsWithShippingCosts"), flag(onlyWithShipping));
        inst.setting(section, QStringLiteral("FreeShipping"), flag(freeShipping));
        inst.setting(section, QStringLiteral("AddShippingCostToPrice"), flag(addShippingToPrice));
        // The CSV sections differ in the free-shipping rule, the file name and the way articles
        // are counted in the file.
        const bool csv = section == QLatin1String("Teilehaber") || section == QLatin1String("ATM");

        // What the settings and the fixture say, record by record.
        QList<TSkippedRecord> expected;
        for (inst.list.First(); !inst.list.Eof(); inst.list.Next()) {
            const QString stockNo = inst.list.FieldByName(QStringLiteral("LAGER_NR")).AsString();
            const bool noShipping = inst.list.FieldByName(QStringLiteral("VERSANDKOSTEN")).AsFloat() <= 0;
            const bool mapped =
                inst.mappedCodes.contains(inst.list.FieldByName(QStringLiteral("PART_CODE")).AsString());
            if (section == QLatin1String("AutoScout")) {
                expected.append({stockNo, SkipReason::NoArticleWriter});
            } else if (section == QLatin1String("Motoso") && !mapped) {
                expected.append({stockNo, SkipReason::NoCategory});
            } else if (noShipping && onlyWithShipping && !(csv && freeShipping && !addShippingToPrice)) {
                expected.append({stockNo, SkipReason::NoShippingCosts});
            }
        }

        auto run = inst.run();
        const QString file = inst.out + (csv ? QStringLiteral("export.csv") : QStringLiteral("export.xml"));
        run->RunExport(section, file, true, 0);
        const TExportSummary& summary = run->Summary();

        QCOMPARE(summary.Walked(), inst.list.RecordCount());
        if (!zip) { // the packer reports its progress through the same callback
            QCOMPARE(inst.progressCalls, inst.list.RecordCount());
        }
        // Written articles and expected skips together must cover every record exactly once.
        QCOMPARE(summary.written + static_cast<int>(expected.size()), inst.list.RecordCount());
        QStringList got;
        QStringList want;
        for (const TSkippedRecord& r : summary.skipped) {
            got << r.stockNo + QLatin1Char(' ') + r.Text();
        }
        for (const TSkippedRecord& r : expected) {
            want << r.stockNo + QLatin1Char(' ') + r.Text();
        }
        // The lists are compared in walk order, so the run must record its skips in dataset order
        // with the same reason texts.
        QCOMPARE(got, want);
        const QMap<SkipReason, int> counts = summary.byReason();
        // byReason has entries only for reasons that occurred, so its size equals the number of
        // listed reasons.
        QCOMPARE(counts.size(), occurring.size());
        for (int reason : occurring) {
            QVERIFY2(counts.value(static_cast<SkipReason>(reason)) > 0, "the fixture holds a record of each reason");
        }

        // The count of written articles is what the file holds.
        const QByteArray bytes = readFile(file);
        // When nothing is written, the run ends empty and records no file size.
        if (summary.written == 0) {
            QCOMPARE(run->Status(), int(ExportEmpty));
            QCOMPARE(summary.fileSize, qint64(-1));
        } else {
            QCOMPARE(run->Status(), int(ExportFinished));
            // CSV articles are the CR LF lines minus the header line, and XML articles are counted
            // by their SUPPLIER_AID elements.
            const qsizetype articles = csv ? bytes.count("\r\n") - 1 : bytes.count("<SUPPLIER_AID>");
            QCOMPARE(articles, qsizetype(summary.written));
            QCOMPARE(summary.fileSize, QFileInfo(file).size());
            // An archive size is recorded only when zipping, and it is taken from the ZIP name
            // that TImagePacker derives from the export file.
            QCOMPARE(summary.archiveSize, zip ? QFileInfo(TImagePacker::ZipFileName(file)).size() : qint64(-1));
            QVERIFY(summary.fileSize > 0);
        }

        const QString report = inst.out + QStringLiteral("bericht.csv");
        QString error;
        QVERIFY2(summary.SaveCsv(report, &error), qPrintable(error));
        // The saved report must match the expected list byte for byte, Windows-1252 reason texts
        // included.
        QCOMPARE(readFile(report), reportBytes(expected));

        // A second run starts from nothing.
        run->RunExport(section, file, true, 0);
        QCOMPARE(run->Summary().Walked(), inst.list.RecordCount());
        QCOMPARE(run->Summary().skipped.size(), expected.size());
    }

    // A cancelled run counts the records it walked through, and only those.
    void aCancelledRunCountsTheRecordsItSaw()
    {
        Installation inst;
        QVERIFY(inst.open());
        inst.setting(QStringLiteral("Motoso"), QStringLiteral("Zip"), QStringLiteral("0"));
        auto run = inst.run();
        // The callback asks to cancel once the reported percentage reaches 50, so the run stops
        // partway through the list.
        run->OnProgress = [&inst](int percentage, bool& cancel) {
            ++inst.progressCalls;
            cancel = percentage >= 50;
        };
        run->RunExport(QStringLiteral("Motoso"), inst.out + QStringLiteral("abbruch.xml"), true, 0);
        QCOMPARE(run->Status(), int(ExportCancelled));
        const TExportSummary& summary = run->Summary();
        QVERIFY(inst.progressCalls < inst.list.RecordCount());
        // Walked matches the number of callback calls, so only the records seen before the cancel
        // are counted.
        QCOMPARE(summary.Walked(), inst.progressCalls);
        QVERIFY(summary.written > 0);
        // The records seen before the cancel must include both written and skipped ones.
        QVERIFY(!summary.skipped.isEmpty());
        // A cancelled run records no file size, just like an empty one.
        QCOMPARE(summary.fileSize, qint64(-1));
    }
};

// QTEST_GUILESS_MAIN creates the QCoreApplication for the test without a GUI.
QTEST_GUILESS_MAIN(TestExportSummary)
#include "tst_export_summary.moc"
