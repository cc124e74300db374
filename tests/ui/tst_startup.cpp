/*
 * Drives the program's start-up against a throwaway installation. Each test builds an
 * Installation, which holds a program folder with the message and settings files and, in local
 * mode, a client-library file and a copy of the database fixture. It then queues with
 * ModalDriver::then one answer for each modal window it expects, in the order those windows
 * appear, and calls ConnectDatabaseModule or RunPorteloWith. Afterwards it compares the captions
 * and texts the driver recorded and the values left in the copied hvPTL.ini. Expected message
 * texts are read from the copied message file through msg, so they follow whatever that file
 * holds.
 */
#include "app/app_mod.h"
#include "app/format.h"
#include "app/ini_file.h"
#include "app/messages.h"
#include "app/password_scrambler.h"
#include "app/qt_user_interaction.h"
#include "app/startup.h"
#include "db/data_mod.h"
#include "fixture_db.h"
#include "modal_driver.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Settings section holding the keys these tests set and check: DBFOLDER, SERVER, DBPassword and
// DBUser.
const QString kConnect = QStringLiteral("CONNECT");
// Nothing listens on port 1: a server that cannot be reached, refused at once.
const QString kRefusedServer = QStringLiteral("127.0.0.1/1");

// A program folder as installed (message file, settings, a client-library
// file when local mode is wanted) and a copy of the parts-database fixture.
struct Installation
{
    // Owns every file and folder below; they are removed when the Installation is destroyed, so
    // each test starts from fresh copies.
    QTemporaryDir dir;
    QString prog;
    QString db;
    // A folder that exists but holds no database, used to make the chosen or configured folder
    // fail.
    QString empty;

    explicit Installation(bool local)
    {
        prog = dir.filePath(QStringLiteral("prog/"));
        db = dir.filePath(QStringLiteral("db/"));
        empty = dir.filePath(QStringLiteral("leer/"));
        QDir().mkpath(prog);
        QDir().mkpath(empty);
        // The message and settings files are taken from the folder the test binary runs from, so
        // their texts match what the build installs.
        const QString installed = QCoreApplication::applicationDirPath() + QLatin1Char('/');
        QFile::copy(installed + QStringLiteral("hvPTLStr.ini"), prog + QStringLiteral("hvPTLStr.ini"));
        QFile::copy(installed + QStringLiteral("hvPTL.ini"), prog + QStringLiteral("hvPTL.ini"));
        // Owner read and write is set on the copy so that setting can write into it whatever
        // permissions the source had.
        QFile::setPermissions(prog + QStringLiteral("hvPTL.ini"), QFile::ReadOwner | QFile::WriteOwner);
        if (local) {
            // The file is created empty; only its presence beside the program is arranged here,
            // and its absence gives server mode.
            QFile lib(prog + QStringLiteral("libfbclient.so"));
            lib.open(QIODevice::WriteOnly);
            FixtureDb::copyTo(FixtureDb::make(QStringLiteral("current")), db);
        }
    }
    // Built anew on each call from prog and a "common" folder inside the temporary directory;
    // nothing is cached between calls.
    TAppMod app() const { return TAppMod(prog, dir.filePath(QStringLiteral("common"))); }
    void setting(const QString& section, const QString& key, const QString& value) const
    {
        TIniFile(prog + QStringLiteral("hvPTL.ini")).WriteString(section, key, value);
    }
    QString value(const QString& section, const QString& key) const
    {
        return TIniFile(prog + QStringLiteral("hvPTL.ini")).ReadString(section, key, QString());
    }
    // Looks the key up in the copied message file, so a message changed there changes what the
    // tests expect.
    QString msg(const char* key) const
    {
        return GetMessageText(prog + QStringLiteral("hvPTLStr.ini"), QLatin1String(key));
    }
};

// Chooses a folder in the real folder dialog (or cancels it when folder is empty).
ModalDriver::Action chooseFolder(const QString& folder, QString* startedAt)
{
    // A window that is not a file dialog is closed without recording anything. Otherwise the
    // folder the dialog opened at is written to startedAt before the answer, so the test can check
    // where the choice began. An empty folder rejects the dialog.
    return [folder, startedAt](QWidget* dlg) {
        auto* fd = qobject_cast<QFileDialog*>(dlg);
        if (fd == nullptr) {
            dlg->close();
            return;
        }
        *startedAt = fd->directory().absolutePath();
        if (folder.isEmpty()) {
            fd->reject();
        } else {
            ModalDriver::acceptFileDialog(fd, folder);
        }
    };
}

