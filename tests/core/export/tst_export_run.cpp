/*
 * End-to-end tests of TExportRun against an installed program copy and a parts-database fixture.
 * Each test builds an Installation, calls open() to load the export list, changes a setting or a
 * support file, creates a run with run() and calls RunExport. It then checks the statuses passed
 * to OnStatus, the progress percentages, the scripted UI's messages, notes and errors, and exactly
 * which files are left in the output folder. XML output is checked with xmllint and archives with
 * unzip. Callbacks a test assigns after run() replace the recording ones that run() installed.
 */
#include "app/app_error.h"
#include "app/app_mod.h"
#include "app/format.h"
#include "app/ini_file.h"
#include "app/messages.h"
#include "db/data_mod.h"
#include "export/export_run.h"
#include "export/image_packer.h"
#include "fixture_db.h"
#include "images/image_files.h"
#include "scripted_user_interaction.h"
#include "search/export_table_columns.h"
#include "small_disk.h"
#include "table/mem_table.h"
#include "test_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// An installed program (message file, settings with the format registry, the
// Sys support tree, the client library beside the program so local mode
// applies), a copy of the parts-database fixture, and the export list loaded
// from its whole stock.
struct Installation
{
    // Root of the whole installation; QTemporaryDir removes it and everything below it when the
    // Installation is destroyed.
    QTemporaryDir dir;
    // The three folder paths end in '/', so helpers such as support() and the tests append names
    // directly without a separator.
    QString prog;
    QString db;
    QString out;
    // Held by pointer so it is created in the constructor only after installProgram and the
    // settings writes. The TDataMod below refers to it and to ui, and is declared after them, so
    // it is destroyed before either.
    std::unique_ptr<TAppMod> app;
    ScriptedUserInteraction ui;
    std::unique_ptr<TDataMod> data;
    TMemTable list;
    // Filled by the callbacks set in run(), in the order the run reports them; the tests compare
    // whole lists such as {1, 2}.
    QList<int> statuses;
    QList<int> percentages;

    Installation()
    {
        prog = dir.filePath(QStringLiteral("prog/"));
        db = dir.filePath(QStringLiteral("db/"));
        out = dir.filePath(QStringLiteral("out/"));
        // The output folder starts empty, so tests can compare its full entry list with only the
        // files they expect.
        QDir().mkpath(out);
        FixtureDb::installProgram(prog, db);
        // Both CSV sections get a trader id, which the CSV test later looks for in the output; the
        // failures test clears it again to get msgTraderIdFailed.
        for (const char* csv : {"Teilehaber", "ATM"}) {
            setting(QLatin1String(csv), QStringLiteral("TraderId"), QStringLiteral("H-4711"));
        }
        app = std::make_unique<TAppMod>(prog, dir.filePath(QStringLiteral("common")));
        data = std::make_unique<TDataMod>(*app, ui);
    }

    // Each call opens the settings file in the program folder and writes one key. Tests call it
    // after open() and before RunExport, so the run reads the changed value.
    void setting(const QString& section, const QString& key, const QString& value) const
    {
        TIniFile(prog + QStringLiteral("hvPTL.ini")).WriteString(section, key, value);
    }
    // Reads the text from the installed message file, so the expected messages are built from the
    // same source the program shows.
    QString msg(const char* key) const
    {
        return GetMessageText(prog + QStringLiteral("hvPTLStr.ini"), QLatin1String(key));
    }
    // For example, support("X", "PARTREF.HV") gives prog + "Sys/X/PARTREF.HV".
    QString support(const QString& section, const char* file) const
    {
        return prog + QStringLiteral("Sys/") + section + QLatin1Char('/') + QLatin1String(file);
    }

