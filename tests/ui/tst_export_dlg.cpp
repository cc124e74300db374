/*
 * Drives the export dialog through its widgets on an installed fixture copy and checks the results
 * against the command-line exporter, the settings file, the scripted user interaction and the
 * files on disk. ExportInstallation prepares an output folder, copies the exporter next to the
 * program, writes per-format settings and, in open(), loads the whole stock into an export list.
 * dialog() then shows a non-modal TExportDlg over that list, so a test can choose a format and a
 * file name, call btnStartClick itself and inspect widgets afterwards. Helpers find widgets by
 * object name, edit the Motoso part-code mapping, check whether the summary label is cut, and hook
 * the progress bar to act during a run. Each test builds its own installation, and cleanup waits
 * until no top-level widget is left, so every test must close or dismiss its dialog.
 */
#include "app/app_mod.h"
#include "app/format.h"
#include "app/ini_file.h"
#include "app/layout_sections.h"
#include "app/window_placement.h"
#include "db/data_mod.h"
#include "export/export_dlg.h"
#include "export/export_run.h"
#include "export/file_create_frame.h"
#include "fixture_db.h"
#include "ftp_server_facts.h"
#include "main_frm_installation.h"
#include "modal_driver.h"
#include "search/export_list_file.h"
#include "search/search_tables.h"
#include "small_disk.h"
#include "table/mem_table.h"
#include "test_files.h"
#include "transfer/ftp_transfer_frame.h"
#include "transfer/upload_log.h"
#include "widget_lookup.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// The installed program on its fixture copy with the command-line exporter
// beside it, an output folder, and the whole stock as an export list.
struct ExportInstallation : Installation
{
    // Output folder path, kept with its trailing slash so tests can append a file name directly,
    // as in out + "liste.dat".
    QString out;
    // Export list over the stock. It stays empty until open() fills it; tests thin it, walk it or
    // read its current record.
    TMemTable list;

    // Writes its settings at construction, before open() connects. Every format used here starts
    // with Zip and Transfer off, so a test that wants an upload turns it on through
    // configureUpload.
    ExportInstallation()
    {
        // filePath with "out/" keeps the trailing slash, so out plus a name forms a path inside
        // the folder.
        out = dir.filePath(QStringLiteral("out/"));
        QDir().mkpath(out);
        // Puts the built exporter into the installation's program folder, which is where
        // exporter() starts it. The copy's result is not checked, so a missing binary only shows
        // later, when exporter() returns a non-zero code or -1.
        QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/portelo-export"),
                    prog + QStringLiteral("portelo-export"));
        // Points the image path at the fixture's images, the same folder that dialog() passes to
        // the file frame.
        setting(QStringLiteral("Settings"), QStringLiteral("ImagePath"), images());
        // Only the two CSV sections get a trader id.
        for (const char* csv : {"Teilehaber", "ATM"}) {
            setting(QLatin1String(csv), QStringLiteral("TraderId"), QStringLiteral("H-4711"));
        }
        // Zip and Transfer are set to 0 for all three formats the tests export.
        for (const char* section : {"Motoso", "Teilehaber", "ATM"}) {
            setting(QLatin1String(section), QStringLiteral("Zip"), QStringLiteral("0"));
            setting(QLatin1String(section), QStringLiteral("Transfer"), QStringLiteral("0"));
        }
    }

    // Connects, defines the list's fields for the database's features and loads the whole stock
    // with portelo(''). It returns true only with at least two records, so zero or one record
    // fails the test at its QVERIFY.
    bool open()
    {
        if (!connect()) {
            return false;
        }
        DefineExportList(list, data->Features());
        data->LoadQueryIntoTable(QStringLiteral("select * from portelo('')"), list);
        return list.RecordCount() > 1;
    }

    /** The dialog over the export list, shown but not modal, so a test drives it step by step. */
    std::unique_ptr<TExportDlg> dialog()
    {
        // The dialog takes the application, the data module and the scripted user interaction, so
        // its messages and questions land in ui, where the tests read and answer them.
        auto dlg = std::make_unique<TExportDlg>(*app, *data, ui);
        // Hands the file frame the list, the list's record count as it stands at this call, and
        // the image folder.
        dlg->FileCreateFrame()->Init(
            ExportSource{.dataset = &list, .recordCount = list.RecordCount(), .imageFolder = images()});
        // show() instead of exec() keeps control with the test: it calls btnStartClick and reads
        // widgets while the dialog stays open.
        dlg->show();
        return dlg;
    }

    /** The command-line exporter on this installation; the data module lets go of the database meanwhile. */
    int exporter(const QStringList& args)
    {
        // Resetting the data module releases the database so the separate process can open it.
        // connect() afterwards restores it, whether the process succeeded or not.
        data.reset();
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // PORTELO_COMMON_DATA points the exporter at this installation's common folder instead of
        // a system-wide one.
        env.insert(QStringLiteral("PORTELO_COMMON_DATA"), dir.filePath(QStringLiteral("common")));
        p.setProcessEnvironment(env);
        p.start(prog + QStringLiteral("portelo-export"), args);
        // Waits up to 120 s for the process.
        const bool finished = p.waitForFinished(120000);
        connect();
        // Gives -1 on a timeout or a crash; otherwise the exporter's own exit code, so 0 means it
        // ran to the end and reported success.
        return finished && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    void configureUpload(const QString& section, const FtpServer& server, const QString& folder)
    {
        // Writes the server's connection data and the remote folder into the format's section,
        // using the application's password key.
        server.writeSettings(app->SettingsFile(), section, folder, app->PasswordKey());
        // Transfer=1 then switches the upload on for that section.
        setting(section, QStringLiteral("Transfer"), QStringLiteral("1"));
    }

    QString stored(const QString& section, const QString& key) const
    {
        // "<fehlt>" as the default makes a missing key show as a distinct value, not as an empty
        // string that could match an empty expectation.
        return TIniFile(app->SettingsFile()).ReadString(section, key, QStringLiteral("<fehlt>"));
    }
};