ModalDriver::Action clickButton(const char* button)
{
    // The button is looked up by object name in whatever modal window the driver hands over.
    return [button](QWidget* dlg) { ModalDriver::click(dlg, button); };
}

// Types a server name into the server dialog and presses OK.
ModalDriver::Action enterServer(const QString& server, bool* okWasDisabledWhileEmpty = nullptr)
{
    return [server, okWasDisabledWhileEmpty](QWidget* dlg) {
        auto* edit = dlg->findChild<QLineEdit*>(QStringLiteral("edtServer"));
        auto* ok = dlg->findChild<QPushButton*>(QStringLiteral("btnOk"));
        // Read before the server is typed in, so it reflects the dialog as it opened: true only if
        // the edit was empty and OK was disabled.
        if (okWasDisabledWhileEmpty != nullptr) {
            *okWasDisabledWhileEmpty = edit->text().isEmpty() && !ok->isEnabled();
        }
        edit->setText(server);
        ok->click();
    };
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    // QTRY_VERIFY keeps retrying until no top-level window is left, so a dialog still open from
    // one test cannot take the next test's queued answers.
    void cleanup() { QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty()); }

    void localFolderFallback_data();
    void localFolderFallback();
    void runShowsTheMainWindow();
    void runEndsWithoutDatabase();
    void serverDialogCancelled();
    void serverDialogWithServer();
};

void TestStartup::localFolderFallback_data()
{
    QTest::addColumn<QString>("choice"); // "db", "empty" or "" (cancel)
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("messageKey");
    // clang-format off
    QTest::newRow("fixture folder chosen")   << "db"    << true  << "";
    // For the two failing rows, messageKey names the first message shown, and FormatText fills the
    // chosen folder into it. The success row leaves it empty because that message is never shown.
    QTest::newRow("folder without database") << "empty" << false << "msgNoDataFileFound";
    QTest::newRow("cancelled")               << ""      << false << "msgNoDataFileSelected";
    // clang-format on
}

void TestStartup::localFolderFallback()
{
    QFETCH(QString, choice);
    QFETCH(bool, connected);
    QFETCH(QString, messageKey);
    Installation inst(true);
    // A choice of "" maps to an empty folder, which chooseFolder treats as Cancel.
    const QString chosen = choice == QLatin1String("db")      ? inst.db
                           : choice == QLatin1String("empty") ? inst.empty
                                                              : QString();
    // absolutePath drops the trailing separator, for example .../db/ becomes .../db; the stored
    // DBFOLDER is compared with this plus '/'.
    const QString chosenFolder = chosen.isEmpty() ? QString() : QDir(chosen).absolutePath();

    ModalDriver driver;
    QString startedAt;
    // Three answers are queued for every row: the folder dialog, the fallback's message and the
    // reason. When the folder works, the last two stay unused.
    driver.then(chooseFolder(chosenFolder, &startedAt));
    driver.then(clickButton("btnOk")); // the fallback's message
    driver.then(clickButton("btnOk")); // the reason
    const TAppMod app = inst.app();
    QtUserInteraction ui;
    TDataMod data(app, ui);
    QCOMPARE(ConnectDatabaseModule(app, data, ui), connected);

    // The fallback starts the choice at the root folder.
    QCOMPARE(startedAt, QDir(QDir::rootPath()).absolutePath());
    QCOMPARE(driver.unexpected(), 0);
    if (connected) {
        QCOMPARE(driver.captions(), QStringList{QStringLiteral("Ordner wählen")});
        QCOMPARE(inst.value(kConnect, QStringLiteral("DBFOLDER")), chosenFolder + QLatin1Char('/'));
        QVERIFY(data.DbVersion() > 0);
        return;
    }
    QCOMPARE(
        driver.captions(),
        (QStringList{QStringLiteral("Ordner wählen"), QStringLiteral("Mitteilung"), QStringLiteral("Fehlermeldung")}));
    // texts only holds message windows, so index 0 is the fallback's message. In the cancel row
    // chosenFolder is empty and is filled in as such.
    QCOMPARE(driver.texts().value(0), FormatText(inst.msg(messageKey.toLatin1().constData()), chosenFolder));
    // The reason names the database file of the first attempt and Firebird's message.
    const QString reason = driver.texts().value(1);
    QVERIFY2(reason.contains(QStringLiteral("hv.fdb")) && reason.contains(data.FirstConnectError()),
             qPrintable(reason));
    // section("%s", 0, 0) keeps the text before the first %s placeholder, so the reason must begin
    // with the fixed lead-in of msgFirstConnectError.
    QVERIFY(reason.startsWith(inst.msg("msgFirstConnectError").section(QStringLiteral("%s"), 0, 0)));
    // In German first: no database file at the root, where the first attempt looked.
    const QString missing =
        FormatText(inst.msg("msgDbFileMissing"), QDir::toNativeSeparators(QDir::rootPath() + QStringLiteral("hv.fdb")));
    QVERIFY2(reason.contains(inst.msg("msgFirstConnectError").section(QStringLiteral("%s"), 0, 0) + missing),
             qPrintable(reason));
    // A failed fallback writes no folder: DBFOLDER stays empty.
    QCOMPARE(inst.value(kConnect, QStringLiteral("DBFOLDER")), QString());
}

