/*
 * Drives the export frame through whole runs on a fixture database and checks what it reports,
 * shows and writes. Each test builds an Installation, which opens the data, loads the stock into
 * an in-memory export list and wires the frame's OnStatus signal and progress bar into recording
 * lists. The test then calls init() before RunExport. Each test checks the recorded statuses, bar
 * values and user messages right after RunExport returns. Output files are compared with a run of
 * TExportRun alone over the same list, and failure, cancellation, note and second-start cases are
 * judged from the same recordings.
 */
#include "app/app_mod.h"
#include "app/format.h"
#include "db/data_mod.h"
#include "export/export_run.h"
#include "export/file_create_frame.h"
#include "fixture_db.h"
#include "scripted_user_interaction.h"
#include "search/export_table_columns.h"
#include "table/mem_table.h"
#include "test_files.h"
#include "test_installation.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

/** One status report as the owner saw it, with the cause the frame named at that moment. */
struct Report
{
    // The int value sent with OnStatus, compared against ExportRunning, ExportFinished and the
    // other status values.
    int status;
    // The file sent with the status; for a zipped run it names the archive, not the file that was
    // asked for.
    QString resultFile;
    // ErrorString() read inside the slot, so it shows whether the cause was already set when the
    // signal went out, not only after the run.
    QString error;
};

// The installed program on its fixture copy, the whole stock as the export
// list, and one frame over it that records what it reports and shows.
struct Installation : TestInstallation
{
    // The output folder, with a trailing slash so file names can be appended directly.
    QString out;
    // The export list: given the export columns by DefineExportTable and then filled by the query
    // in open().
    TMemTable list;
    // Made only after connect() succeeds; it is destroyed with the Installation, which cleanup()
    // relies on when it waits for all top-level widgets to go.
    std::unique_ptr<TFileCreateFrame> frame;
    // One entry per OnStatus emission, in the order they came.
    QList<Report> reports;
    // Every value the progress bar changed to, in order; valueChanged does not fire for a value
    // the bar already has.
    QList<int> barValues;

    // Returns false if the connection fails, and true only when the list holds more than one
    // record, so the tests that watch the bar move have several records to work with.
    bool open()
    {
        out = dir.filePath(QStringLiteral("out/"));
        QDir().mkpath(out);
        // Both CSV sections get a TraderId setting before the data is connected.
        for (const char* csv : {"Teilehaber", "ATM"}) {
            setting(QLatin1String(csv), QStringLiteral("TraderId"), QStringLiteral("H-4711"));
        }
        if (!connect()) {
            return false;
        }
        DefineExportTable(list);
        // Fills the list from the database; init() later passes it to the frame with its record
        // count.
        data->LoadQueryIntoTable(QStringLiteral("select * from portelo('')"), list);
        frame = std::make_unique<TFileCreateFrame>(*app, *data, ui);
        // The frame is the connection context, so the slot goes away with the frame; the lambda
        // reads ErrorString() at the moment of emission.
        QObject::connect(
            frame.get(), &TFileCreateFrame::OnStatus, frame.get(), [this](int status, const QString& file) {
                reports.append({status, file, frame->ErrorString()});
            });
        // Connected before any run, so barValues holds every move the bar makes during the runs.
        QObject::connect(bar(), &QProgressBar::valueChanged, frame.get(), [this](int value) { barValues << value; });
        // The frame is shown so that isVisible() on its note label can become true; a child of a
        // hidden widget never counts as visible.
        frame->show();
        return list.RecordCount() > 1;
    }

    // Without an argument the full list and its record count go to the frame; with a dataset
    // given, recordCount is 0. For example init(&empty) passes the empty table with a count of 0.
    void init(Dataset* dataset = nullptr)
    {
        Dataset* d = dataset != nullptr ? dataset : &list;
        frame->Init(ExportSource{
            .dataset = d, .recordCount = dataset != nullptr ? 0 : list.RecordCount(), .imageFolder = images()});
    }

    // Both look up the frame's child widgets by object name; info() dereferences the label without
    // a null check.
    QProgressBar* bar() const { return frame->findChild<QProgressBar*>(QStringLiteral("cxProgressBar")); }
    QString info() const { return frame->findChild<QLabel*>(QStringLiteral("lblInfo"))->text(); }