void chooseFormat(TExportDlg& dlg, const QString& section)
{
    // The combo box is filled in the order of dlg.Sections(). An unknown section gives index -1,
    // which leaves no format chosen.
    child<QComboBox>(&dlg, "cbExportFormat")->setCurrentIndex(dlg.Sections().indexOf(section));
}

void setFileName(QWidget* dlg, const QString& file)
{
    // Setting the text fires the dialog's checks on the name, as typing would (see
    // startNeedsAnExistingFolder).
    child<QLineEdit>(dlg, "edtFileName")->setText(file);
}

/**
 * Leaves the part code of the list's first part out of the Motoso mapping, so
 * every part with that code is skipped. Gives that code; empty when the
 * mapping could not be written.
 */
QString dropFirstPartCodeFromMapping(ExportInstallation& inst)
{
    // Reads the code at the list's current record, which is the first record right after open().
    const QString code = inst.list.FieldByName(QStringLiteral("PART_CODE")).AsString();
    const QString mappingFile = inst.prog + QStringLiteral("Sys/Motoso/PARTREF.TXT");
    QByteArray mapping;
    // Keeps every line except those that start with the code followed by a tab. For example, code
    // "12" drops "12\t…" but keeps "123\t…".
    for (const QByteArray& line : readFile(mappingFile).split('\n')) {
        if (!line.startsWith(code.toLatin1() + '\t')) {
            mapping += line + '\n';
        }
    }
    // chopped(1) removes the newline added after the last piece. For example, "a\nb\n" splits into
    // "a", "b" and "", becomes "a\nb\n\n", and is written back as "a\nb\n". An empty result tells
    // callers the write failed.
    return writeFile(mappingFile, mapping.chopped(1)) ? code : QString();
}

/** Whether every line of the summary shows: not cut by its own height, the dialog's edge or scrolling. */
QString summaryCut(TExportDlg& dlg)
{
    // Lets pending layout events run, so the geometry read below belongs to the finished summary.
    QCoreApplication::processEvents();
    auto* label = child<QLabel>(&dlg, "lblSummary");
    // heightForWidth gives the height the wrapped text needs at the label's current width. A
    // smaller actual height means the last lines are cut.
    if (label->height() < label->heightForWidth(label->width())) {
        return QStringLiteral("%1 px of %2 shown").arg(label->height()).arg(label->heightForWidth(label->width()));
    }
    // The visible region is smaller than the label's rect when an ancestor, such as a scroll area,
    // clips it.
    if (label->visibleRegion().boundingRect() != label->rect()) {
        return QStringLiteral("partly hidden");
    }
    // The label's rect in dialog coordinates, used for the edge and button checks.
    const QRect shown(label->mapTo(&dlg, QPoint()), label->size());
    if (!dlg.rect().contains(shown)) {
        return QStringLiteral("beyond the dialog's edge");
    }
    // The save-report button must not lie over the text.
    auto* save = child<QPushButton>(&dlg, "btnSaveReport");
    if (shown.intersects(QRect(save->mapTo(&dlg, QPoint()), save->size()))) {
        return QStringLiteral("under the button");
    }
    // An empty string means the label is fully shown. Any other value names the first problem
    // found and serves as the failure message.
    return {};
}

/**
 * Calls action once when the run's progress bar first passes percent, inside
 * the writer's progress call as a click let through there would run (the
 * small fixture's run is over before a queued event would surely come).
 */
void onProgress(TExportDlg& dlg, int percent, std::function<void()> action)
{
    // The progress bar is found by object name inside the file frame.
    auto* bar = dlg.FileCreateFrame()->findChild<QProgressBar*>(QStringLiteral("cxProgressBar"));
    // valueChanged fires for every step past percent. The shared flag, seen by every copy of the
    // lambda, lets action run only once.
    auto done = std::make_shared<bool>(false);
    TExportDlg* target = &dlg;
    // Connected with the dialog as context in the same thread, so the lambda runs directly inside
    // the setValue call of the running export. The connection ends when the dialog is destroyed.
    QObject::connect(bar, &QProgressBar::valueChanged, target, [=](int value) {
        if (!*done && value >= percent) {
            *done = true;
            action();
        }
    });
}

} // namespace