void TestStartup::runShowsTheMainWindow()
{
    Installation inst(true);
    // With DBFOLDER pointing at the fixture copy, the start needs no dialog, so the driver must
    // record no captions at all.
    inst.setting(kConnect, QStringLiteral("DBFOLDER"), inst.db);
    ModalDriver driver;
    TAppMod app = inst.app();
    int version = 0;
    QString shownTitle;
    // The factory stands in for the main window: it records the version read through the connected
    // data module and returns a bare widget.
    const int exitCode = RunPorteloWith(*qApp, app, nullptr, [&](TAppMod&, TDataMod& data, UserInteraction&) {
        version = data.DbVersion();
        auto window = std::make_unique<QWidget>();
        QWidget* w = window.get();
        // Closed once the loop runs: the start is complete then.
        QTimer::singleShot(0, w, [w, &shownTitle] {
            shownTitle = w->isVisible() ? w->windowTitle() : QString();
            w->close();
        });
        return window;
    });
    QCOMPARE(exitCode, 0);
    QVERIFY(version > 0);
    // The factory sets no title, so the title compared here is the one the widget has after
    // RunPorteloWith has taken it.
    QCOMPARE(shownTitle, QStringLiteral("Holvine Portelo"));
    QCOMPARE(driver.captions(), QStringList());
}

void TestStartup::runEndsWithoutDatabase()
{
    Installation inst(true);
    // The configured folder is empty, so the first attempt fails. The fallback dialog is then
    // cancelled and its two messages are confirmed.
    inst.setting(kConnect, QStringLiteral("DBFOLDER"), inst.empty);
    ModalDriver driver;
    QString startedAt;
    driver.then(chooseFolder(QString(), &startedAt));
    driver.then(clickButton("btnOk"));
    driver.then(clickButton("btnOk"));
    TAppMod app = inst.app();
    bool made = false;
    const int exitCode = RunPorteloWith(*qApp, app, nullptr, [&](TAppMod&, TDataMod&, UserInteraction&) {
        made = true;
        return std::make_unique<QWidget>();
    });
    // Exit code 1 and an uncalled factory show the run stops before any main window is made.
    QCOMPARE(exitCode, 1);
    QVERIFY(!made);
    QCOMPARE(driver.unexpected(), 0);
    QCOMPARE(driver.texts().value(0), inst.msg("msgNoDataFileSelected"));
    // The second message names the configured folder in native separators.
    QVERIFY(driver.texts().value(1).contains(QDir::toNativeSeparators(inst.empty)));
}

void TestStartup::serverDialogCancelled()
{
    // No client library beside the program: server mode.
    Installation inst(false);
    // Port 1 refuses at once, so the first connect attempt fails quickly and the server dialog
    // opens.
    inst.setting(kConnect, QStringLiteral("SERVER"), kRefusedServer);
    ModalDriver driver;
    QString info;
    bool okDisabled = false;
    bool editEmpty = false;
    // Reads the dialog's label, edit and OK state as it opens, then cancels it.
    driver.then([&](QWidget* dlg) {
        info = dlg->findChild<QLabel*>(QStringLiteral("lblInfo"))->text();
        editEmpty = dlg->findChild<QLineEdit*>(QStringLiteral("edtServer"))->text().isEmpty();
        okDisabled = !dlg->findChild<QPushButton*>(QStringLiteral("btnOk"))->isEnabled();
        ModalDriver::click(dlg, "btnCancel");
    });
    driver.then(clickButton("btnOk")); // the reason
    const TAppMod app = inst.app();
    QtUserInteraction ui;
    TDataMod data(app, ui);
    QVERIFY(!ConnectDatabaseModule(app, data, ui));
    // Order matters: the server dialog first, then the error that gives the reason.
    QCOMPARE(driver.captions(), (QStringList{QStringLiteral("Datenbankserver"), QStringLiteral("Fehlermeldung")}));
    QCOMPARE(info,
             QStringLiteral("Geben sie den Namen oder die IP-Adresse des Servers im Eingefeld ein und bestätigen mit "
                            "Ok.  Die Serverauswahl erhalten sie durch klicken auf den Schalter im Eingabefeld."));
    QVERIFY(editEmpty);
    QVERIFY(okDisabled);
    QVERIFY2(driver.texts().value(0).contains(kRefusedServer), qPrintable(driver.texts().value(0)));
    // Cancelling leaves the stored server as it was.
    QCOMPARE(inst.value(kConnect, QStringLiteral("SERVER")), kRefusedServer);
}