    /** Connects and loads the whole stock into the export list; pictures named where the image folder has them. */
    bool open()
    {
        // If the connection fails, open() returns false and the caller's QVERIFY ends the test.
        if (!data->DataModuleCreate()) {
            return false;
        }
        // The export columns must be defined before the query result is loaded into the table.
        DefineExportTable(list);
        data->LoadQueryIntoTable(QStringLiteral("select * from portelo('')"), list);
        const QString images = db + QStringLiteral("Bilder/");
        for (list.First(); !list.Eof(); list.Next()) {
            const int stockNo = list.FieldByName(QStringLiteral("LAGER_NR")).AsInteger();
            QStringList names;
            // Picture numbers 1 to 3 are each tried without and with padding. A name found both
            // ways is added only once, and the order is kept.
            for (int i = 1; i <= 3; ++i) {
                for (bool pad : {false, true}) {
                    const QString name = MakeImageFileName(stockNo, i, pad);
                    if (QFile::exists(images + name) && !names.contains(name)) {
                        names << name;
                    }
                }
            }
            // Records with no picture in the folder keep the loaded field unchanged. Otherwise
            // they get a list joined with ';', e.g. "a;b".
            if (!names.isEmpty()) {
                list.Edit();
                list.FieldByName(QStringLiteral("ImageFileName")).SetValue(names.join(QLatin1Char(';')));
                list.Post();
            }
        }
        // Tests need at least one record, so an empty list counts as a failed open.
        return list.RecordCount() > 0;
    }

    /** A run over the export list (or another dataset), recording statuses and percentages. */
    std::unique_ptr<TExportRun> run(Dataset* dataset = nullptr, int recordCount = -1, bool net = false)
    {
        auto r = std::make_unique<TExportRun>(*app, *data, ui);
        Dataset* d = dataset != nullptr ? dataset : &list;
        r->Init(ExportSource{.kind = net ? ExportSource::Kind::WholeStock : ExportSource::Kind::ExportList,
                             .dataset = d,
                             .recordCount = recordCount < 0 ? list.RecordCount() : recordCount,
                             .imageFolder = db + QStringLiteral("Bilder/")});
        // Only the status numbers are recorded; the text is ignored.
        r->OnStatus = [this](int status, const QString&) { statuses << status; };
        // The cancel flag is never set here, so a run is cancelled only by a test that replaces
        // OnProgress.
        r->OnProgress = [this](int percentage, bool&) { percentages << percentage; };
        return r;
    }
};

// Runs a command; empty when it succeeds, else its output.
QString check(const QString& program, const QStringList& args)
{
    // A missing tool yields a readable text rather than an empty string, so a QVERIFY on isEmpty()
    // fails with that reason.
    const QString exe = QStandardPaths::findExecutable(program);
    if (exe.isEmpty()) {
        return program + QStringLiteral(" is not installed");
    }
    QProcess p;
    // Merging the channels lets readAll() return the tool's error output together with its normal
    // output.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(exe, args);
    // Waits up to 60 seconds; the call succeeds only on a normal exit with code 0.
    p.waitForFinished(60000);
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 ? QString()
                                                                       : QString::fromLocal8Bit(p.readAll());
}