class TestExportDlg : public QObject
{
    Q_OBJECT

private slots:
    // Skips the whole class when the fixture generator is not available.
    void initTestCase() { SKIP_WITHOUT_FIXTURE_GENERATOR(); }

    // Retries until every top-level widget is gone, so a test that leaves a dialog or window open
    // fails here.
    void cleanup() { QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty()); }

    // The daily path from the main window: the export list or the whole stock
    // through the dialog gives the bytes the command-line exporter writes.
    void windowExportEqualsTheExporter_data()
    {
        // Format section, and whether the whole stock is exported instead of a saved list.
        QTest::addColumn<QString>("section");
        QTest::addColumn<bool>("wholeStock");
        // clang-format off
        QTest::newRow("list, BMEcat Motoso")       << "Motoso"     << false;
        QTest::newRow("list, CSV Teilehaber")      << "Teilehaber" << false;
        QTest::newRow("whole stock, BMEcat Motoso") << "Motoso"    << true;
        QTest::newRow("whole stock, CSV ATM")      << "ATM"        << true;
        // clang-format on
    }

    void windowExportEqualsTheExporter()
    {
        QFETCH(QString, section);
        QFETCH(bool, wholeStock);
        ExportInstallation inst;
        // Every part of the list, with and without shipping costs, gets into the file.
        inst.setting(section, QStringLiteral("OnlyPartsWithShippingCosts"), QStringLiteral("0"));
        QVERIFY(inst.open());
        // A list of every third part: the list is not the stock.
        const QString listFile = inst.out + QStringLiteral("liste.dat");
        if (!wholeStock) {
            // Walks backwards, so removing a row does not shift rows not yet visited. Rows 0, 3, 6
            // … stay; for example, 10 records leave 4 (rows 0, 3, 6 and 9).
            for (int row = inst.list.RecordCount() - 1; row >= 0; --row) {
                if (row % 3 != 0) {
                    inst.list.DeleteRecords({row});
                }
            }
            // The saved file is used twice: as the exporter's --list and as the file the main
            // window opens.
            SaveExportList(inst.list, listFile, false, inst.ui, QString());
        }
        const QString expected = inst.out + QStringLiteral("exporter.dat");
        QStringList args{QStringLiteral("--section"), section, QStringLiteral("--output"), expected};
        if (!wholeStock) {
            args << QStringLiteral("--list") << listFile;
        }
        // Runs the exporter before the window exists. exporter() drops and reopens the data
        // module, which the window would otherwise be holding.
        QCOMPARE(inst.exporter(args), 0);

        auto frm = inst.window();
        if (!wholeStock) {
            // The queued choice answers the file dialog that ItemfileOpenClick opens, so the
            // window loads listFile.
            inst.ui.queueChoice(listFile);
            frm->ItemfileOpenClick();
            // The window's export table must hold exactly the thinned list.
            QCOMPARE(frm->tblExport().RecordCount(), inst.list.RecordCount());
        }
        const QString made = inst.out + QStringLiteral("dialog.dat");
        ModalDriver driver;
        QString summary;
        // The lambda runs on the dialog that StartExport or exportCompleteItemClick opens modally.
        // It fills in the dialog, starts the run and closes the dialog again.
        driver.then([&](QWidget* dialog) {
            auto* dlg = qobject_cast<TExportDlg*>(dialog);
            QVERIFY(dlg != nullptr);
            chooseFormat(*dlg, section);
            setFileName(dlg, made);
            // btnStartClick returns after the run, so the summary can be read right afterwards.
            dlg->btnStartClick();
            summary = child<QLabel>(dlg, "lblSummary")->text();
            ModalDriver::click(dlg, "btnCancel"); // now "Schließen"
        });
        if (wholeStock) {
            frm->exportCompleteItemClick();
        } else {
            frm->StartExport();
        }

        // Both counts must be zero: the scripted step ran and no other modal dialog turned up.
        QCOMPARE(driver.unexpected(), 0);
        QCOMPARE(driver.pending(), 0);
        // Exactly one message is expected: the file-created note naming the dialog's file.
        QCOMPARE(inst.ui.messages(), QStringList{FormatText(inst.msg("msgFileCreated"), made)});
        QVERIFY(summary.contains(QStringLiteral("Artikel geschrieben")));
        const QByteArray bytes = readFile(made);
        // More than 1000 bytes rules out two equally empty or trivial files comparing equal.
        QVERIFY(bytes.size() > 1000);
        QCOMPARE(bytes, readFile(expected));
    }

    // The format and folder the dialog opens on; a missing or removed folder
    // becomes the default, created and stored.
    void opensOnTheDefaultFormatWithAUsableFolder_data()
    {
        // "@" stands for the test's directory and is replaced before use.
        QTest::addColumn<QString>("storedPath"); // "-": no key; "@": a folder of the test
        QTest::addColumn<QString>("defaultCaption");
        QTest::addColumn<QString>("expectedSection");
        QTest::addColumn<bool>("ownFolder");
        // clang-format off
        QTest::newRow("no folder stored")     << "-"           << "Zedor"          << "Zedor"     << false;
        // The caption is matched regardless of case: lower-case "zedor" still opens Zedor. The
        // stored folder does not exist, so the default takes its place.
        QTest::newRow("removed folder")       << "@/weg/"      << "zedor"          << "Zedor"     << false;
        QTest::newRow("own folder kept")      << "@/eigen"     << "Zedor"          << "Zedor"     << true;
        // An unknown caption falls back to AutoScout.
        QTest::newRow("unknown default")      << "-"           << "Kein Format"    << "AutoScout" << false;
        // clang-format on
    }

    void opensOnTheDefaultFormatWithAUsableFolder()
    {
        QFETCH(QString, storedPath);
        QFETCH(QString, defaultCaption);
        QFETCH(QString, expectedSection);
        QFETCH(bool, ownFolder);
        ExportInstallation inst;
        QVERIFY(inst.open());
        const QString own = inst.dir.filePath(QStringLiteral("eigen"));
        QDir().mkpath(own);
        // Turns "@" into the test's directory; "-" stays and means that no key is written.
        storedPath.replace(QLatin1Char('@'), inst.dir.path());
        TIniFile ini(inst.app->SettingsFile());
        // Removes the key first, so a value from the fixture cannot decide the outcome.
        ini.DeleteKey(expectedSection, QStringLiteral("ExportPath"));
        if (storedPath != QLatin1String("-")) {
            ini.WriteString(expectedSection, QStringLiteral("ExportPath"), storedPath);
        }
        // The dialog chooses its starting format by this caption.
        ini.WriteString(QStringLiteral("Settings"), QStringLiteral("ExportFormat"), defaultCaption);

        auto dlg = inst.dialog();

        QCOMPARE(dlg->CurrentSection(), expectedSection);
        // Expected folder: the own folder with a slash added, or DataFolder/Export/<section>/ as
        // the default.
        const QString folder =
            ownFolder ? own + QLatin1Char('/')
                      : inst.app->DataFolder() + QStringLiteral("Export/") + expectedSection + QLatin1Char('/');
        // The folder must exist after opening, because the dialog creates the default when needed.
        QCOMPARE(dlg->ExportPath(), folder);
        QVERIFY(QFileInfo(folder).isDir());
        // The own folder stays stored as written, without a slash; the default is stored with its
        // trailing slash.
        QCOMPARE(inst.stored(expectedSection, QStringLiteral("ExportPath")), ownFolder ? own : folder);
        // The proposed name is "unbenannt" in the expected folder, with xml as Zedor's extension
        // in this fixture.
        QCOMPARE(child<QLineEdit>(dlg.get(), "edtFileName")->text(), folder + QStringLiteral("unbenannt.xml"));
        QVERIFY(child<QPushButton>(dlg.get(), "btnStart")->isEnabled());
        QVERIFY(child<QPushButton>(dlg.get(), "btnSetup")->isEnabled());
        // No message: the folder is replaced and created without telling the user.
        QVERIFY(inst.ui.messages().isEmpty());
        dlg->close();
    }

    // "Einstellungen" opens the settings at the chosen format's page; after Ok that format is read again
    // (here its installed file extension, which no settings page writes), after Abbrechen it is not.
    void settingsButtonReloadsTheFormat_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("Ok") << true << "unbenannt.dat";
        QTest::newRow("Abbrechen") << false << "unbenannt.xml";
    }

    void settingsButtonReloadsTheFormat()
    {
        QFETCH(bool, ok);
        QFETCH(QString, proposed);
        ExportInstallation inst;
        QVERIFY(inst.open());
        auto dlg = inst.dialog();
        chooseFormat(*dlg, QStringLiteral("Zedor"));
        ModalDriver driver;
        int page = -1;
        driver.then([&](QWidget* setup) {
            // The settings dialog's tab index is read as it opens; 6 is the page expected for
            // Zedor.
            page = child<QTabWidget>(setup, "pcMain")->currentIndex();
            // Written while the settings dialog is still open, so only a reload after it closes
            // can pick the value up.
            inst.setting(QStringLiteral("Zedor"), QStringLiteral("DefaultExt"), QStringLiteral("dat"));
            ModalDriver::click(setup, ok ? "btnOk" : "btnCancel");
        });
        child<QPushButton>(dlg.get(), "btnSetup")->click();
        QCOMPARE(driver.pending(), 0);
        QCOMPARE(driver.unexpected(), 0);
        QCOMPARE(page, 6);
        // After Ok the reloaded DefaultExt gives "dat"; after Abbrechen the old "xml" stays.
        QCOMPARE(QFileInfo(child<QLineEdit>(dlg.get(), "edtFileName")->text()).fileName(), proposed);
        dlg->close();
    }

    // Start only for a file name whose folder exists.
    void startNeedsAnExistingFolder_data()
    {
        QTest::addColumn<QString>("fileName"); // "@" is the output folder
        QTest::addColumn<bool>("enabled");
        // clang-format off
        QTest::newRow("file in folder")   << "@datei.xml"         << true;
        QTest::newRow("missing folder")   << "@fehlt/datei.xml"   << false;
        QTest::newRow("no folder part")   << "datei.xml"          << false;
        // A name that is only the folder, ending in a slash, has no file part.
        QTest::newRow("only a folder")    << "@"                  << false;
        QTest::newRow("empty")            << ""                   << false;
        // clang-format on
    }

    void startNeedsAnExistingFolder()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, enabled);
        ExportInstallation inst;
        QVERIFY(inst.open());
        auto dlg = inst.dialog();
        // replace() changes fileName in place and passes on the result.
        setFileName(dlg.get(), fileName.replace(QLatin1Char('@'), inst.out));
        QCOMPARE(child<QPushButton>(dlg.get(), "btnStart")->isEnabled(), enabled);
        dlg->close();
    }

    void overwriteQuestion_data()
    {
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<int>("answer"); // 0: no question expected
        QTest::addColumn<bool>("written");
        // clang-format off
        QTest::newRow("asked, yes")       << "1" << int(DialogResult::Yes) << true;
        QTest::newRow("asked, no")        << "1" << int(DialogResult::No)  << false;
        // Confirm=0 overwrites without asking, so no answer is queued and no question is expected.
        QTest::newRow("switched off")     << "0" << 0                      << true;
        // clang-format on
    }

    void overwriteQuestion()
    {
        QFETCH(QString, confirm);
        QFETCH(int, answer);
        QFETCH(bool, written);
        ExportInstallation inst;
        inst.setting(QStringLiteral("Confirm"), QStringLiteral("OverWriteExportFile"), confirm);
        QVERIFY(inst.open());
        const QString file = inst.out + QStringLiteral("alt.csv");
        QVERIFY(writeFile(file, "alter Inhalt"));
        auto dlg = inst.dialog();
        chooseFormat(*dlg, QStringLiteral("Teilehaber"));
        setFileName(dlg.get(), file);
        if (answer != 0) {
            // The queued answer is taken by the overwrite question.
            inst.ui.queueAnswer(DialogResult(answer));
        }

        dlg->btnStartClick();

        // The expected question list is the overwrite text naming the file, or empty when switched
        // off.
        const QStringList questions =
            answer != 0 ? QStringList{FormatText(inst.msg("msgFileOwerWrite"), file)} : QStringList();
        QCOMPARE(inst.ui.questions(), questions);
        // "Written" means the old content was replaced.
        QCOMPARE(readFile(file) != "alter Inhalt", written);
        // After No, the run never started, so the frame reports ExportNotStarted.
        QCOMPARE(dlg->FileCreateFrame()->Status(), written ? int(ExportFinished) : int(ExportNotStarted));
        QCOMPARE(dlg->isVisible(), true); // with the summary, or still waiting for a Start
        ModalDriver::click(dlg.get(), "btnCancel");
        QVERIFY(!dlg->isVisible());
        // The dialog is accepted only after a written file.
        QCOMPARE(dlg->result(), written ? int(QDialog::Accepted) : int(QDialog::Rejected));
    }

    // How a run ends: its message, and whether the dialog closes or shows the summary.
    void runEndings_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QString>("messageKey");
        QTest::addColumn<bool>("staysOpen");
        // clang-format off
        QTest::newRow("nothing exported") << "empty"  << "msgEmptyFile"    << true;
        QTest::newRow("cancelled")        << "cancel" << "msgExportCancel" << false;
        QTest::newRow("failed")           << "fail"   << "msgExportError"  << false;
        // clang-format on
    }

    void runEndings()
    {
        QFETCH(QString, ending);
        QFETCH(QString, messageKey);
        QFETCH(bool, staysOpen);
        ExportInstallation inst;
        inst.setting(QStringLiteral("Confirm"), QStringLiteral("OverWriteExportFile"), QStringLiteral("0"));
        if (ending == QLatin1String("empty")) {
            // Motoso offers only part codes of its mapping: with an empty mapping nothing is written.
            QVERIFY(writeFile(inst.prog + QStringLiteral("Sys/Motoso/PARTREF.TXT"), QByteArray()));
        }
        QVERIFY(inst.open());
        QString file = inst.out + QStringLiteral("motoso.xml");
        QVERIFY(writeFile(file, "voriger Stand"));
        if (ending == QLatin1String("fail")) {
            // A folder carrying the file name: writing the export there must fail.
            file = inst.out + QStringLiteral("ordner.xml"); // a folder, not a file
            QDir().mkpath(file);
        }
        auto dlg = inst.dialog();
        chooseFormat(*dlg, QStringLiteral("Motoso"));
        setFileName(dlg.get(), file);
        bool refusedToClose = false;
        if (ending == QLatin1String("cancel")) {
            // Yes answers the cancel question that clicking btnCancel raises during the run.
            inst.ui.queueAnswer(DialogResult::Yes);
            // At 20% progress, first the close is tried and then cancel is clicked, both inside
            // the running export.
            onProgress(*dlg, 20, [&] {
                dlg->close(); // the title-bar button while the run works
                // The dialog is still visible after close(): closing is refused while the run
                // works.
                refusedToClose = dlg->isVisible();
                ModalDriver::click(dlg.get(), "btnCancel");
            });
        }

        dlg->btnStartClick();

        QCOMPARE(dlg->isVisible(), staysOpen);
        QVERIFY(!inst.ui.messages().isEmpty());
        // The first message must begin with the text for the row's key. QVERIFY2 prints the actual
        // message on failure.
        QVERIFY2(inst.ui.messages().constFirst().startsWith(inst.msg(messageKey.toLatin1().constData())),
                 qPrintable(inst.ui.messages().constFirst()));
        if (ending == QLatin1String("cancel")) {
            QVERIFY(refusedToClose);
            QCOMPARE(inst.ui.questions(), QStringList{inst.msg("msgCancelExport")});
            QCOMPARE(dlg->FileCreateFrame()->Status(), int(ExportCancelled));
        }
        if (ending == QLatin1String("fail")) {
            // "Ordner" in the message shows that the folder is named as the cause.
            QVERIFY2(inst.ui.messages().constFirst().contains(QStringLiteral("Ordner")),
                     qPrintable(inst.ui.messages().constFirst()));
        }
        if (ending != QLatin1String("empty")) {
            // A run that did not finish leaves the previous file as it was.
            QCOMPARE(readFile(inst.out + QStringLiteral("motoso.xml")), QByteArray("voriger Stand"));
        }
        if (staysOpen) {
            // After an empty run, the summary group takes the place of the Start button.
            QVERIFY(child<QWidget>(dlg.get(), "grpSummary")->isVisible());
            QVERIFY(!child<QPushButton>(dlg.get(), "btnStart")->isVisible());
            ModalDriver::click(dlg.get(), "btnCancel");
            QVERIFY(!dlg->isVisible());
        }
        // All three endings leave the dialog rejected.
        QCOMPARE(dlg->result(), int(QDialog::Rejected));
    }

    // The summary says why records are missing and saves them for the user.
    void summaryShowsAndSavesTheSkippedRecords()
    {
        ExportInstallation inst;
        inst.setting(QStringLiteral("Motoso"), QStringLiteral("OnlyPartsWithShippingCosts"), QStringLiteral("0"));
        QVERIFY(inst.open());
        // From here on, parts with that code have no category in Motoso and are skipped.
        const QString code = dropFirstPartCodeFromMapping(inst);
        QVERIFY(!code.isEmpty());
        QStringList withCode;
        // Collects the stock numbers of all records with the dropped code, in list order, to
        // compare with the report lines.
        for (inst.list.First(); !inst.list.Eof(); inst.list.Next()) {
            if (inst.list.FieldByName(QStringLiteral("PART_CODE")).AsString() == code) {
                withCode << inst.list.FieldByName(QStringLiteral("LAGER_NR")).AsString();
            }
        }
        QVERIFY(!withCode.isEmpty());
        auto dlg = inst.dialog();
        chooseFormat(*dlg, QStringLiteral("Motoso"));
        setFileName(dlg.get(), inst.out + QStringLiteral("motoso.xml"));

        dlg->btnStartClick();

        const TExportSummary& summary = dlg->FileCreateFrame()->Run().Summary();
        // Every record is written except those with the dropped code.
        QCOMPARE(summary.written, inst.list.RecordCount() - int(withCode.size()));
        // The only reason is NoCategory, counted once per skipped record.
        QCOMPARE(summary.byReason(), (QMap<SkipReason, int>{{SkipReason::NoCategory, int(withCode.size())}}));
        QCOMPARE(child<QLabel>(dlg.get(), "lblSummary")->text(), summary.Text());
        auto* save = child<QPushButton>(dlg.get(), "btnSaveReport");
        QVERIFY(save->isVisible() && save->isEnabled());

        const QString report = inst.out + QStringLiteral("fehlt.csv");
        // The queued choice gives the report's file name to the save dialog.
        inst.ui.queueChoice(report);
        save->click();
        const QList<QByteArray> lines = readFile(report).trimmed().split('\n');
        // One header line plus one line per skipped record. Each line begins with the stock number
        // and ";", in list order.
        QCOMPARE(lines.size(), withCode.size() + 1);
        for (int i = 0; i < withCode.size(); ++i) {
            QVERIFY2(lines[i + 1].startsWith(withCode[i].toLatin1() + ';'), lines[i + 1].constData());
        }
        ModalDriver::click(dlg.get(), "btnCancel");
        // Skipped records do not stop the dialog from being accepted.
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
    }

    // After the run the dialog says how it ended, and the summary shows in
    // full without resizing, also under the taller upload panel.
    void theEndOfTheRunStandsInTheDialog_data()
    {
        // Each row runs once without an upload and once with a faulty server.
        QTest::addColumn<bool>("upload"); // to a server that does not answer
        QTest::newRow("file made") << false;
        QTest::newRow("upload failed") << true;
    }

    void theEndOfTheRunStandsInTheDialog()
    {
        QFETCH(bool, upload);
        ExportInstallation inst;
        if (upload) {
            // The port fault makes the upload fail after the file is written; the empty folder
            // argument means no remote folder.
            inst.configureUpload(QStringLiteral("Motoso"), FtpServer::fromEnvironment().withFault("port"), QString());
        }
        QVERIFY(inst.open());
        // Two reasons to skip parts, the long one among them: no category, no shipping costs.
        QVERIFY(!dropFirstPartCodeFromMapping(inst).isEmpty());
        auto dlg = inst.dialog();
        chooseFormat(*dlg, QStringLiteral("Motoso"));
        const QString file = inst.out + QStringLiteral("motoso.xml");
        setFileName(dlg.get(), file);
        // The size before the run, compared at the end with the stored placement.
        const QSize chosen = dlg->size();

        dlg->btnStartClick();

        QVERIFY(dlg->isVisible());
        const QString summary = child<QLabel>(dlg.get(), "lblSummary")->text();
        // Both skip reasons are counted, so the summary holds its long text.
        QCOMPARE(dlg->FileCreateFrame()->Run().Summary().byReason().size(), 2);
        // "Bytes" shows that the summary reports the file's size.
        QVERIFY2(summary.contains(QStringLiteral("Bytes")), qPrintable(summary));
        const QString cut = summaryCut(*dlg);
        QVERIFY2(cut.isEmpty(), qPrintable(cut));
        if (upload) {
            // Exactly one error is shown, for the upload.
            QCOMPARE(inst.ui.shown().size(), 1);
            QCOMPARE(inst.ui.shown().constFirst().kind, ScriptedUserInteraction::Shown::Error);
            QCOMPARE(child<QLabel>(dlg->ftpTransferFrame(), "lblInfo")->text(), inst.msg("lblTransferFailed"));
            QVERIFY2(summary.contains(FormatText(inst.msg("msgUploadFailed"), file)), qPrintable(summary));
            // The summary carries the transfer frame's own error text.
            QVERIFY2(summary.contains(dlg->ftpTransferFrame()->ErrorString()), qPrintable(summary));
        } else {
            // Without an upload, the file frame shows its finished label and a full bar.
            QCOMPARE(child<QLabel>(dlg->FileCreateFrame(), "lblInfo")->text(), inst.msg("lblExportFinished"));
            QCOMPARE(child<QProgressBar>(dlg->FileCreateFrame(), "cxProgressBar")->value(), 100);
        }
        ModalDriver::click(dlg.get(), "btnCancel");
        // A failed upload ends the dialog as rejected; a made file ends it as accepted.
        QCOMPARE(dlg->result(), int(upload ? QDialog::Rejected : QDialog::Accepted));
        // The size grown for this summary is not kept: the next dialog opens as the user left it.
        const TWindowPlacement stored =
            TWindowPlacement::Load(inst.app->DialogLayoutFile(), LayoutSection::ExportDlg, {});
        QCOMPARE(stored.geometry.size(), chosen);
    }

    // A full disk is named as such, and the message says that the previous file is as it was.
    void aFullDiskIsNamedAndThePreviousFileKept()
    {
        // A 1 MiB disk. The test is skipped when none can be made.
        const SmallDisk disk(1024 * 1024);
        SKIP_WITHOUT_SMALL_DISK(disk);
        ExportInstallation inst;
        inst.setting(QStringLiteral("Confirm"), QStringLiteral("OverWriteExportFile"), QStringLiteral("0"));
        QVERIFY(inst.open());
        // disk.path() ends in a slash; chopped(1) below removes it for the disk-full text.
        const QString file = disk.path() + QStringLiteral("motoso.xml");
        QVERIFY(writeFile(file, "voriger Stand"));
        // The disk is filled only after the previous file is on it, so that file must survive the
        // failed run.
        QVERIFY(disk.fill());
        auto dlg = inst.dialog();
        chooseFormat(*dlg, QStringLiteral("Motoso"));
        setFileName(dlg.get(), file);

        dlg->btnStartClick();

        QCOMPARE(inst.ui.shown().size(), 1);
        QCOMPARE(inst.ui.shown().constFirst().kind, ScriptedUserInteraction::Shown::Error);
        const QString text = inst.ui.messages().constFirst();
        // The message layout: the export-error heading, a blank line, the disk-full text with the
        // folder, and finally the note that the file is unchanged.
        QVERIFY2(text.startsWith(inst.msg("msgExportError") + QStringLiteral("\n\n")), qPrintable(text));
        QVERIFY2(text.contains(FormatText(inst.msg("msgDiskFull"), disk.path().chopped(1))), qPrintable(text));
        QVERIFY2(text.endsWith(FormatText(inst.msg("msgFileUnchanged"), file)), qPrintable(text));
        // No raw "Unknown error" may leak into the text.
        QVERIFY2(!text.contains(QStringLiteral("Unknown error")), qPrintable(text));
        QCOMPARE(readFile(file), QByteArray("voriger Stand"));
        // A failed run closes the dialog.
        QVERIFY(!dlg->isVisible());
    }

    // With Transfer on, the made file goes to the format's server at once,
    // unless ftpAutoStart is off.
    void uploadAfterTheExport_data()
    {
        QTest::addColumn<bool>("autoStart");
        QTest::newRow("ftpAutoStart on") << true;
        QTest::newRow("ftpAutoStart off") << false;
    }

    void uploadAfterTheExport()
    {
        QFETCH(bool, autoStart);
        // The server comes from the environment; without it the test is skipped.
        const FtpServer server = FtpServer::fromEnvironment();
        if (!server.valid()) {
            QSKIP("no FTP test server (PORTELO_FTP_HOST is not set; scripts/test starts one)");
        }
        ExportInstallation inst;
        // A fresh folder, so the file-list check below sees only this run's files.
        const QString folder = server.makeFolder();
        inst.configureUpload(QStringLiteral("ATM"), server, folder);
        inst.setting(QStringLiteral("ATM"), QStringLiteral("ftpAutoStart"), QString::number(autoStart ? 1 : 0));
        // The automatic upload goes the safe way too: as ".part", verified, renamed, logged.
        inst.setting(QStringLiteral("ATM"), QStringLiteral("ftpAtomicUpload"), QStringLiteral("1"));
        QVERIFY(inst.open());
        auto dlg = inst.dialog();
        chooseFormat(*dlg, QStringLiteral("ATM"));
        // TransferAfterwards follows ftpAutoStart once ATM is chosen.
        QCOMPARE(dlg->TransferAfterwards(), autoStart);
        const QString file = inst.out + QStringLiteral("atm.csv");
        setFileName(dlg.get(), file);

        dlg->btnStartClick();

        // server.root is the server's folder on the local disk, so the upload is checked through
        // the file system.
        const QString remote = server.root + folder + QStringLiteral("/atm.csv");
        QCOMPARE(QFileInfo::exists(remote), autoStart);
        // With an upload, the transfer frame replaces the file frame.
        QCOMPARE(dlg->ftpTransferFrame()->isVisible(), autoStart);
        QCOMPARE(dlg->FileCreateFrame()->isVisible(), !autoStart);
        // The upload log file for the current date, under the data folder.
        const QString log = TUploadLog(inst.app->DataFolder()).FileFor(QDateTime::currentDateTime());
        if (autoStart) {
            QCOMPARE(readFile(remote), readFile(file));
            // Only atm.csv is left in the folder, so no ".part" name remains after the rename.
            QCOMPARE(QDir(server.root + folder).entryList(QDir::Files), QStringList{QStringLiteral("atm.csv")});
            // One tab-separated log line with 8 fields: field 1 is the section and field 6 the
            // result.
            const QList<QByteArray> fields = readFile(log).trimmed().split('\t');
            QCOMPARE(fields.size(), 8);
            QCOMPARE(fields.at(1), QByteArray("ATM"));
            QCOMPARE(fields.at(6), QByteArray("OK"));
            // Silent run: no "file made" message, only the transfer's.
            QCOMPARE(inst.ui.messages(),
                     QStringList{FormatText(inst.msg("msgTransferComplete"), QStringLiteral("atm.csv"))});
        } else {
            QCOMPARE(inst.ui.messages(), QStringList{FormatText(inst.msg("msgFileCreated"), file)});
            // Without an upload, no log file is written.
            QVERIFY(!QFileInfo::exists(log));
        }
        ModalDriver::click(dlg.get(), "btnCancel");
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
    }

    // An upload that fails after the export: the error is shown, the summary stays, the dialog ends as cancelled.
    void failedUploadKeepsTheFile()
    {
        const FtpServer server = FtpServer::fromEnvironment();
        if (!server.valid()) {
            QSKIP("no FTP test server (PORTELO_FTP_HOST is not set; scripts/test starts one)");
        }
        ExportInstallation inst;
        // A subfolder "fehlt" that is never created, so the upload fails.
        inst.configureUpload(QStringLiteral("ATM"), server, server.makeFolder() + QStringLiteral("/fehlt"));
        QVERIFY(inst.open());
        auto dlg = inst.dialog();
        chooseFormat(*dlg, QStringLiteral("ATM"));
        const QString file = inst.out + QStringLiteral("atm.csv");
        setFileName(dlg.get(), file);

        dlg->btnStartClick();

        // The exported file stays on disk with its content.
        QVERIFY(QFileInfo(file).size() > 0);
        QCOMPARE(inst.ui.shown().size(), 1);
        QCOMPARE(inst.ui.shown().constFirst().kind, ScriptedUserInteraction::Shown::Error);
        // The dialog stays open on its summary with Start hidden. Closing it counts as a
        // rejection.
        QVERIFY(dlg->isVisible());
        QVERIFY(child<QWidget>(dlg.get(), "grpSummary")->isVisible());
        QVERIFY(!child<QPushButton>(dlg.get(), "btnStart")->isVisible());
        ModalDriver::click(dlg.get(), "btnCancel");
        QVERIFY(!dlg->isVisible());
        QCOMPARE(dlg->result(), int(QDialog::Rejected));
    }
};

QTEST_MAIN(TestExportDlg)
#include "tst_export_dlg.moc"