void TestStartup::serverDialogWithServer()
{
    const QString server = qEnvironmentVariable("PORTELO_FB_SERVER");
    if (server.isEmpty()) {
        // Without a running server the successful path cannot be reached, so the test is skipped
        // rather than failed.
        QSKIP("no Firebird server started for the tests (PORTELO_FB_SERVER)");
    }
    Installation inst(false);
    inst.setting(kConnect, QStringLiteral("SERVER"), kRefusedServer);
    // The password is stored scrambled with the application's key, as the program expects to read
    // it. An unset PORTELO_FB_PASSWORD falls back to the literal given here.
    inst.setting(kConnect,
                 QStringLiteral("DBPassword"),
                 ScramblePassword(qEnvironmentVariable("PORTELO_FB_PASSWORD", QStringLiteral("masterkey")),
                                  inst.app().PasswordKey()));
    if (!qEnvironmentVariableIsEmpty("PORTELO_FB_USER")) {
        inst.setting(kConnect, QStringLiteral("DBUser"), qEnvironmentVariable("PORTELO_FB_USER"));
    }
    ModalDriver driver;
    bool okDisabled = false;
    driver.then(enterServer(kRefusedServer, &okDisabled)); // a bad server first: refused, the dialog stays
    driver.then(clickButton("btnOk"));                     // msgNoDBConnect
    // Polls every 5 ms for the server dialog being the active modal window again, because that
    // second appearance is not part of the driver's queue.
    QTimer retry;
    // The server dialog is seen once; the second try is typed when it is active again.
    // If even the good server is refused, the dialog comes back once more and is cancelled, so the test fails
    // instead of waiting.
    bool retried = false;
    qsizetype seenAtRetry = 0;
    retry.callOnTimeout([&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal->windowTitle() != QLatin1String("Datenbankserver")) {
            return;
        }
        // Two captions mean the server dialog and the refusal message have both been seen, so the
        // reopened dialog gets the real server. The zero-delay call runs after this timer slot,
        // and its context object drops it if the dialog is gone.
        if (!retried && driver.captions().size() == 2) {
            retried = true;
            seenAtRetry = driver.captions().size();
            QTimer::singleShot(0, modal, [modal, server] { enterServer(server)(modal); });
        } else if (retried && driver.captions().size() > seenAtRetry) {
            seenAtRetry = driver.captions().size();
            QTimer::singleShot(0, modal, [modal] { ModalDriver::click(modal, "btnCancel"); });
        }
    });
    retry.start(5);
    const TAppMod app = inst.app();
    QtUserInteraction ui;
    TDataMod data(app, ui);
    // Succeeds only through the second server, typed in by the retry timer.
    QVERIFY(ConnectDatabaseModule(app, data, ui));
    QVERIFY(okDisabled);
    QVERIFY(retried);
    QCOMPARE(driver.captions(), (QStringList{QStringLiteral("Datenbankserver"), QStringLiteral("Mitteilung")}));
    // The refusal names why: the first server given does not answer.
    QCOMPARE(driver.texts().size(), 1);
    const QString text = driver.texts().constFirst();
    QVERIFY2(text.startsWith(inst.msg("msgNoDBConnect") + QLatin1Char('\n')), qPrintable(text));
    // section("%s", 1) keeps what follows the first placeholder, trimmed, so the check does not
    // depend on the server name inserted before it.
    QVERIFY2(text.contains(inst.msg("msgDbServerUnreachable").section(QStringLiteral("%s"), 1).trimmed()), qPrintable(text));
    // After a successful connect, the server that worked replaces the refused one in the settings.
    QCOMPARE(inst.value(kConnect, QStringLiteral("SERVER")), server);
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
