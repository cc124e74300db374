/*
 * Runs the portelo-export command-line exporter end to end as a child process and checks its exit
 * code, standard error, standard output and the files it writes or leaves alone. Each test builds
 * its own Installation: a temporary program folder with a copy of the parts database, settings
 * written into hvPTL.ini, and a run method that starts the program with a fixed environment and
 * returns a Result. The helpers readArticles and vehicleFeatures read the BMEcat output, and
 * saveShortList builds a saved export list through the data module. Because every test owns its
 * temporary folder, the tests share no state and may run in any order. The exit codes the tests
 * expect are 0 success, 3 nothing to export, 4 cancelled, 5 database, 6 failure while writing, 7
 * upload and 64 wrong usage.
 */
#include "app/app_mod.h"
#include "app/ini_file.h"
#include "app/messages.h"
#include "app/password_scrambler.h"
#include "db/data_mod.h"
#include "db/fb_database.h"
#include "export/image_packer.h"
#include "fixture_db.h"
#include "ftp_server_facts.h"
#include "scripted_user_interaction.h"
#include "search/export_table_columns.h"
#include "ssh_server_facts.h"
#include "table/mem_table.h"
#include "test_files.h"
#include "transfer/ssh_host_keys.h"
#include "transfer/upload_log.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <QXmlStreamReader>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Path of the exporter beside the test executable. Only initTestCase uses it, to decide whether
// the whole suite can run; the tests themselves start the copy inside each Installation.
QString installedProgram()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/portelo-export");
}

// What one run of the exporter left behind.
struct Result
{
    // Stays -1 when run gives up after its timeout, and becomes -2 when the process did not end
    // normally, so neither can be mistaken for a code the exporter returns.
    int exitCode = -1;
    // Both streams are decoded as UTF-8, which matches the LC_ALL=C.UTF-8 that run sets for the
    // child.
    QString out;
    QString err;
};

// The stock numbers of the articles of a BMEcat file, empty when the file is not well-formed XML.
struct Articles
{
    // Stays false when the file cannot be opened, so a missing file fails the same checks as
    // broken XML.
    bool wellFormed = false;
    QString error;
    // A set, so a stock number that appears twice counts once; a SUPPLIER_AID that is not a number
    // is stored as 0 by toInt.
    QSet<int> stockNumbers;
    // Counts MIME_SOURCE start elements, one for each picture reference in the file.
    int pictures = 0;
};

// Streams through the whole file once, collecting every SUPPLIER_AID and counting every
// MIME_SOURCE wherever it is nested; well-formedness is decided only after the last token.
Articles readArticles(const QString& file)
{
    Articles a;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        a.error = QStringLiteral("cannot open ") + file;
        return a;
    }
    QXmlStreamReader xml(&f);
    while (!xml.atEnd()) {
        // Only start elements carry anything this reader needs; text, end elements and the
        // document prolog are skipped.
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        if (xml.name() == QLatin1String("SUPPLIER_AID")) {
            // readElementText reads up to the matching end element, so the reader continues after
            // SUPPLIER_AID without seeing its text a second time.
            a.stockNumbers.insert(xml.readElementText().toInt());
        } else if (xml.name() == QLatin1String("MIME_SOURCE")) {
            ++a.pictures;
        }
    }
    // The loop also stops on a parse error, so hasError is what tells a complete document apart
    // from one that was cut off or malformed.
    a.wellFormed = !xml.hasError();
    // Replaces the open-failure text only on this path; callers print it when wellFormed is false.
    a.error = xml.errorString();
    return a;
}

// An installation of the exporter in its own program folder (the executable,
// the installed tree, a client-library file so local mode applies) with a copy
// of the parts-database fixture.
struct Installation
{
    // Everything the test writes lives under this folder and is deleted with the Installation, so
    // no test can see another test's files.
    QTemporaryDir dir;
    // prog, db and out all end in a slash, so the code appends file names to them directly, as in
    // prog + "hvPTL.ini".
    QString prog;
    QString db;
    QString out;

    // The order matters: the output folder is made first, then the program and database are
    // installed, and only then are the settings written into the installed hvPTL.ini.
    Installation()
    {
        prog = dir.filePath(QStringLiteral("prog/"));
        db = dir.filePath(QStringLiteral("db/"));
        out = dir.filePath(QStringLiteral("out/"));
        QDir().mkpath(out);
        FixtureDb::installProgram(prog, db, {QStringLiteral("portelo-export")});
        // Points the image folder into the database copy, which is where wholeStockExport expects
        // the exporter to find the pictures it references.
        setting(QStringLiteral("Settings"), QStringLiteral("ImagePath"), db + QStringLiteral("Bilder/"));
        // Motoso writes a plain XML file unless a test sets Zip back to 1, so most tests can read
        // the output directly.
        setting(QStringLiteral("Motoso"), QStringLiteral("Zip"), QStringLiteral("0"));
        // Parts without shipping costs are exported too, so every listed part shows in the file.
        setting(QStringLiteral("Motoso"), QStringLiteral("OnlyPartsWithShippingCosts"), QStringLiteral("0"));
    }

    // Opens hvPTL.ini in the program folder for each call and writes one value, so a setting is on
    // disk before the next run starts.
    void setting(const QString& section, const QString& key, const QString& value) const
    {
        TIniFile(prog + QStringLiteral("hvPTL.ini")).WriteString(section, key, value);
    }
    // Reads a message from the installed hvPTLStr.ini, so tests compare against the program's own
    // wording instead of copying it.
    QString msg(const char* key) const
    {
        return GetMessageText(prog + QStringLiteral("hvPTLStr.ini"), QLatin1String(key));
    }
    // Returns an empty string when the key is absent, which setPassword treats as a failure.
    QString value(const QString& section, const QString& key) const
    {
        return TIniFile(prog + QStringLiteral("hvPTL.ini")).ReadString(section, key, QString());
    }
    // Builds the key from the same program folder and common-data folder that run hands to the
    // exporter, so it matches the key the exporter scrambled with.
    QByteArray passwordKey() const { return TAppMod(prog, dir.filePath(QStringLiteral("common"))).PasswordKey(); }

    // Starts the installed exporter with args, feeds it input on standard input, and waits at most
    // two minutes; the Result always has err filled, either with the program's standard error or
    // with "timed out".
    Result run(const QStringList& args, const QByteArray& input = QByteArray()) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Keeps the exporter's common data inside the temporary folder instead of the user's real
        // one.
        env.insert(QStringLiteral("PORTELO_COMMON_DATA"), dir.filePath(QStringLiteral("common")));
        // A fixed UTF-8 locale keeps the program's output encoding the same on every machine,
        // matching the fromUtf8 decoding below.
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        p.setProcessEnvironment(env);
        p.start(prog + QStringLiteral("portelo-export"), args);
        // Standard input ends after input, so a program that reads it never waits for more.
        p.write(input);
        // Closing the write channel sends end-of-file, so a password prompt with no input sees an
        // empty read instead of waiting.
        p.closeWriteChannel();
        Result r;
        // On timeout the process is killed and waited for, so QProcess is never destroyed while
        // the child still runs; exitCode stays -1.
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
            r.err = QStringLiteral("timed out");
            return r;
        }
        // A crash or a kill by signal is reported as -2, a value no test expects.
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    /** Runs SQL on the parts database while no exporter has it open. */
    void execute(const QString& sql) const
    {
        // Opens the database file directly through the embedded engine, writable, and commits at
        // once, so the change is on disk before the next exporter run.
        TFbDatabase database;
        database.SetDatabaseName(db + QStringLiteral("hv.fdb"));
        database.SetEmbedded(true);
        database.SetReadOnly(false);
        database.Connect();
        database.ExecuteImmediate(sql);
        database.Commit();
    }
};