// The entry names of a ZIP archive.
QStringList zipEntries(const QString& zip)
{
    QProcess p;
    // "-Z1" makes unzip list one entry name per line.
    p.start(QStandardPaths::findExecutable(QStringLiteral("unzip")), {QStringLiteral("-Z1"), zip});
    p.waitForFinished(60000);
    // Splitting on newlines leaves an empty piece after the final line break; SkipEmptyParts drops
    // it.
    return QString::fromLocal8Bit(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class TestExportRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { SKIP_WITHOUT_FIXTURE_GENERATOR(); }

    // One row per section. countKnown false passes 0 as the record count. expected is the full
    // list of statuses, and its last element must also be the final Status().
    void everyFormatWithAWriterEndToEnd_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<bool>("zip");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("countKnown");
        QTest::addColumn<QList<int>>("expected");
        const QList<int> finished{1, 2};
        // clang-format off
        QTest::newRow("1 AutoScout: no article writer") << "AutoScout"     << false << false << true  << QList<int>{1, 3};
        QTest::newRow("2 Motoso, zipped")               << "Motoso"        << true  << false << true  << finished;
        QTest::newRow("2 Motoso, plain file")           << "Motoso"        << false << false << true  << finished;
        QTest::newRow("6 Zedor, zipped")                << "Zedor"         << true  << false << true  << finished;
        QTest::newRow("7 Autoteile Plus, zipped")       << "AutoteilePlus" << true  << false << true  << finished;
        QTest::newRow("7 silent: no message")           << "AutoteilePlus" << true  << true  << true  << finished;
        QTest::newRow("8 Teilehaber, zipped")           << "Teilehaber"    << true  << false << true  << finished;
        QTest::newRow("9 ATM, plain file")              << "ATM"           << false << false << true  << finished;
        // With the record count given as 0, progress is still reported but must stay at 0
        // throughout.
        QTest::newRow("record count 0")                 << "Zedor"         << false << false << false << finished;
        // clang-format on
    }

    void everyFormatWithAWriterEndToEnd()
    {
        QFETCH(QString, section);
        QFETCH(bool, zip);
        QFETCH(bool, silent);
        QFETCH(bool, countKnown);
        QFETCH(QList<int>, expected);
        Installation inst;
        QVERIFY(inst.open());
        // Settings are written after open() and before the run, so each row can switch zipping on
        // or off.
        inst.setting(section, QStringLiteral("Zip"), zip ? QStringLiteral("1") : QStringLiteral("0"));
        inst.setting(section, QStringLiteral("ImageUrl"), QStringLiteral("https://bilder.example.de/teile"));
        // countKnown false passes 0; -1 lets run() use the list's record count.
        auto run = inst.run(nullptr, countKnown ? -1 : 0);
        // Only these two sections write CSV; all the others write XML, which is also validated and
        // checked for support copies.
        const bool csv = section == QLatin1String("Teilehaber") || section == QLatin1String("ATM");
        const QString file =
            inst.out + QStringLiteral("export.") + (csv ? QStringLiteral("csv") : QStringLiteral("xml"));

        run->RunExport(section, file, silent, 0);

        QCOMPARE(inst.statuses, expected);
        QCOMPARE(run->Status(), expected.last());
        QCOMPARE(run->Options.ImageUrl, QStringLiteral("https://bilder.example.de/teile/"));
        if (!countKnown) {
            QVERIFY(!inst.percentages.isEmpty());
            QVERIFY(std::all_of(inst.percentages.begin(), inst.percentages.end(), [](int p) { return p == 0; }));
        } else if (expected.last() == 2) {
            QVERIFY(inst.percentages.contains(100));
        }
        if (!csv) {
            // For XML sections the mapping copy appears in the support folder, except for the
            // section whose row ends with {1, 3}.
            QVERIFY(QFile::exists(inst.support(section, "PARTREF.HV")) == (section != QLatin1String("AutoScout")));
        }
        // A run that does not end with status 2 shows no message and reports no result file; the
        // file checks below do not apply.
        if (expected.last() != 2) {
            QVERIFY(inst.ui.messages().isEmpty());
            QVERIFY(run->ResultFile().isEmpty());
            return;
        }
        if (!csv) {
            QVERIFY2(check(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file}).isEmpty(), qPrintable(file));
        }
        const QByteArray bytes = readFile(file);
        // CSV output must carry the trader id written by the Installation constructor; XML output
        // must contain at least one article element.
        QVERIFY(bytes.contains(csv ? QByteArray("H-4711") : QByteArray("<ARTICLE")));
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        // When zipping, the reported result is the archive that ZipFileName derives from the
        // export path; otherwise it is the export file itself.
        const QString made = zip ? TImagePacker::ZipFileName(file) : file;
        QCOMPARE(run->ResultFile(), made);
        if (zip) {
            QVERIFY2(check(QStringLiteral("unzip"), {QStringLiteral("-tq"), made}).isEmpty(), qPrintable(made));
            const QStringList entries = zipEntries(made);
            QVERIFY(entries.contains(QFileInfo(file).fileName()));
            // More than one entry means pictures were packed beside the export file.
            QVERIFY2(entries.size() > 1, "the pictures of the exported records are packed too");
        }
        // Exactly one message, msgFileCreated filled with the result path, unless the run is
        // silent; then there are none.
        QCOMPARE(inst.ui.messages(),
                 silent ? QStringList() : QStringList{FormatText(inst.msg("msgFileCreated"), made)});
        // For this section the run must also write the vehicle-type copy and load 800 records from
        // the fixture into tblTypRef.
        if (section == QLatin1String("Zedor")) {
            QVERIFY(QFile::exists(inst.support(section, "ktypnr.HV")));
            QCOMPARE(run->tblTypRef().RecordCount(), 800);
            QVERIFY2(bytes.contains("<FNAME>KType</FNAME>"), "the installed ktypnr.dat matches some vehicles");
        }
    }

    void wholeStockWithNetPrices()
    {
        Installation inst;
        QVERIFY(inst.open());
        inst.setting(QStringLiteral("Motoso"), QStringLiteral("Zip"), QStringLiteral("0"));
        // The data module's stock query is used as the dataset instead of the export list, with
        // the list's count as the record count and the whole-stock source kind.
        inst.data->SetStockFilter(QString());
        auto run = inst.run(&inst.data->qryStore(), inst.list.RecordCount(), true);
        const QString file = inst.out + QStringLiteral("lager.xml");
        run->RunExport(QStringLiteral("Motoso"), file, false, 1);
        QCOMPARE(inst.statuses, (QList<int>{1, 2}));
        QVERIFY(check(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file}).isEmpty());
        QVERIFY(readFile(file).contains("<ARTICLE"));
    }

    // Three registered sections without a writer, plus a name that is not registered at all.
    void formatsWithoutAWriterDoNothing_data()
    {
        QTest::addColumn<QString>("section");
        QTest::newRow("3") << "XAutoteile";
        QTest::newRow("4") << "Renet";
        QTest::newRow("5") << "EBay";
        QTest::newRow("not registered") << "Unbekannt";
    }

    void formatsWithoutAWriterDoNothing()
    {
        QFETCH(QString, section);
        Installation inst;
        QVERIFY(inst.open());
        auto run = inst.run();
        const QString file = inst.out + QStringLiteral("x.csv");
        run->RunExport(section, file, false, 0);
        // No status is reported at all, Status() stays 0, and no file or message appears.
        QVERIFY(inst.statuses.isEmpty());
        QCOMPARE(run->Status(), 0);
        QVERIFY(!QFile::exists(file));
        QVERIFY(inst.ui.messages().isEmpty());
    }

    // The run cancels as soon as a reported percentage reaches cancelAt. With 0 it cancels at the
    // first callback, because every percentage is at least 0.
    void cancelFromTheProgressCallback_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<int>("cancelAt");
        QTest::addColumn<QList<int>>("expected");
        // clang-format off
        QTest::newRow("before any article: empty follows") << "AutoScout"  << 0  << QList<int>{1, 4, 3};
        QTest::newRow("after articles: cancel stays")      << "Motoso"     << 50 << QList<int>{1, 4};
        QTest::newRow("CSV after rows")                    << "Teilehaber" << 50 << QList<int>{1, 4};
        // clang-format on
    }

    void cancelFromTheProgressCallback()
    {
        QFETCH(QString, section);
        QFETCH(int, cancelAt);
        QFETCH(QList<int>, expected);
        Installation inst;
        QVERIFY(inst.open());
        // The file of an earlier run stays as it was.
        const QString file = inst.out + QStringLiteral("abbruch.dat");
        // The output path already holds a file, so the test can check that a cancelled run leaves
        // it byte for byte unchanged.
        const QByteArray older("the export of yesterday\r\n");
        QVERIFY(writeFile(file, older));
        auto run = inst.run();
        int calls = 0;
        // This replaces the recording callback from run(), so inst.percentages stays empty here;
        // only the calls are counted.
        run->OnProgress = [&](int percentage, bool& cancel) {
            ++calls;
            cancel = percentage >= cancelAt;
        };
        run->RunExport(section, file, false, 0);
        QCOMPARE(inst.statuses, expected);
        // Fewer callbacks than records shows the run stopped before reaching the end of the list.
        QVERIFY2(calls < inst.list.RecordCount(), "the writer stops at the next record");
        QVERIFY(inst.ui.messages().isEmpty());
        // No archive and no temporary file may remain: the folder must hold only the older file.
        QVERIFY(!QFile::exists(inst.out + QStringLiteral("abbruch.ZIP")));
        QCOMPARE(readFile(file), older);
        QCOMPARE(QDir(inst.out).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("abbruch.dat")});
    }

    // removed names a file deleted from the section's support folder; an empty name means the
    // trader id is cleared instead. throws marks the one row where RunExport raises AppError
    // instead of reporting failure by status.
    void failures_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QList<int>>("expected");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("throws");
        // clang-format off
        QTest::newRow("template missing")   << "Motoso"     << "BMECatSpez.ini" << QList<int>{1, 6} << ""                  << true;
        QTest::newRow("ktypnr.dat missing") << "Zedor"      << "ktypnr.dat"     << QList<int>{1, 6} << "msgFileNotFound"   << false;
        // Here the run fails before reporting status 1, so only 6 is seen.
        QTest::newRow("fields.dat missing") << "ATM"        << "fields.dat"     << QList<int>{6}    << "msgFileNotFound"   << false;
        QTest::newRow("TraderId empty")     << "Teilehaber" << ""               << QList<int>{6}    << "msgTraderIdFailed" << false;
        QTest::newRow("no mapping file")    << "Motoso"     << "PARTREF.TXT"    << QList<int>{1, 3} << ""                  << false;
        // clang-format on
    }

    void failures()
    {
        QFETCH(QString, section);
        QFETCH(QString, removed);
        QFETCH(QList<int>, expected);
        QFETCH(QString, message);
        QFETCH(bool, throws);
        Installation inst;
        QVERIFY(inst.open());
        // Only used when removed is not empty. It is also the path the msgFileNotFound message is
        // expected to name.
        const QString path = inst.support(section, qPrintable(removed));
        if (removed.isEmpty()) {
            inst.setting(section, QStringLiteral("TraderId"), QString());
        } else {
            QVERIFY(QFile::remove(path));
        }
        // A mapping left from an earlier run must not survive a run without the file.
        inst.data->PartCodeRef().AppendRecord({QStringLiteral("30101"), QStringLiteral("1"), QString()});
        auto run = inst.run();
        bool thrown = false;
        try {
            run->RunExport(section, inst.out + QStringLiteral("fehler.dat"), false, 0);
        } catch (const AppError&) {
            thrown = true;
        }
        QCOMPARE(thrown, throws);
        QCOMPARE(inst.statuses, expected);
        QStringList messages;
        // msgFileNotFound is filled with the removed file's path; other keys are used as they
        // stand; an empty key expects no message.
        if (message == QLatin1String("msgFileNotFound")) {
            messages << FormatText(inst.msg("msgFileNotFound"), path);
        } else if (!message.isEmpty()) {
            messages << inst.msg(qPrintable(message));
        }
        QCOMPARE(inst.ui.messages(), messages);
        if (removed == QLatin1String("PARTREF.TXT")) {
            QCOMPARE(inst.data->PartCodeRef().RecordCount(), 0);
        }
    }

    // keep is how many leading bytes of the template are kept: 600 cuts it in the middle, 0
    // empties it. key is text the error message must contain.
    void aDamagedTemplateFailsTheRunAndKeepsThePreviousFile_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<int>("keep");
        QTest::addColumn<QString>("key");
        // clang-format off
        QTest::newRow("Motoso, cut in the middle") << "Motoso"        << 600 << "";
        QTest::newRow("Zedor, cut in the middle")  << "Zedor"         << 600 << "";
        QTest::newRow("Autoteile Plus, empty")     << "AutoteilePlus" << 0   << "fsBMECatVers";
        // clang-format on
    }

    void aDamagedTemplateFailsTheRunAndKeepsThePreviousFile()
    {
        QFETCH(QString, section);
        QFETCH(int, keep);
        QFETCH(QString, key);
        Installation inst;
        QVERIFY(inst.open());
        inst.setting(section, QStringLiteral("Zip"), QStringLiteral("1"));
        const QString templ = inst.support(section, "BMECatSpez.ini");
        // Truncates the installed template in place before the run reads it.
        QVERIFY(writeFile(templ, readFile(templ).left(keep)));
        const QString file = inst.out + QStringLiteral("katalog.xml");
        const QByteArray older("the export of yesterday\r\n");
        QVERIFY(writeFile(file, older));
        auto run = inst.run();
        try {
            run->RunExport(section, file, false, 0);
            // Reaching this line means RunExport returned normally, which this test treats as
            // failure.
            QFAIL("the run reported no error");
        } catch (const AppError& error) {
            // The error must begin with the fixed prefix naming the damaged template's path.
            QVERIFY2(error.message().startsWith(QStringLiteral("In der Vorlagendatei %1 ").arg(templ)),
                     qPrintable(error.message()));
            QVERIFY2(error.message().contains(key), qPrintable(error.message()));
        }
        // The run reports start then failure, the older export stays as it was, no archive or
        // temporary file is left, and no result is reported.
        QCOMPARE(inst.statuses, (QList<int>{1, 6}));
        QCOMPARE(readFile(file), older);
        QCOMPARE(QDir(inst.out).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("katalog.xml")});
        QVERIFY(run->ResultFile().isEmpty());
    }

    // A cancel while the pictures are collected or packed stops the packing:
    // the run ends cancelled, the older archive stays and nothing half-made is left.
    void cancelWhilePacking_data()
    {
        QTest::addColumn<QString>("stage");
        // Each stage is identified by the exact info text the run sends when it begins that stage.
        QTest::newRow("collecting pictures") << "Bilder werden hinzugefügt...";
        QTest::newRow("writing the archive") << "Dateien werden gepackt...";
    }

    void cancelWhilePacking()
    {
        QFETCH(QString, stage);
        Installation inst;
        QVERIFY(inst.open());
        inst.setting(QStringLiteral("Motoso"), QStringLiteral("Zip"), QStringLiteral("1"));
        const QString file = inst.out + QStringLiteral("katalog.xml");
        const QString archive = TImagePacker::ZipFileName(file);
        const QByteArray olderArchive("the archive of yesterday");
        QVERIFY(writeFile(archive, olderArchive));
        auto run = inst.run();
        bool inStage = false;
        // inStage follows the most recent info text, so the next progress callback after the stage
        // begins sets cancel.
        run->OnInfo = [&](const QString& text) { inStage = text == stage; };
        run->OnProgress = [&](int, bool& cancel) { cancel = inStage; };

        run->RunExport(QStringLiteral("Motoso"), file, false, 0);

        QCOMPARE(inst.statuses, (QList<int>{1, 4}));
        QVERIFY(run->ResultFile().isEmpty());
        QVERIFY(inst.ui.messages().isEmpty());
        // The archive from the earlier run keeps its old content.
        QCOMPARE(readFile(archive), olderArchive);
        // The export file is already written when packing starts, so it stays beside the old
        // archive; nothing else may remain.
        QCOMPARE(QDir(inst.out).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QStringLiteral("katalog.xml"), QStringLiteral("katalog.ZIP")}));
    }

    void aFailedPackIsAFailureNotSuccess()
    {
        Installation inst;
        QVERIFY(inst.open());
        const QString file = inst.out + QStringLiteral("export.xml");
        // A folder at the archive's path makes writing the archive fail, whichever user runs the
        // test.
        QVERIFY(QDir().mkpath(TImagePacker::ZipFileName(file))); // the archive cannot be written
        auto run = inst.run();
        run->RunExport(QStringLiteral("Motoso"), file, false, 0);
        // The failure is reported through the status and ErrorString; RunExport does not throw and
        // shows no message.
        QCOMPARE(inst.statuses, (QList<int>{1, 6}));
        QVERIFY(run->ResultFile().isEmpty());
        QVERIFY(inst.ui.messages().isEmpty());
        // The cause goes with the failure, for the owner to show beside its export-error message.
        QCOMPARE(run->ErrorString(),
                 QStringLiteral("Die ZIP-Datei %1 kann nicht erstellt werden: %1 ist ein Ordner, keine Datei.")
                     .arg(TImagePacker::ZipFileName(file)));
    }

    // A full disk is named in plain words, before the system's text, with the
    // folder that needs room; and what became of the file is told.
    void aFullDiskIsNamed_data()
    {
        // "export" fills the disk before the run; "archive" fills it when packing begins.
        QTest::addColumn<QString>("stage"); // where the disk fills up
        QTest::addColumn<int>("fate");
        // clang-format off
        QTest::newRow("writing the export file") << "export"  << int(OutputFate::Unchanged);
        QTest::newRow("packing the archive")     << "archive" << int(OutputFate::MadeWithoutArchive);
        // clang-format on
    }

    void aFullDiskIsNamed()
    {
        QFETCH(QString, stage);
        QFETCH(int, fate);
        // A 16 MiB disk; the macro on the next line skips the test when such a disk cannot be
        // provided.
        const SmallDisk disk(16 * 1024 * 1024);
        SKIP_WITHOUT_SMALL_DISK(disk);
        Installation inst;
        QVERIFY(inst.open());
        // Zipping is turned on only in the archive row, so that row reaches the packing stage.
        inst.setting(QStringLiteral("Motoso"),
                     QStringLiteral("Zip"),
                     stage == QLatin1String("archive") ? QStringLiteral("1") : QStringLiteral("0"));
        const QString file = disk.path() + QStringLiteral("katalog.xml");
        QVERIFY(writeFile(file, "the export of yesterday\r\n"));
        auto run = inst.run();
        if (stage == QLatin1String("export")) {
            QVERIFY(disk.fill());
        } else {
            // Filling the disk from OnInfo makes the export file fit and only the archive write
            // run out of room.
            run->OnInfo = [&](const QString& text) {
                if (text == QStringLiteral("Dateien werden gepackt...")) {
                    QVERIFY(disk.fill());
                }
            };
        }
        QString error;
        // Either way of reporting the error is accepted: a thrown AppError or ErrorString after a
        // normal return.
        try {
            run->RunExport(QStringLiteral("Motoso"), file, false, 0);
            error = run->ErrorString();
        } catch (const AppError& e) {
            error = e.message();
        }
        QCOMPARE(inst.statuses, (QList<int>{1, 6}));
        // chopped(1) drops the trailing '/', so the message names the folder itself.
        const QString full = FormatText(inst.msg("msgDiskFull"), disk.path().chopped(1));
        // The plain message comes first, followed by a line break, and then the system's own text.
        QVERIFY2(error.startsWith(full + QLatin1Char('\n')), qPrintable(error));
        QVERIFY2(!error.contains(QStringLiteral("Unknown error")), qPrintable(error));
        // Filling the disk while writing the export leaves the old file unchanged; filling it
        // while packing leaves the new export without an archive.
        QCOMPARE(int(run->LastOutputFate()), fate);
        QCOMPARE(run->OutputFateText(),
                 FormatText(inst.msg(fate == int(OutputFate::Unchanged) ? "msgFileUnchanged" : "msgFileWithoutArchive"),
                            file));
    }

    // A run killed while packing left its temporary archive; the next run
    // removes it, and a user's copy named like one stays.
    void leftoversOfAKilledRunGo()
    {
        Installation inst;
        QVERIFY(inst.open());
        inst.setting(QStringLiteral("Motoso"), QStringLiteral("Zip"), QStringLiteral("1"));
        const QString file = inst.out + QStringLiteral("katalog.xml");
        // Both files are dated a day back.
        const QDateTime yesterday = QDateTime::currentDateTime().addDays(-1);
        const QString leftover = inst.out + QStringLiteral("katalog.ZIP.xlod1h");
        const QString copy = inst.out + QStringLiteral("katalog.ZIP.Kopie1");
        for (const QString& name : {leftover, copy}) {
            // Both files are first written as cut-off archives; the copy is then replaced below.
            QVERIFY(writeFile(name, "PK\x03\x04 cut off"));
        }
        // The copy is a complete archive: it ends with the closing record.
        QVERIFY(writeFile(copy, QByteArray("PK\x03\x04 ") + QByteArray("PK\x05\x06") + QByteArray(18, '\0')));
        for (const QString& name : {leftover, copy}) {
            QFile f(name);
            // The file must be open for setFileTime; ReadWrite keeps the content while the date is
            // changed.
            QVERIFY(f.open(QIODevice::ReadWrite) && f.setFileTime(yesterday, QFileDevice::FileModificationTime));
        }

        inst.run()->RunExport(QStringLiteral("Motoso"), file, false, 0);

        // The run succeeds; afterwards the leftover is gone while the copy and the new archive
        // stay.
        QCOMPARE(inst.statuses, (QList<int>{1, 2}));
        QCOMPARE(QDir(inst.out).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QStringLiteral("katalog.xml"),
                              QStringLiteral("katalog.ZIP"),
                              QStringLiteral("katalog.ZIP.Kopie1")}));
    }

    // Pairs of a section and the support copy it writes during a run.
    void supportCopiesThatCannotBeWrittenAreSkipped_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("copy");
        // clang-format off
        QTest::newRow("mapping of Motoso")       << "Motoso"        << "PARTREF.HV";
        QTest::newRow("mapping of Autoteile Plus") << "AutoteilePlus" << "PARTREF.HV";
        QTest::newRow("vehicle types of Zedor")  << "Zedor"         << "ktypnr.HV";
        // clang-format on
    }

    // An installed support folder is often read-only; here a folder stands in
    // the copy's place, which stops the write for any user, root included.
    void supportCopiesThatCannotBeWrittenAreSkipped()
    {
        QFETCH(QString, section);
        QFETCH(QString, copy);
        Installation inst;
        QVERIFY(inst.open());
        inst.setting(section, QStringLiteral("Zip"), QStringLiteral("0"));
        const QString blocked = inst.support(section, qPrintable(copy));
        // A folder at the copy's path makes writing that copy fail.
        QVERIFY(QDir().mkpath(blocked));
        auto run = inst.run();
        QStringList notes;
        run->OnNote = [&notes](const QString& text) { notes << text; };
        const QString file = inst.out + QStringLiteral("export.xml");
        // Silent, so the only feedback is through OnNote. The run must still succeed and write
        // articles, with exactly one note naming the blocked path.
        run->RunExport(section, file, true, 0);
        QCOMPARE(inst.statuses, (QList<int>{1, 2}));
        QVERIFY(readFile(file).contains("<ARTICLE"));
        QCOMPARE(notes.size(), 1);
        QVERIFY2(notes.first().contains(blocked), qPrintable(notes.first()));
    }

    void damagedPropertyEntriesAreSkippedAndReported()
    {
        Installation inst;
        QVERIFY(inst.open());
        inst.setting(QStringLiteral("Zedor"), QStringLiteral("Zip"), QStringLiteral("0"));
        // Both settings are written before the first record's properties are changed and the run
        // starts.
        inst.setting(QStringLiteral("Zedor"), QStringLiteral("OnlyPartsWithShippingCosts"), QStringLiteral("0"));
        inst.list.First();
        const int stockNo = inst.list.FieldByName(QStringLiteral("LAGER_NR")).AsInteger();
        inst.list.Edit();
        // The memo holds two entries separated by '#'. The checks below expect the one beginning
        // "abc" to be reported and left out, and the other to be written.
        inst.list.FieldByName(QStringLiteral("PART_PROPERTIES"))
            .SetAsString(QStringLiteral("abc|Farbe|Purpurviolett#4711|Länge|Zweiundvierzig Zentimeter"));
        inst.list.Post();
        auto run = inst.run();
        QStringList notes;
        run->OnNote = [&notes](const QString& text) { notes << text; };
        const QString file = inst.out + QStringLiteral("export.xml");
        run->RunExport(QStringLiteral("Zedor"), file, true, 0);
        QCOMPARE(inst.statuses, (QList<int>{1, 2}));
        QCOMPARE(notes.size(), 1);
        // The single note must name the record's stock number and the damaged entry's text.
        QVERIFY2(notes.first().contains(QString::number(stockNo)) && notes.first().contains(QLatin1String("abc")),
                 qPrintable(notes.first()));
        const QByteArray bytes = readFile(file);
        QVERIFY2(bytes.contains("Zweiundvierzig Zentimeter"), "the good entry of the memo is still written");
        QVERIFY2(!bytes.contains("Purpurviolett"), "the damaged entry is left out");
        // With the damaged entry skipped, the output must still be valid XML.
        QVERIFY(check(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file}).isEmpty());
    }
};

// Creates a QCoreApplication, with no GUI, and runs every private slot. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestExportRun)
#include "tst_export_run.moc"