    // The status values from reports, in emission order, for comparing with an expected list.
    QList<int> statuses() const
    {
        QList<int> s;
        for (const Report& r : reports) {
            s << r.status;
        }
        return s;
    }

    // Path of a format's support file, prog + "Sys/" + section + "/" + file.
    QString support(const QString& section, const QString& file) const
    {
        return prog + QStringLiteral("Sys/") + section + QLatin1Char('/') + file;
    }

    /** The same export through the core run alone, for comparison. */
    QByteArray direct(const QString& section, const QString& file)
    {
        // A separate core run with the same app, data, ui and source as init() gives the frame;
        // the last two arguments match the silent frame runs.
        TExportRun run(*app, *data, ui);
        run.Init(ExportSource{.dataset = &list, .recordCount = list.RecordCount(), .imageFolder = images()});
        run.RunExport(section, file, true, 0);
        // An unfinished run yields an empty array, which can never equal the non-empty file the
        // frame made.
        return run.Status() == ExportFinished ? readFile(file) : QByteArray();
    }
};

} // namespace

class TestFileCreateFrame : public QObject
{
    Q_OBJECT

private slots:
    // Skips the whole class when the fixture generator is not available.
    void initTestCase() { SKIP_WITHOUT_FIXTURE_GENERATOR(); }