// The vehicle features (KFZ_…) of each article of a BMEcat file, by stock
// number: the FEATURE elements as the file holds them, byte for byte.
QHash<int, QList<QByteArray>> vehicleFeatures(const QString& file)
{
    // Scans the raw bytes instead of parsing the XML, so each FEATURE element can be compared
    // exactly as written, including its whitespace and CDATA sections.
    QHash<int, QList<QByteArray>> features;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        return features;
    }
    const QByteArray bytes = f.readAll();
    qsizetype at = 0;
    // <ARTICLE> or <ARTICLE mode="…">, not <ARTICLE_DETAILS> and the like.
    while ((at = bytes.indexOf("<ARTICLE", at)) >= 0) {
        // "<ARTICLE" is 8 bytes long, so this is the byte after the tag name: '>' or a space means
        // an ARTICLE element, anything else such as '_' a longer tag name.
        const char next = bytes.at(at + 8);
        if (next != '>' && next != ' ') {
            // Jumps past the tag name so that indexOf moves on.
            at += 8;
            continue;
        }
        qsizetype end = bytes.indexOf("</ARTICLE>", at);
        // An article without a closing tag runs to the end of the file.
        end = end < 0 ? bytes.size() : end;
        const QByteArray article = bytes.mid(at, end - at);
        const qsizetype aid = article.indexOf("<SUPPLIER_AID>");
        // 14 is the length of "<SUPPLIER_AID>", so the slice is the element's content up to the
        // closing tag.
        QByteArray aidText = article.mid(aid + 14, article.indexOf("</SUPPLIER_AID>") - aid - 14);
        // The exporter may wrap the number in CDATA; removing the markers leaves only the digits,
        // for example "<![CDATA[ 1234 ]]>" becomes " 1234 " and then 1234.
        aidText.replace("<![CDATA[", "").replace("]]>", "");
        const int stockNo = aidText.trimmed().toInt();
        // operator[] creates an entry even for an article without vehicle features, so the size of
        // the hash is the number of articles; zedorListHasTheVehicleFeaturesOfTheWholeStock relies
        // on that count.
        QList<QByteArray>& list = features[stockNo];
        // Visits every FEATURE of this article in order; each slice starts at "<FEATURE>" and
        // stops before "</FEATURE>".
        for (qsizetype f0 = 0; (f0 = article.indexOf("<FEATURE>", f0)) >= 0;) {
            const qsizetype f1 = article.indexOf("</FEATURE>", f0);
            const QByteArray feature = article.mid(f0, f1 - f0);
            // Only features whose name starts with KFZ_ are kept, the vehicle features.
            if (feature.contains("<FNAME>KFZ_")) {
                list.append(feature);
            }
            // Searching again from f1 finds the next "<FEATURE>" after this element's closing tag.
            f0 = f1;
        }
        // The next search starts at this article's closing tag.
        at = end;
    }
    return features;
}

// A short saved export list of the first parts of the stock; their stock numbers in order.
QList<int> saveShortList(const QString& prog, const QString& common, const QString& listFile, int count)
{
    // Returns an empty list when the data module cannot start; callers then fail their check that
    // at least five parts were saved.
    QList<int> saved;
    ScriptedUserInteraction ui;
    TAppMod app(prog, common);
    TDataMod data(app, ui);
    if (!data.DataModuleCreate()) {
        return saved;
    }
    TMemTable list;
    DefineExportTable(list);
    // Loads every row of portelo('') into the export table's columns, in the query's order.
    data.LoadQueryIntoTable(QStringLiteral("select * from portelo('')"), list);
    // Deletes from the end, so the list keeps the first count rows; with count 25 and 300 rows,
    // 275 deletions leave rows 1 to 25.
    while (list.RecordCount() > count) {
        list.Last();
        list.Delete();
    }
    for (list.First(); !list.Eof(); list.Next()) {
        // Collected after trimming, so the returned numbers are exactly the rows in the saved
        // file, in their order.
        saved << list.FieldByName(QStringLiteral("LAGER_NR")).AsInteger();
    }
    // The exporter reads this binary file back through --list.
    list.SaveToBinaryFile(listFile);
    return saved;
}

} // namespace

// QtTest runs these private slots one after another; each *_data slot supplies the rows for the
// slot of the same name without the suffix.
class TestPorteloExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A QSKIP in initTestCase skips every test of the class, so a build without the exporter
        // reports skips instead of failures.
        if (!QFile::exists(installedProgram())) {
            QSKIP("portelo-export is not built");
        }
        SKIP_WITHOUT_FIXTURE_GENERATOR();
    }

    void wholeStockExport()
    {
        Installation inst;
        const QString file = inst.out + QStringLiteral("lager.xml");
        // Uses "--section" with its value as a separate argument; the second run uses the
        // "--section=Motoso" form, so both forms are covered.
        const Result r =
            inst.run({QStringLiteral("--section"), QStringLiteral("Motoso"), QStringLiteral("--output"), file});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const Articles a = readArticles(file);
        QVERIFY2(a.wellFormed, qPrintable(a.error));
        // The fixture's whole stock has more than a hundred parts, and every one must reach the
        // file.
        QVERIFY(a.stockNumbers.size() > 100);
        QVERIFY2(a.pictures > 0, "picture names are found in the image folder per row");
        // The created-file message has a %s placeholder, which the program fills with the output
        // path.
        QVERIFY(r.err.contains(inst.msg("msgFileCreated").replace(QLatin1String("%s"), file)));
        QVERIFY2(r.out.isEmpty(), "every message goes to standard error");
        // The progress report must reach "100 %", which also shows that progress goes to standard
        // error.
        QVERIFY2(r.err.contains(QLatin1String("100 %")), qPrintable(r.err));

        // The settings filter the whole stock: fewer parts above a price limit.
        inst.setting(QStringLiteral("Settings"), QStringLiteral("minPrice"), QStringLiteral("100"));
        // Runs again into the same file with a minimum price and mode 2; the file already exists,
        // so the program must announce that it replaces it.
        const Result again = inst.run({QStringLiteral("--section=Motoso"),
                                       QStringLiteral("--output"),
                                       file,
                                       QStringLiteral("--mode"),
                                       QStringLiteral("2")});
        QCOMPARE(again.exitCode, 0);
        QVERIFY2(again.err.contains(QStringLiteral("%1 wird ersetzt").arg(file)), qPrintable(again.err));
        const Articles dearer = readArticles(file);
        QVERIFY(dearer.wellFormed);
        QVERIFY(!dearer.stockNumbers.isEmpty());
        // Fewer parts, all of them already in the unfiltered export: QSet::contains(QSet) checks
        // that dearer is a subset of a.
        QVERIFY(dearer.stockNumbers.size() < a.stockNumbers.size());
        QVERIFY(a.stockNumbers.contains(dearer.stockNumbers));
    }

    // Parts without shipping costs are left out when the format asks for them; the summary on
    // standard error and the report name them, and the export file stays the same byte for byte.
    void reportListsThePartsLeftOut()
    {
        // Runs without, then with, the shipping-cost filter in the same installation and compares
        // the two export files.
        Installation inst;
        // Gives every fourth part no shipping costs, those whose stock number leaves remainder 1
        // when divided by 4, for example 1, 5 and 9.
        inst.execute(QStringLiteral("UPDATE LAGER SET VERSANDKOSTEN = 0 WHERE MOD(LAGER_NR, 4) = 1"));
        // Overrides the Installation default, so parts without shipping costs are now left out.
        inst.setting(QStringLiteral("Motoso"), QStringLiteral("OnlyPartsWithShippingCosts"), QStringLiteral("1"));
        const QString plain = inst.out + QStringLiteral("ohne.xml");
        // The run without a report is the reference for the file's content and for the summary
        // line.
        const Result without =
            inst.run({QStringLiteral("--section"), QStringLiteral("Motoso"), QStringLiteral("--output"), plain});
        QVERIFY2(without.exitCode == 0, qPrintable(without.err));

        const QString file = inst.out + QStringLiteral("mit.xml");
        const QString report = inst.out + QStringLiteral("bericht.csv");
        const Result r = inst.run({QStringLiteral("--section"),
                                   QStringLiteral("Motoso"),
                                   QStringLiteral("--output"),
                                   file,
                                   QStringLiteral("--report"),
                                   report});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY2(r.out.isEmpty(), "every message goes to standard error");
        // Asking for a report must not change a single byte of the export.
        QCOMPARE(readFile(file), readFile(plain));

        const Articles a = readArticles(file);
        QVERIFY(a.wellFormed);
        // The report uses CRLF line ends, so splitting on '\n' leaves a '\r' on each line and an
        // empty last element after the final line end.
        const QList<QByteArray> lines = readFile(report).split('\n');
        // The header line is fixed text, including its line end.
        QCOMPARE(lines.first(), QByteArray("Lager-Nr.;Grund\r"));
        QCOMPARE(lines.last(), QByteArray());
        QMap<QByteArray, int> reasons;
        QSet<int> left;
        // Starts after the header and stops before the empty element after the last line end.
        for (qsizetype i = 1; i + 1 < lines.size(); ++i) {
            QVERIFY2(lines[i].endsWith('\r'), lines[i].constData());
            // chopped(1) removes the '\r'; each row must be exactly stock number and reason.
            const QList<QByteArray> cells = lines[i].chopped(1).split(';');
            QCOMPARE(cells.size(), 2);
            const int stockNo = cells[0].toInt();
            // A part that is reported as left out must not be in the file.
            QVERIFY2(!a.stockNumbers.contains(stockNo), cells[0].constData());
            // A stock number reported twice fails the test, so each part has at most one reason.
            QVERIFY2(!left.contains(stockNo), "each part is reported once");
            left.insert(stockNo);
            // Counts rows per reason, so the summary below can be compared with the number of
            // rows.
            ++reasons[cells[1]];
        }
        for (int stockNo : a.stockNumbers) {
            // Every part that was set to no shipping costs must be missing from the file.
            QVERIFY2(stockNo % 4 != 1, "a part without shipping costs is not in the file");
        }
        // The reason text is compared exactly; at least one part must be reported with it.
        const QByteArray noShipping("Keine Versandkosten (das Format exportiert nur Teile mit Versandkosten)");
        QVERIFY2(reasons.value(noShipping) > 0, "parts without shipping costs are reported");

        // The same counts on standard error, once; the run without a report prints them too.
        const QString counts = QStringLiteral("%1 Artikel geschrieben, %2 Datensätze übersprungen.")
                                   .arg(a.stockNumbers.size())
                                   .arg(left.size());
        // The summary must appear once and not be repeated when a report is also written.
        QCOMPARE(r.err.count(counts), 1);
        QVERIFY2(without.err.contains(counts), qPrintable(without.err));
        // The summary names each reason with its count, for example "…: 75" when 75 rows give that
        // reason.
        QVERIFY2(r.err.contains(QStringLiteral("%1: %2").arg(QString::fromLatin1(noShipping)).arg(reasons[noShipping])),
                 qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("Exportdatei ")), qPrintable(r.err));

        // A report that cannot be written fails the run after the file was made.
        const QString blocked = inst.out + QStringLiteral("ordner");
        // A folder at the report's path makes writing the report fail after the export file was
        // already written.
        QVERIFY(QDir().mkpath(blocked));
        const Result failed = inst.run({QStringLiteral("--section"),
                                        QStringLiteral("Motoso"),
                                        QStringLiteral("--output"),
                                        file,
                                        QStringLiteral("--report"),
                                        blocked});
        // Exit code 6 is what the tests expect for a failure while writing, even though the export
        // itself succeeded.
        QCOMPARE(failed.exitCode, 6);
        QVERIFY2(failed.err.contains(blocked), qPrintable(failed.err));
        // The export file written in this failed run is still identical to the reference.
        QCOMPARE(readFile(file), readFile(plain));
    }

    void defaultOutputIsTheProposalOfTheExportDialog()
    {
        Installation inst;
        // Gives Teilehaber a trader id, as failuresBeforeWritingSayWhatFailed also does before
        // exporting in this format.
        inst.setting(QStringLiteral("Teilehaber"), QStringLiteral("TraderId"), QStringLiteral("H-4711"));
        // No --output, so the exporter must choose the file name itself.
        const Result r = inst.run({QStringLiteral("--section"), QStringLiteral("Teilehaber")});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // The default file lies in Export/<section>/ under the program folder and is named
        // unbenannt.csv.
        const QString folder = inst.prog + QStringLiteral("Export/Teilehaber/");
        QVERIFY(QFileInfo(folder + QStringLiteral("unbenannt.csv")).size() > 0);
        // With the installed Teilehaber settings the run also packs a ZIP archive, whose name
        // TImagePacker derives from the export file's path.
        const QString zip = TImagePacker::ZipFileName(folder + QStringLiteral("unbenannt.csv"));
        QVERIFY2(QFile::exists(zip), qPrintable(zip));
    }

    void wrongArguments_data()
    {
        // Every row is a command line that must be refused as wrong usage.
        QTest::addColumn<QStringList>("args");
        // clang-format off
        QTest::newRow("no arguments")        << QStringList{};
        QTest::newRow("unknown section")     << QStringList{"--section", "Gibtsnicht"};
        // A section that exists in the settings but for which the program has no writer.
        QTest::newRow("format without writer") << QStringList{"--section", "EBay"};
        QTest::newRow("mode 3")              << QStringList{"--section", "Motoso", "--mode", "3"};
        QTest::newRow("mode not a number")   << QStringList{"--section", "Motoso", "--mode", "x"};
        QTest::newRow("value missing")       << QStringList{"--section", "Motoso", "--output"};
        QTest::newRow("unknown option")      << QStringList{"--section", "Motoso", "--schnell"};
        QTest::newRow("list does not exist") << QStringList{"--section", "Motoso", "--list", "/nirgends/lager.dat"};
        QTest::newRow("FTP password without section") << QStringList{"--set-ftp-password"};
        QTest::newRow("FTP password of unknown section") << QStringList{"--section", "Gibtsnicht", "--set-ftp-password"};
        // A password option together with an export option such as --upload is refused.
        QTest::newRow("password with export option") << QStringList{"--section", "Motoso", "--set-ftp-password", "--upload"};
        QTest::newRow("proxy password with section") << QStringList{"--section", "Motoso", "--set-proxy-password"};
        QTest::newRow("both passwords")      << QStringList{"--section", "Motoso", "--set-ftp-password", "--set-proxy-password"};
        // Repeating an option is refused even when one of the occurrences uses the "=" form.
        QTest::newRow("section twice")       << QStringList{"--section", "Motoso", "--section=Zedor"};
        QTest::newRow("output twice")        << QStringList{"--section", "Motoso", "--output", "a.xml", "--output", "b.xml"};
        QTest::newRow("upload twice")        << QStringList{"--section", "Motoso", "--upload", "--upload"};
        QTest::newRow("report twice")        << QStringList{"--section", "Motoso", "--report", "a.csv", "--report=b.csv"};
        QTest::newRow("report without value") << QStringList{"--section", "Motoso", "--report"};
        QTest::newRow("report with password") << QStringList{"--section", "Motoso", "--set-ftp-password", "--report", "a.csv"};
        QTest::newRow("host key without upload") << QStringList{"--section", "Motoso", "--accept-host-key"};
        // --accept-host-key is a plain flag and takes no value.
        QTest::newRow("host key with a value") << QStringList{"--section", "Motoso", "--upload", "--accept-host-key=1"};
        // clang-format on
    }

    // Wrong usage must end with exit code 64 and a message, and before anything is made: no Export
    // folder may exist in the program folder afterwards.
    void wrongArguments()
    {
        QFETCH(QStringList, args);
        Installation inst;
        const Result r = inst.run(args);
        QCOMPARE(r.exitCode, 64);
        QVERIFY(!r.err.isEmpty());
        QVERIFY(!QDir(inst.prog + QStringLiteral("Export")).exists());
    }

    // --help must write to standard output and end with exit code 0.
    void helpIsGerman()
    {
        Installation inst;
        const Result r = inst.run({QStringLiteral("--help")});
        QCOMPARE(r.exitCode, 0);
        // The help must contain the German heading "Rückgabewerte".
        QVERIFY(r.out.contains(QStringLiteral("Rückgabewerte")));
        for (const char* option : {"--section",
                                   "--output",
                                   "--list",
                                   "--mode",
                                   "--upload",
                                   "--accept-host-key",
                                   "--report",
                                   "--set-ftp-password",
                                   "--set-proxy-password"}) {
            // Every option the program accepts must appear in the help.
            QVERIFY2(r.out.contains(QLatin1String(option)), option);
        }
        // The upload's safeguards and where its log lies.
        for (const char* key : {"ftpAtomicUpload", "ftpRetries", "ftpRetryDelay", "Logs/upload-JJJJ-MM.log"}) {
            // The help also names the upload settings and the path pattern of the monthly upload
            // log.
            QVERIFY2(r.out.contains(QLatin1String(key)), key);
        }
        // The stored password is scrambled, not encrypted: the help must not promise more.
        QVERIFY(r.out.contains(QLatin1String("verschleiert")));
        // The help must describe the stored password as scrambled and must not use the wording for
        // encryption.
        QVERIFY(!r.out.contains(QStringLiteral("verschlüsselt als")));
    }

    void databaseNotReachable()
    {
        Installation inst;
        // DBFOLDER points to a folder that does not exist, so opening the database fails.
        inst.setting(
            QStringLiteral("CONNECT"), QStringLiteral("DBFOLDER"), inst.dir.filePath(QStringLiteral("fehlt/")));
        const Result r = inst.run({QStringLiteral("--section"),
                                   QStringLiteral("Motoso"),
                                   QStringLiteral("--output"),
                                   inst.out + QStringLiteral("x.xml")});
        // Exit code 5 for the database, and no output file may be left behind.
        QCOMPARE(r.exitCode, 5);
        QVERIFY(!QFile::exists(inst.out + QStringLiteral("x.xml")));
    }

    void uploadWithoutFtpSettingsFails()
    {
        Installation inst;
        const QString file = inst.out + QStringLiteral("x.xml");
        const Result r = inst.run({QStringLiteral("--section"),
                                   QStringLiteral("Motoso"),
                                   QStringLiteral("--output"),
                                   file,
                                   QStringLiteral("--upload")});
        // No server is set for Motoso, so the upload fails with exit code 7 and the program's own
        // message.
        QCOMPARE(r.exitCode, 7);
        QVERIFY2(r.err.contains(inst.msg("msgFTPServerFailed")), qPrintable(r.out + r.err));
        // The export is written first, so the file stays even though the upload failed.
        QVERIFY2(QFile::exists(file), "the file is made before the upload is attempted");
    }

    void uploadToTheServer_data()
    {
        // zip uploads the packed archive instead of the XML file.
        QTest::addColumn<bool>("zip");
        QTest::addColumn<bool>("atomic"); // ftpAtomicUpload: up as ".part", renamed after the check
        // clang-format off
        QTest::newRow("export file")         << false << false;
        QTest::newRow("ZIP archive, atomic") << true  << true;
        // clang-format on
    }

    void uploadToTheServer()
    {
        QFETCH(bool, zip);
        QFETCH(bool, atomic);
        // The FTP server comes from the environment; without one the test is skipped instead of
        // failing.
        const FtpServer server = FtpServer::fromEnvironment();
        if (!server.valid()) {
            QSKIP("no FTP test server (PORTELO_FTP_HOST is not set; scripts/test starts one)");
        }
        const QString& root = server.root;
        const QString& password = server.password;
        // mid(1) drops the first character of the path makeFolder returns, so the same name can be
        // joined both to the server's root on disk and to "/" for the ftpFolder setting.
        const QString folder = server.makeFolder().mid(1);

        Installation inst;
        inst.setting(QStringLiteral("Motoso"), QStringLiteral("Zip"), zip ? QStringLiteral("1") : QStringLiteral("0"));
        inst.setting(QStringLiteral("Motoso"), QStringLiteral("ftpServer"), server.host);
        inst.setting(QStringLiteral("Motoso"), QStringLiteral("ftpPort"), QString::number(server.port));
        inst.setting(QStringLiteral("Motoso"), QStringLiteral("ftpUserName"), server.user);
        inst.setting(QStringLiteral("Motoso"), QStringLiteral("ftpFolder"), QStringLiteral("/") + folder);
        inst.setting(QStringLiteral("Motoso"),
                     QStringLiteral("ftpAtomicUpload"),
                     atomic ? QStringLiteral("1") : QStringLiteral("0"));
        // The password is stored the way an administrator stores it: through the program.
        const Result stored =
            inst.run({QStringLiteral("--section"), QStringLiteral("Motoso"), QStringLiteral("--set-ftp-password")},
                     password.toUtf8() + "\n");
        // The password goes in through standard input with a line end, as typed at the prompt.
        QVERIFY2(stored.exitCode == 0, qPrintable(stored.err));

        const QString file = inst.out + QStringLiteral("katalog.xml");
        const Result r = inst.run({QStringLiteral("--section"),
                                   QStringLiteral("Motoso"),
                                   QStringLiteral("--output"),
                                   file,
                                   QStringLiteral("--upload")});
        QVERIFY2(r.exitCode == 0, qPrintable(r.out + r.err));
        // The file that was sent is the archive when zip is on, otherwise the export itself.
        const QString sent = zip ? TImagePacker::ZipFileName(file) : file;
        const QString name = QFileInfo(sent).fileName();
        QFile local(sent);
        QVERIFY(local.open(QIODevice::ReadOnly));
        // The server's root folder is read directly on disk to compare the uploaded bytes.
        QFile remote(root + QLatin1Char('/') + folder + QLatin1Char('/') + name);
        QVERIFY2(remote.open(QIODevice::ReadOnly), qPrintable(remote.fileName()));
        QVERIFY(local.size() > 0);
        // The server's copy must be identical to the local file.
        QVERIFY(remote.readAll() == local.readAll());
        QVERIFY2(r.err.contains(inst.msg("msgTransferComplete").replace(QLatin1String("%s"), name)), qPrintable(r.err));
        QVERIFY2(r.err.contains(inst.msg("msgConnectionClosed")), qPrintable(r.err));
        // The password must not appear in any output.
        QVERIFY(!(r.out + r.err).contains(password));
        // Exactly one file may be left in the server folder, so in the atomic case no ".part" copy
        // remains after the rename.
        QCOMPARE(QDir(root + QLatin1Char('/') + folder).entryList(QDir::Files), QStringList{name});

        // One verified try in the month's upload log, without the password.
        const TAppMod app(inst.prog, inst.dir.filePath(QStringLiteral("common")));
        // The upload log is a file per month in the data folder; TUploadLog gives the file for the
        // current time.
        QFile log(TUploadLog(app.DataFolder()).FileFor(QDateTime::currentDateTime()));
        QVERIFY2(log.open(QIODevice::ReadOnly), qPrintable(log.fileName()));
        const QList<QByteArray> lines = log.readAll().trimmed().split('\n');
        // One upload, one line in the log.
        QCOMPARE(lines.size(), 1);
        const QList<QByteArray> fields = lines.at(0).trimmed().split('\t');
        // Eight tab-separated fields; field 1 is the section, 3 the remote path, 4 the size in
        // bytes and 6 the outcome.
        QCOMPARE(fields.size(), 8);
        QCOMPARE(fields.at(1), QByteArray("Motoso"));
        QCOMPARE(fields.at(3), (QLatin1Char('/') + folder + QLatin1Char('/') + name).toUtf8());
        QCOMPARE(fields.at(4), QByteArray::number(local.size()));
        QCOMPARE(fields.at(6), QByteArray("OK"));
        // The password must not appear in the log line either.
        QVERIFY(!lines.at(0).contains(password.toUtf8()));
    }

    void sftpUploadTrustsANewHostKeyOnlyWhenAsked()
    {
        const SshServer server = SshServer::fromEnvironment();
        SKIP_WITHOUT_SSH_SERVER(server);
        // The folder is set as it comes back, without removing a first character as the FTP test
        // does.
        const QString folder = server.makeFolder();

        Installation inst;
        const QString knownHosts = inst.dir.filePath(QStringLiteral("ssh/known_hosts"));
        inst.setting(QStringLiteral("Motoso"), QStringLiteral("Zip"), QStringLiteral("0"));
        inst.setting(QStringLiteral("Motoso"), QStringLiteral("FTPTyp"), QStringLiteral("2"));
        inst.setting(QStringLiteral("Motoso"), QStringLiteral("ftpServer"), server.host);
        inst.setting(QStringLiteral("Motoso"), QStringLiteral("ftpPort"), QString::number(server.port));
        inst.setting(QStringLiteral("Motoso"), QStringLiteral("ftpUserName"), server.user);
        inst.setting(QStringLiteral("Motoso"), QStringLiteral("ftpFolder"), folder);
        inst.setting(QStringLiteral("Motoso"), QStringLiteral("sftpKeyFile"), server.key);
        // The known-hosts file lies in the temporary folder and does not exist yet, so the
        // server's key is new to the exporter.
        inst.setting(QStringLiteral("Motoso"), QStringLiteral("sftpKnownHosts"), knownHosts);
        const QString file = inst.out + QStringLiteral("katalog.xml");
        const QStringList upload{QStringLiteral("--section"),
                                 QStringLiteral("Motoso"),
                                 QStringLiteral("--output"),
                                 file,
                                 QStringLiteral("--upload")};
        // Where the uploaded file appears on the server's disk.
        const QString remote = server.root + QLatin1Char('/') + folder + QStringLiteral("/katalog.xml");

        // First contact without permission: refused, with the fingerprint and the way to accept it.
        const Result refused = inst.run(upload);
        // An unknown key refuses the upload with exit code 7.
        QCOMPARE(refused.exitCode, 7);
        // The key is the third space-separated field of the server's known-hosts line; the
        // fingerprint is computed here, independently of the exporter.
        const SshHostKey key = SshHostKey::FromBase64(server.knownHostsLine().split(' ').value(2));
        QVERIFY(!key.isNull());
        QVERIFY2(refused.err.contains(key.Fingerprint()), qPrintable(refused.err));
        QVERIFY2(refused.err.contains(QLatin1String("--accept-host-key")), qPrintable(refused.err));
        // Nothing may be uploaded and nothing stored while the key is unknown.
        QVERIFY(!QFile::exists(remote));
        QVERIFY(!QFile::exists(knownHosts));

        // With --accept-host-key the key is stored and the file arrives; later runs need no permission.
        const Result accepted = inst.run(upload + QStringList{QStringLiteral("--accept-host-key")});
        QVERIFY2(accepted.exitCode == 0, qPrintable(accepted.err));
        // The accepted key is stored as exactly the line the server reports for itself.
        QCOMPARE(readFile(knownHosts), server.knownHostsLine());
        QCOMPARE(readFile(remote), readFile(file));
        // Removing the server's copy makes the third run upload again, so its success shows the
        // stored key is enough.
        QFile::remove(remote);
        const Result again = inst.run(upload);
        QVERIFY2(again.exitCode == 0, qPrintable(again.err));
        QCOMPARE(readFile(remote), readFile(file));
    }

    void setPassword_data()
    {
        // args is the command line, section and key say where the password is stored, input is
        // what standard input gets and password is what must come back.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("password");

        // clang-format off
        QTest::newRow("FTP password")          << QStringList{"--section", "Motoso", "--set-ftp-password"} << QStringLiteral("Motoso")   << QStringLiteral("ftpPassword")   << QByteArray("Geheim 42!\n")          << QStringLiteral("Geheim 42!");
        // A CRLF line end must be cut off completely, and UTF-8 input must come back as "Grüß
        // Gott".
        QTest::newRow("CR LF and umlauts")     << QStringList{"--set-ftp-password", "--section=Teilehaber"} << QStringLiteral("Teilehaber") << QStringLiteral("ftpPassword") << QByteArray("Gr\xc3\xbc\xc3\x9f Gott\r\n") << QStringLiteral("Grüß Gott");
        // Input without a line end is taken as it is.
        QTest::newRow("no line end")           << QStringList{"--section", "Motoso", "--set-ftp-password"} << QStringLiteral("Motoso")   << QStringLiteral("ftpPassword")   << QByteArray("ohne-ende")            << QStringLiteral("ohne-ende");
        // The proxy password needs no --section and goes into the Settings section.
        QTest::newRow("proxy password")        << QStringList{"--set-proxy-password"}                      << QStringLiteral("Settings") << QStringLiteral("ProxyPassword") << QByteArray("proxy pw\n")           << QStringLiteral("proxy pw");
        // clang-format on
    }

    void setPassword()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QByteArray, input);
        QFETCH(QString, password);

        Installation inst;
        const Result r = inst.run(args, input);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const QString stored = inst.value(section, key);
        // Something must have been written under the key.
        QVERIFY(!stored.isEmpty());
        // The stored value must not contain the password itself.
        QVERIFY2(!stored.contains(password), "the password is not stored in the clear");
        // Unscrambling with the installation's key must give back exactly the password.
        QCOMPARE(UnscramblePassword(stored, inst.passwordKey()), password);
        // The program must not print the password back.
        QVERIFY(!(r.out + r.err).contains(password));
    }

    void setPasswordRefusesWhatItCannotStore_data()
    {
        QTest::addColumn<QByteArray>("input");
        // clang-format off
        QTest::newRow("empty line")       << QByteArray("\n");
        QTest::newRow("no input")         << QByteArray();
        // Valid UTF-8 that cannot be stored in Windows-1252.
        QTest::newRow("not Windows-1252") << QByteArray("\xe2\x82\xac\xe2\x98\x83\n"); // "€" is fine, the snowman is not
        // clang-format on
    }

    void setPasswordRefusesWhatItCannotStore()
    {
        QFETCH(QByteArray, input);
        Installation inst;
        // Stores an earlier value, so the test can see that a refused password leaves it
        // untouched.
        inst.setting(QStringLiteral("Motoso"), QStringLiteral("ftpPassword"), QStringLiteral("vorher"));
        const Result r = inst.run(
            {QStringLiteral("--section"), QStringLiteral("Motoso"), QStringLiteral("--set-ftp-password")}, input);
        // Refused input ends with exit code 64, like wrong usage.
        QCOMPARE(r.exitCode, 64);
        QVERIFY(!r.err.isEmpty());
        QCOMPARE(inst.value(QStringLiteral("Motoso"), QStringLiteral("ftpPassword")), QStringLiteral("vorher"));
    }

    void savedListExportsOnlyWhatIsStillInStock()
    {
        Installation inst;
        const QString listFile = inst.out + QStringLiteral("lager.dat");
        QList<int> saved;
        {
            // The block ends the data module and its database connection before execute opens the
            // database and the exporter runs.
            ScriptedUserInteraction ui;
            TAppMod app(inst.prog, inst.dir.filePath(QStringLiteral("common")));
            TDataMod data(app, ui);
            QVERIFY(data.DataModuleCreate());
            TMemTable list;
            DefineExportTable(list);
            data.LoadQueryIntoTable(QStringLiteral("select * from portelo('')"), list);
            // A short list, as users collect one over a few searches.
            while (list.RecordCount() > 20) {
                list.Last();
                list.Delete();
            }
            for (list.First(); !list.Eof(); list.Next()) {
                saved << list.FieldByName(QStringLiteral("LAGER_NR")).AsInteger();
            }
            list.SaveToBinaryFile(listFile);
        }
        // At least five parts, so three can be changed and some remain.
        QVERIFY(saved.size() >= 5);
        // Takes three saved parts out of stock in different ways: booked out, a count of zero and
        // a negative count.
        inst.execute(QStringLiteral("update lager set ausgebucht = 1 where lager_nr = %1").arg(saved[0]));
        inst.execute(QStringLiteral("update lager set anzahl = 0 where lager_nr = %1").arg(saved[1]));
        inst.execute(QStringLiteral("update lager set anzahl = -1 where lager_nr = %1").arg(saved[2]));

        const QString file = inst.out + QStringLiteral("liste.xml");
        const Result r = inst.run({QStringLiteral("--section"),
                                   QStringLiteral("Motoso"),
                                   QStringLiteral("--list"),
                                   listFile,
                                   QStringLiteral("--output"),
                                   file});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // A run from a saved list checks the stock first and says so.
        QVERIFY(r.err.contains(inst.msg("msgLagerCheck")));
        const Articles a = readArticles(file);
        QVERIFY2(a.wellFormed, qPrintable(a.error));
        // The expected set keeps every saved part from index 2 on: only the booked-out part and
        // the part with count zero are dropped, and the part with the negative count must still be
        // exported.
        QSet<int> expected(saved.begin() + 2, saved.end());
        QCOMPARE(a.stockNumbers, expected);
    }

    void listWhosePartsAreAllGoneExportsNothing()
    {
        Installation inst;
        const QString listFile = inst.out + QStringLiteral("lager.dat");
        {
            TMemTable list;
            DefineExportTable(list);
            list.Open();
            // One record whose first field holds a stock number the fixture does not have.
            list.AppendRecord({QVariant(999999999)});
            list.SaveToBinaryFile(listFile);
        }
        const Result r = inst.run({QStringLiteral("--section"),
                                   QStringLiteral("Motoso"),
                                   QStringLiteral("--list"),
                                   listFile,
                                   QStringLiteral("--output"),
                                   inst.out + QStringLiteral("leer.xml")});
        // A list in which no part is left ends with exit code 3 and the empty-file message.
        QCOMPARE(r.exitCode, 3);
        QVERIFY(r.err.contains(inst.msg("msgEmptyFile")));
    }
    void zedorListHasTheVehicleFeaturesOfTheWholeStock()
    {
        Installation inst;
        // Zedor writes plain XML and keeps parts without shipping costs, so both runs list every
        // part.
        inst.setting(QStringLiteral("Zedor"), QStringLiteral("Zip"), QStringLiteral("0"));
        inst.setting(QStringLiteral("Zedor"), QStringLiteral("OnlyPartsWithShippingCosts"), QStringLiteral("0"));
        const QString listFile = inst.out + QStringLiteral("lager.dat");
        // Saves the first 25 parts of the stock as a list.
        const QList<int> saved = saveShortList(inst.prog, inst.dir.filePath(QStringLiteral("common")), listFile, 25);
        QVERIFY(saved.size() >= 5);

        const QString fromList = inst.out + QStringLiteral("liste.xml");
        const QString fromStock = inst.out + QStringLiteral("lager.xml");
        const Result r1 = inst.run({QStringLiteral("--section=Zedor"),
                                    QStringLiteral("--list"),
                                    listFile,
                                    QStringLiteral("--output"),
                                    fromList});
        QVERIFY2(r1.exitCode == 0, qPrintable(r1.err));
        // The same format exported from the whole stock, to compare the features of the same
        // parts.
        const Result r2 = inst.run({QStringLiteral("--section=Zedor"), QStringLiteral("--output"), fromStock});
        QVERIFY2(r2.exitCode == 0, qPrintable(r2.err));

        const QHash<int, QList<QByteArray>> listed = vehicleFeatures(fromList);
        const QHash<int, QList<QByteArray>> whole = vehicleFeatures(fromStock);
        // Every saved part must be an article of the list export; vehicleFeatures has one key per
        // article.
        QCOMPARE(listed.size(), saved.size());
        int withFeatures = 0;
        for (const int stockNo : saved) {
            QVERIFY2(whole.contains(stockNo), qPrintable(QString::number(stockNo)));
            // The list follows the export table's column order, the whole stock the query's: the same features.
            QList<QByteArray> a = listed.value(stockNo);
            QList<QByteArray> b = whole.value(stockNo);
            // Sorting removes differences in order, leaving the sets of features to compare.
            std::sort(a.begin(), a.end());
            std::sort(b.begin(), b.end());
            QCOMPARE(a, b);
            // Counts the parts that have at least one vehicle feature.
            withFeatures += a.isEmpty() ? 0 : 1;
        }
        // Every saved part must have vehicle features, otherwise empty lists could match without
        // proving anything.
        QVERIFY2(withFeatures == saved.size(), "every part of the fixture has a vehicle");

        // In the list the features come in the export table's column order.
        TMemTable table;
        DefineExportTable(table);
        QStringList order;
        for (int i = 0; i < table.FieldCount(); ++i) {
            // The export table's columns with Tag 1, in their order, give the expected order of
            // the features.
            if (table.Fields(i).Tag() == 1) {
                order << table.Fields(i).DisplayLabel();
            }
        }
        QStringList written;
        for (const QByteArray& feature : listed.value(saved.first())) {
            // 7 is the length of "<FNAME>"; the slice is the feature name up to "</FNAME>".
            const qsizetype n = feature.indexOf("<FNAME>") + 7;
            written << QString::fromLatin1(feature.mid(n, feature.indexOf("</FNAME>") - n));
        }
        // (Features of other sources may share the prefix: only the labelled columns are compared.)
        written.removeIf([&order](const QString& label) { return !order.contains(label); });
        QStringList expected = order;
        // Drops the columns this part has no feature for, so only the order is compared, not which
        // features exist.
        expected.removeIf([&written](const QString& label) { return !written.contains(label); });
        // More than three names, so the order check has something to compare.
        QVERIFY(written.size() > 3);
        QCOMPARE(written, expected);
    }

    void databaseFailuresNameTheCause_data()
    {
        QTest::addColumn<QString>("damage");
        // clang-format off
        QTest::newRow("folder missing")  << "missing";
        QTest::newRow("zero bytes")      << "empty";
        QTest::newRow("not a database")  << "damaged";
        QTest::newRow("opened by another program") << "locked";
        // clang-format on
    }

    void databaseFailuresNameTheCause()
    {
        QFETCH(QString, damage);
        Installation inst;
        const QString file = inst.db + QStringLiteral("hv.fdb");
        // The path the error message must name: the copied database, or the missing one below.
        QString tried = file;
        std::unique_ptr<TFbDatabase> holder;
        if (damage == QLatin1String("missing")) {
            // The database is looked for in a folder that does not exist.
            tried = inst.dir.filePath(QStringLiteral("fehlt/hv.fdb"));
            inst.setting(
                QStringLiteral("CONNECT"), QStringLiteral("DBFOLDER"), inst.dir.filePath(QStringLiteral("fehlt/")));
        } else if (damage == QLatin1String("locked")) {
            // A connection held by the test keeps the file open during the run and is closed only
            // when the test ends.
            holder = std::make_unique<TFbDatabase>();
            holder->SetDatabaseName(file);
            holder->SetEmbedded(true);
            holder->Connect();
        } else {
            // Truncation empties the file: "empty" keeps it at zero bytes, "damaged" fills it with
            // 40000 bytes that are not a database.
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            if (damage == QLatin1String("damaged")) {
                f.write(QByteArray(40000, 'x'));
            }
        }
        const Result r = inst.run({QStringLiteral("--section"),
                                   QStringLiteral("Motoso"),
                                   QStringLiteral("--output"),
                                   inst.out + QStringLiteral("x.xml")});
        // Every kind of damage ends with exit code 5 and must explain the cause.
        QCOMPARE(r.exitCode, 5);
        // The reason comes last, with the file tried and Firebird's own words after it.
        const QString last = r.err.trimmed().section(QLatin1Char('\n'), -1);
        // The last mention of the path tried, followed by the engine's own message.
        const qsizetype at = r.err.lastIndexOf(tried);
        QVERIFY2(at >= 0, qPrintable(r.err));
        // More than ten characters after the path: the engine's text must follow it.
        QVERIFY2(r.err.mid(at + tried.size()).trimmed().size() > 10, qPrintable(r.err));
        QVERIFY2(!last.contains(inst.msg("msgNoDataFileSelected")), qPrintable(r.err));
        // No output file may be made when the database fails.
        QVERIFY(!QFile::exists(inst.out + QStringLiteral("x.xml")));
    }

    void listThatIsNoFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");
        // clang-format off
        QTest::newRow("folder") << "folder" << "ist ein Ordner";
        // A FIFO is refused as not being an ordinary file.
        QTest::newRow("FIFO")   << "fifo"   << "keine gewöhnliche Datei";
        // clang-format on
    }

    void listThatIsNoFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, said);
        Installation inst;
        const QString list = inst.out + QStringLiteral("liste.dat");
        if (kind == QLatin1String("folder")) {
            // A folder made under the list's name.
            QVERIFY(QDir().mkpath(list));
        } else {
            // A FIFO without a writer; the expected exit code 64 shows the exporter refuses it.
            QVERIFY(::mkfifo(QFile::encodeName(list).constData(), 0600) == 0);
        }
        const Result r = inst.run({QStringLiteral("--section=Motoso"), QStringLiteral("--list"), list});
        QCOMPARE(r.exitCode, 64);
        // The message must both say what kind of thing the path is and name the path.
        QVERIFY2(r.err.contains(said) && r.err.contains(list), qPrintable(r.err));
    }

    void settingsFileMissing()
    {
        Installation inst;
        // Without the settings file, no section can be known.
        QVERIFY(QFile::remove(inst.prog + QStringLiteral("hvPTL.ini")));
        const Result r = inst.run({QStringLiteral("--section=Motoso")});
        // Exit code 64 with a message that names the settings file, not an unknown export format.
        QCOMPARE(r.exitCode, 64);
        QVERIFY2(r.err.contains(QStringLiteral("Einstellungsdatei")) && r.err.contains(QStringLiteral("hvPTL.ini")),
                 qPrintable(r.err));
        QVERIFY(!r.err.contains(QStringLiteral("Unbekanntes Exportformat")));
    }

    // Text editors on Windows put a byte-order mark in front of the settings they save.
    void settingsFileWithByteOrderMark()
    {
        Installation inst;
        QFile settings(inst.prog + QStringLiteral("hvPTL.ini"));
        QVERIFY(settings.open(QIODevice::ReadOnly));
        const QByteArray content = settings.readAll();
        settings.close();
        QVERIFY(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Prepends the three bytes of the UTF-8 byte-order mark to the settings written by
        // Installation.
        settings.write("\xEF\xBB\xBF" + content);
        settings.close();
        const QString file = inst.out + QStringLiteral("lager.xml");
        const Result r = inst.run({QStringLiteral("--section=Motoso"), QStringLiteral("--output"), file});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // The settings must still be read, so the run succeeds and writes valid XML.
        QVERIFY(readArticles(file).wellFormed);
    }

    void failuresBeforeWritingSayWhatFailed_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("said");
        // clang-format off
        QTest::newRow("damaged list")       << "Motoso"     << "list"       << "beschädigt";
        // A file the Teilehaber format needs from its Sys folder; the message must name it.
        QTest::newRow("fields.dat missing") << "Teilehaber" << "fields.dat" << "fields.dat";
        QTest::newRow("ktypnr.dat missing") << "Zedor"      << "ktypnr.dat" << "ktypnr.dat";
        // clang-format on
    }

    void failuresBeforeWritingSayWhatFailed()
    {
        QFETCH(QString, section);
        QFETCH(QString, damage);
        QFETCH(QString, said);
        Installation inst;
        // Teilehaber needs a trader id set, as in defaultOutputIsTheProposalOfTheExportDialog.
        inst.setting(QStringLiteral("Teilehaber"), QStringLiteral("TraderId"), QStringLiteral("H-4711"));
        const QString output = inst.out + QStringLiteral("export.dat");
        QStringList args{QStringLiteral("--section"), section, QStringLiteral("--output"), output};
        if (damage == QLatin1String("list")) {
            const QString list = inst.out + QStringLiteral("lager.dat");
            QFile f(list);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Plain text instead of a saved table.
            f.write("kein Tabellenformat\r\n");
            f.close();
            args << QStringLiteral("--list") << list;
        } else {
            // Removes the format's file from Sys/<section>/ in the program folder.
            QVERIFY(QFile::remove(inst.prog + QStringLiteral("Sys/") + section + QLatin1Char('/') + damage));
        }
        const Result r = inst.run(args);
        // Every row ends with exit code 6.
        QCOMPARE(r.exitCode, 6);
        QVERIFY2(r.err.contains(said), qPrintable(r.err));
        // The specific cause is shown, not the generic export-error message.
        QVERIFY2(!r.err.contains(inst.msg("msgExportError")), qPrintable(r.err));
        // The message must also say that the output file was not made.
        QVERIFY2(r.err.contains(QStringLiteral("%1 wurde nicht erstellt").arg(output)), qPrintable(r.err));
    }

    // SIGTERM ends the run like Ctrl+C. The output is a pipe that this test
    // reads: the exporter is certainly in the middle of writing (the database
    // engine started, rows being fetched) when the signal comes.
    void sigtermCancelsLikeCtrlC()
    {
        Installation inst;
        // Sets ForceWrite in the Settings section before the run.
        inst.setting(QStringLiteral("Settings"), QStringLiteral("ForceWrite"), QStringLiteral("1"));
        const QString pipe = inst.out + QStringLiteral("export.xml");
        // The output is a FIFO, so the test reads the export as it is written and can send the
        // signal while writing is in progress.
        QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        // O_NONBLOCK opens the read end without waiting for a writer; once it is open, the
        // exporter's open for writing does not block.
        const int fd = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(fd >= 0);

        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PORTELO_COMMON_DATA"), inst.dir.filePath(QStringLiteral("common")));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        p.setProcessEnvironment(env);
        p.start(inst.prog + QStringLiteral("portelo-export"),
                {QStringLiteral("--section=Motoso"), QStringLiteral("--output"), pipe});
        QVERIFY(p.waitForStarted());
        qint64 received = 0;
        bool signalled = false;
        char buffer[4096];
        // Sixty seconds in all for data, signal and end.
        QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired()) {
            // read returns the bytes read, 0 when no writer holds the FIFO or the writer closed
            // it, and -1 when the FIFO is empty but still open.
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) {
                received += n;
                // The signal is sent once, at the first data, which shows writing has begun.
                if (!signalled) {
                    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
                    signalled = true;
                }
                continue;
            }
            // End-of-file before the signal means the exporter has not opened the FIFO yet, so the
            // loop keeps waiting.
            if (n == 0 && signalled) {
                break; // the exporter closed the pipe
            }
            if (p.state() == QProcess::NotRunning) {
                break;
            }
            // A short wait between reads, so the loop does not spin.
            p.waitForFinished(20);
        }
        ::close(fd);
        // The loop may have seen the end already; waiting on a finished process would report a failure.
        QVERIFY(p.state() == QProcess::NotRunning || p.waitForFinished(60000));
        // Read after the process ended, so the whole of standard error is there.
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(signalled, qPrintable(err));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        // A cancel ends normally with exit code 4 and the program's cancel message, without
        // database error text.
        QVERIFY2(p.exitCode() == 4, qPrintable(err));
        QVERIFY2(err.contains(inst.msg("msgExportCancel")), qPrintable(err));
        QVERIFY2(!err.contains(QStringLiteral("SQL")), qPrintable(err));
        // Some of the export came through before the cancel.
        QVERIFY(received > 0);
    }

    void aFailedRunKeepsThePreviousFile()
    {
        Installation inst;
        // The template cut in the middle, as a copy broken off or a full disk leaves it.
        QFile templ(inst.prog + QStringLiteral("Sys/Motoso/BMECatSpez.ini"));
        QVERIFY(templ.open(QIODevice::ReadWrite));
        // Cutting the Motoso template to half its size makes the run fail while reading it.
        QVERIFY(templ.resize(templ.size() / 2));
        templ.close();
        const QString file = inst.out + QStringLiteral("katalog.xml");
        // An earlier export that must survive the failed run.
        const QByteArray older("<catalogue of yesterday/>\r\n");
        QFile old(file);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(older);
        old.close();

        const Result r =
            inst.run({QStringLiteral("--section"), QStringLiteral("Motoso"), QStringLiteral("--output"), file});
        QCOMPARE(r.exitCode, 6);
        // The message names the template file and says that the output was not replaced.
        QVERIFY2(r.err.contains(QStringLiteral("In der Vorlagendatei %1 ").arg(templ.fileName())), qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("%1 wurde nicht ersetzt").arg(file)), qPrintable(r.err));
        QVERIFY(old.open(QIODevice::ReadOnly));
        // The earlier file is unchanged byte for byte.
        QCOMPARE(old.readAll(), older);
        // Nothing else is left in the output folder, such as a temporary file of the failed run.
        QCOMPARE(QDir(inst.out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("katalog.xml")});
    }

    void anOutputLinkReplacesTheFileItPointsTo()
    {
        Installation inst;
        // The real file lies in its own folder; the output path is a symbolic link to it.
        const QString target = inst.dir.filePath(QStringLiteral("ziel/katalog.xml"));
        QVERIFY(QDir().mkpath(QFileInfo(target).path()));
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("<catalogue of yesterday/>\r\n");
        old.close();
        const QString link = inst.out + QStringLiteral("katalog.xml");
        // QFile::link makes a symbolic link at link pointing to target.
        QVERIFY(QFile::link(target, link));

        const Result r =
            inst.run({QStringLiteral("--section"), QStringLiteral("Motoso"), QStringLiteral("--output"), link});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // The link must remain a link to the same file.
        QVERIFY(QFileInfo(link).isSymbolicLink());
        QCOMPARE(QFileInfo(link).symLinkTarget(), target);
        // The new export is in the file the link points to.
        const Articles a = readArticles(target);
        QVERIFY2(a.wellFormed, qPrintable(a.error));
        QVERIFY(!a.stockNumbers.isEmpty());
        // No other file is left in the target folder.
        QCOMPARE(QDir(QFileInfo(target).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("katalog.xml")});
    }

    void aFolderInTheWayIsRefused_data()
    {
        QTest::addColumn<bool>("zip");
        QTest::newRow("export file") << false;
        QTest::newRow("ZIP archive") << true;
    }

    void aFolderInTheWayIsRefused()
    {
        QFETCH(bool, zip);
        Installation inst;
        inst.setting(QStringLiteral("Motoso"), QStringLiteral("Zip"), zip ? QStringLiteral("1") : QStringLiteral("0"));
        const QString file = inst.out + QStringLiteral("katalog.xml");
        // The folder blocks either the export file itself or the archive that would be packed from
        // it.
        const QString folder = zip ? TImagePacker::ZipFileName(file) : file;
        QVERIFY(QDir().mkpath(folder));

        const Result r =
            inst.run({QStringLiteral("--section"), QStringLiteral("Motoso"), QStringLiteral("--output"), file});
        QCOMPARE(r.exitCode, 6);
        // The message names the folder and says it is a folder, not a file.
        QVERIFY2(r.err.contains(QStringLiteral("%1 ist ein Ordner, keine Datei.").arg(folder)), qPrintable(r.err));
        // The program must not announce a replacement, since it refuses before writing.
        QVERIFY(!r.err.contains(QLatin1String("wird ersetzt")));
        // Refused before the run: nothing was written.
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(QDir(inst.out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QFileInfo(folder).fileName()});
        // The folder stays in place and empty.
        QVERIFY(QDir(folder).isEmpty());
    }

    void aDeviceOrPipeIsWrittenInto_data()
    {
        QTest::addColumn<QString>("device");
        // Links in the test folder: a fault could only ever replace the link, never the system's node.
        QTest::newRow("null device") << "/dev/null";
        // For the exporter, /proc/self is itself, so this link leads to its own standard output,
        // the pipe QProcess reads.
        QTest::newRow("standard output") << "/proc/self/fd/1";
    }

    void aDeviceOrPipeIsWrittenInto()
    {
        QFETCH(QString, device);
        // Systems without this device skip the row.
        if (!QFileInfo::exists(device)) {
            QSKIP("the system has no such device");
        }
        Installation inst;
        const QString link = inst.out + QStringLiteral("katalog.xml");
        QVERIFY(QFile::link(device, link));

        const Result r =
            inst.run({QStringLiteral("--section"), QStringLiteral("Motoso"), QStringLiteral("--output"), link});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY(QFileInfo(link).isSymbolicLink());
        QCOMPARE(QFileInfo(link).symLinkTarget(), device);
        // Writing into a device is not a replacement and is not announced as one.
        QVERIFY(!r.err.contains(QLatin1String("wird ersetzt")));
        // The link is the only entry in the output folder.
        QCOMPARE(QDir(inst.out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("katalog.xml")});
        // Through standard output the export arrives in r.out, with the XML declaration first and
        // the closing BMECAT element further on.
        if (device.startsWith(QLatin1String("/proc"))) {
            // The catalogue came through the pipe of standard output, the message after it.
            QVERIFY2(r.out.startsWith(QLatin1String("<?xml ")), qPrintable(r.out.left(200)));
            QVERIFY(r.out.contains(QLatin1String("</BMECAT>\r\n")));
            QVERIFY(r.out.contains(QLatin1String("<ARTICLE ")));
        }
    }

    void aFailedPackNamesTheCause()
    {
        Installation inst;
        // With Zip on, the XML file is written first and then packed.
        inst.setting(QStringLiteral("Motoso"), QStringLiteral("Zip"), QStringLiteral("1"));
        const QString file = inst.out + QStringLiteral("katalog.xml");
        const QString zip = TImagePacker::ZipFileName(file);
        // The archive's name leads into a folder that does not exist: only writing the archive fails.
        QVERIFY(QFile::link(inst.dir.filePath(QStringLiteral("fehlt/archiv.zip")), zip));

        const Result r =
            inst.run({QStringLiteral("--section"), QStringLiteral("Motoso"), QStringLiteral("--output"), file});
        // A failed pack ends with exit code 6.
        QCOMPARE(r.exitCode, 6);
        const qsizetype cause = r.err.indexOf(QStringLiteral("Die ZIP-Datei %1 kann nicht erstellt werden: ").arg(zip));
        QVERIFY2(cause >= 0, qPrintable(r.err));
        // The cause must come before the message that the archive was not made.
        QVERIFY2(cause < r.err.indexOf(QStringLiteral("das ZIP-Archiv jedoch nicht")), qPrintable(r.err));
        // The exporter must not create the missing folder.
        QVERIFY(!QFileInfo::exists(inst.dir.filePath(QStringLiteral("fehlt"))));
    }
};

// QTEST_GUILESS_MAIN provides main with a QCoreApplication, which applicationDirPath in
// installedProgram needs.
QTEST_GUILESS_MAIN(TestPorteloExport)
#include "tst_portelo_export.moc"