    // QTRY_VERIFY polls until no top-level widget is left, so a frame or window a test leaves
    // behind makes that test fail.
    void cleanup() { QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty()); }

    // One CSV run with the user message, one XML run in silent mode.
    void writesWhatTheRunWrites_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<bool>("silent");
        // clang-format off
        QTest::newRow("CSV Teilehaber")          << "Teilehaber" << "csv" << false;
        QTest::newRow("BMEcat Motoso, silent")   << "Motoso"     << "xml" << true;
        // clang-format on
    }

    void writesWhatTheRunWrites()
    {
        QFETCH(QString, section);
        QFETCH(QString, extension);
        QFETCH(bool, silent);
        Installation inst;
        QVERIFY(inst.open());
        // Zip off, so the result file is the path asked for and can be compared byte for byte.
        inst.setting(section, QStringLiteral("Zip"), QStringLiteral("0"));
        // Before init() the label shows its starting text and the bar stands at 0.
        QCOMPARE(inst.info(), QStringLiteral("Datei wird erstellt ..."));
        QCOMPARE(inst.bar()->value(), 0);
        inst.init();
        const QString file = inst.out + QStringLiteral("frame.") + extension;
        inst.frame->RunExport(section, file, silent, 0);

        // Exactly two reports: running, then finished, with nothing in between.
        QCOMPARE(inst.statuses(), (QList<int>{ExportRunning, ExportFinished}));
        QCOMPARE(inst.reports.last().resultFile, file);
        QCOMPARE(inst.frame->ResultFile(), file);
        QCOMPARE(inst.frame->Status(), int(ExportFinished));
        QVERIFY(inst.frame->ErrorString().isEmpty());
        QCOMPARE(inst.bar()->value(), 100);
        // More than two recorded values in non-decreasing order means the bar advanced in steps
        // rather than jumping from 0 to 100.
        QVERIFY2(inst.barValues.size() > 2, "the bar moves record by record");
        QVERIFY(std::is_sorted(inst.barValues.begin(), inst.barValues.end()));
        // Done, not the name of the last step.
        QCOMPARE(inst.info(), inst.msg("lblExportFinished"));
        // A non-silent run shows exactly one message, msgFileCreated with the file filled in; a
        // silent run shows none.
        const QStringList expectedMessages =
            silent ? QStringList() : QStringList{FormatText(inst.msg("msgFileCreated"), file)};
        QCOMPARE(inst.ui.messages(), expectedMessages);

        const QByteArray made = readFile(file);
        QVERIFY(!made.isEmpty());
        // The direct run writes to its own file, direct.<extension>, and only after the message
        // check, because it shares the same ui.
        QCOMPARE(made, inst.direct(section, inst.out + QStringLiteral("direct.") + extension));
    }

    void zipNamesTheArchive()
    {
        Installation inst;
        QVERIFY(inst.open());
        // Zip on for the XML section.
        inst.setting(QStringLiteral("Motoso"), QStringLiteral("Zip"), QStringLiteral("1"));
        inst.init();
        const QString file = inst.out + QStringLiteral("katalog.xml");
        inst.frame->RunExport(QStringLiteral("Motoso"), file, true, 0);
        QCOMPARE(inst.statuses(), (QList<int>{ExportRunning, ExportFinished}));
        // With Zip on the reported result is the archive, whose name ends in .ZIP in any letter
        // case, and that archive exists on disk.
        const QString zip = inst.reports.last().resultFile;
        QVERIFY2(zip.endsWith(QStringLiteral(".ZIP"), Qt::CaseInsensitive), qPrintable(zip));
        QVERIFY(QFile::exists(zip));
        QCOMPARE(inst.bar()->value(), 100);
    }

    void noteShownAndRunGoesOn()
    {
        Installation inst;
        QVERIFY(inst.open());
        inst.setting(QStringLiteral("Motoso"), QStringLiteral("Zip"), QStringLiteral("0"));
        // A folder where the binary copy of the mapping table belongs: the copy fails, the export does not.
        QVERIFY(QDir().mkpath(inst.support(QStringLiteral("Motoso"), QStringLiteral("PARTREF.HV"))));
        inst.init();
        auto* note = inst.frame->findChild<QLabel*>(QStringLiteral("lblNote"));
        // The note label is hidden until a run produces a note.
        QVERIFY(note->isHidden());

        inst.frame->RunExport(QStringLiteral("Motoso"), inst.out + QStringLiteral("katalog.xml"), true, 0);

        QCOMPARE(inst.statuses(), (QList<int>{ExportRunning, ExportFinished}));
        // The frame's Notes(), the visible label and its text must all agree after the run.
        QCOMPARE(inst.frame->Notes().size(), 1);
        QVERIFY2(inst.frame->Notes().first().contains(QStringLiteral("PARTREF.HV")),
                 qPrintable(inst.frame->Notes().first()));
        QVERIFY(note->isVisible());
        QCOMPARE(note->text(), inst.frame->Notes().first());

        // The next run starts without the notes of the last one.
        QVERIFY(QDir(inst.support(QStringLiteral("Motoso"), QStringLiteral("PARTREF.HV"))).removeRecursively());
        inst.frame->RunExport(QStringLiteral("Motoso"), inst.out + QStringLiteral("katalog.xml"), true, 0);
        QVERIFY(inst.frame->Notes().isEmpty());
        QVERIFY(note->isHidden());
    }

    // expected lists the status values in the order they must be emitted; cause tells whether
    // ErrorString must be non-empty; message is the key of the one expected user message, or empty
    // for none.
    void endsWithoutFile_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<bool>("emptyList");
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QList<int>>("expected");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("cause");
        // clang-format off
        QTest::newRow("empty list, BMEcat")        << "Motoso"     << true  << ""               << QList<int>{1, 3} << ""                << false;
        QTest::newRow("empty list, CSV")           << "ATM"        << true  << ""               << QList<int>{1, 3} << ""                << false;
        QTest::newRow("template missing")          << "Motoso"     << false << "BMECatSpez.ini" << QList<int>{1, 6} << ""                << true;
        // Without the column definitions only one report is expected, with no running status
        // before it, and the user gets msgFileNotFound.
        QTest::newRow("column definitions missing") << "Teilehaber" << false << "fields.dat"    << QList<int>{6}    << "msgFileNotFound" << false;
        // clang-format on
    }

    void endsWithoutFile()
    {
        QFETCH(QString, section);
        QFETCH(bool, emptyList);
        QFETCH(QString, removed);
        QFETCH(QList<int>, expected);
        QFETCH(QString, message);
        QFETCH(bool, cause);
        Installation inst;
        QVERIFY(inst.open());
        inst.setting(section, QStringLiteral("Zip"), QStringLiteral("0"));
        if (!removed.isEmpty()) {
            // The removal must succeed, or the row would test a complete installation.
            QVERIFY(QFile::remove(inst.support(section, removed)));
        }
        // An empty table with the export columns, opened, used only by the empty-list rows.
        TMemTable empty;
        DefineExportTable(empty);
        empty.Open();
        inst.init(emptyList ? &empty : nullptr);
        const QString file = inst.out + QStringLiteral("leer.dat");

        inst.frame->RunExport(section, file, false, 0); // no error may leave the frame

        // The frame's own status must match the last one it reported, and no result file is set
        // whatever the cause.
        QCOMPARE(inst.statuses(), expected);
        QCOMPARE(inst.frame->Status(), expected.last());
        QVERIFY(inst.frame->ResultFile().isEmpty());
        // The owner hears of a failure with its cause already known.
        QCOMPARE(!inst.reports.last().error.isEmpty(), cause);
        QCOMPARE(!inst.frame->ErrorString().isEmpty(), cause);
        if (message.isEmpty()) {
            QCOMPARE(inst.ui.messages(), QStringList());
        } else {
            QCOMPARE(inst.ui.messages().size(), 1);
            // Only the text before the first '%' is compared, since the rest is filled in with a
            // path; for "Text %s" the message must start with "Text ".
            const QString text = inst.msg(qPrintable(message));
            QVERIFY2(inst.ui.messages().first().startsWith(text.left(text.indexOf(QLatin1Char('%')))),
                     qPrintable(inst.ui.messages().first()));
        }
    }

    // Two ways the cancel arrives: from a zero timer that fires only when the run processes
    // events, or from the bar's slot once it reaches 50.
    void cancel_data()
    {
        QTest::addColumn<bool>("fromEventLoop");
        // clang-format off
        QTest::newRow("Cancel click served while the run lets events through") << true;
        QTest::newRow("Cancel at half way from the progress report")           << false;
        // clang-format on
    }

    void cancel()
    {
        QFETCH(bool, fromEventLoop);
        Installation inst;
        QVERIFY(inst.open());
        inst.setting(QStringLiteral("Motoso"), QStringLiteral("Zip"), QStringLiteral("0"));
        inst.init();
        const QString file = inst.out + QStringLiteral("abbruch.xml");
        // The target already holds older content; after the cancel it must be unchanged, so a
        // cancelled run may not replace the file.
        const QByteArray older("the export of yesterday\r\n");
        QVERIFY(writeFile(file, older));
        // What the dialog's Cancel does once the user confirmed: status 4 while the run runs.
        const auto cancelClick = [&inst] {
            if (inst.frame->Status() == ExportRunning) {
                inst.frame->SetStatus(ExportCancelled);
            }
        };
        if (fromEventLoop) {
            QTimer::singleShot(0, inst.frame.get(), cancelClick);
        } else {
            // Runs on every bar change from 50 upward; cancelClick's guard keeps it to one
            // SetStatus.
            QObject::connect(inst.bar(), &QProgressBar::valueChanged, inst.frame.get(), [&](int value) {
                if (value >= 50) {
                    cancelClick();
                }
            });
        }

        inst.frame->RunExport(QStringLiteral("Motoso"), file, false, 0);

        QCOMPARE(inst.statuses(), (QList<int>{ExportRunning, ExportCancelled}));
        QCOMPARE(inst.frame->Status(), int(ExportCancelled));
        // The bar never reaching 100 shows the writer stopped early rather than finishing and
        // reporting cancel afterwards.
        QVERIFY2(inst.bar()->value() < 100, "the writer stops at its next record");
        QVERIFY(inst.frame->ResultFile().isEmpty());
        QCOMPARE(readFile(file), older);
        // No message at all, although the run was not silent.
        QCOMPARE(inst.ui.messages(), QStringList());
    }

    void secondStartWhileRunningIsIgnored()
    {
        Installation inst;
        QVERIFY(inst.open());
        inst.setting(QStringLiteral("ATM"), QStringLiteral("Zip"), QStringLiteral("0"));
        inst.init();
        const QString file = inst.out + QStringLiteral("eins.csv");
        const QString second = inst.out + QStringLiteral("zwei.csv");
        // The zero timer fires from inside the first run's event processing, while it is running;
        // the second RunExport must be ignored, so only two reports come and the second file never
        // appears.
        QTimer::singleShot(0, inst.frame.get(), [&] { inst.frame->RunExport(QStringLiteral("ATM"), second, true, 0); });
        inst.frame->RunExport(QStringLiteral("ATM"), file, true, 0);
        QCOMPARE(inst.statuses(), (QList<int>{ExportRunning, ExportFinished}));
        QVERIFY(QFile::exists(file));
        QVERIFY(!QFile::exists(second));
    }
};

QTEST_MAIN(TestFileCreateFrame)
#include "tst_file_create_frame.moc"
