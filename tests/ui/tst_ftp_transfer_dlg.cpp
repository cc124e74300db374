/*
 * Tests the FTP transfer dialog against a small installation: the message file and help pages next
 * to the test binary, plus a settings file given as text, kSettings by default. Installation
 * writes settings, local export files and server settings; Controls finds the dialog's widgets by
 * object name. Tests without a server check captions, offered formats, file lists, the log,
 * settings and help buttons and plain cancelling. The upload tests use a server read from the
 * environment in initTestCase and are skipped without one. ScriptedUserInteraction records every
 * message and question and gives the answers queued before a question comes.
 */
#include "app/app_mod.h"
#include "app/help_window.h"
#include "app/ini_file.h"
#include "db/data_mod.h"
#include "ftp_server_facts.h"
#include "modal_driver.h"
#include "scripted_user_interaction.h"
#include "test_files.h"
#include "transfer/ftp_transfer.h"
#include "transfer/ftp_transfer_dlg.h"
#include "transfer/ftp_transfer_frame.h"
#include "transfer/upload_log.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QUuid>

#include <memory>

namespace {

// Four registered formats; AutoScout is not marked for transfer. Motoso packs into ZIP archives.
const QByteArray kSettings = "[ExportFormat]\r\nAutoScout=1\r\nMotoso=2\r\nZedor=6\r\nTeilehaber=8\r\n"
                             "[AutoScout]\r\nCaption=AutoScout\r\nZip=1\r\nTransfer=0\r\n"
                             "[Motoso]\r\nCaption=Motoso\r\nZip=1\r\nDefaultExt=xml\r\nTransfer=1\r\n"
                             "[Zedor]\r\nCaption=Zedor\r\nZip=0\r\nDefaultExt=xml\r\nTransfer=1\r\n"
                             "[Teilehaber]\r\nCaption=Teilehaber\r\nZip=0\r\nDefaultExt=csv\r\nTransfer=1\r\n";

// The section most tests use: packed into ZIP archives, marked for transfer, and first in the
// offered list.
const QString kMotoso = QStringLiteral("Motoso");

// "d" plus the first 12 of the 32 hex digits of a fresh UUID plus suffix, e.g. "d" + 12 hex digits
// + ".zip"; random enough to keep runs from meeting on a shared server.
QString uniqueName(const QString& suffix)
{
    return QStringLiteral("d") + QUuid::createUuid().toString(QUuid::Id128).left(12) + suffix;
}

// An installed program (message file, help pages) with a settings file of our own.
struct Installation
{
    // Temporary root of the installation; it and everything written under it go away with the
    // Installation.
    QTemporaryDir dir;
    QString prog;
    std::unique_ptr<TAppMod> app;
    ScriptedUserInteraction ui;

    // Copies the message file and every help page, writes the settings and only then builds
    // TAppMod, so the app starts on the settings given here.
    explicit Installation(const QByteArray& settings = kSettings)
    {
        prog = dir.filePath(QStringLiteral("prog/"));
        QDir().mkpath(prog + QStringLiteral("help"));
        const QString installed = QCoreApplication::applicationDirPath() + QLatin1Char('/');
        QFile::copy(installed + QStringLiteral("hvPTLStr.ini"), prog + QStringLiteral("hvPTLStr.ini"));
        for (const QString& page : QDir(installed + QStringLiteral("help")).entryList(QDir::Files)) {
            QFile::copy(installed + QStringLiteral("help/") + page, prog + QStringLiteral("help/") + page);
        }
        writeFile(prog + QStringLiteral("hvPTL.ini"), settings);
        app = std::make_unique<TAppMod>(prog, dir.filePath(QStringLiteral("common")));
    }

    // Writes straight into the settings file the app uses; the dialog sees the change only when it
    // rereads, as after SettingsChanged() or its settings callback.
    void setting(const QString& section, const QString& key, const QString& value) const
    {
        TIniFile(app->SettingsFile()).WriteString(section, key, value);
    }

    QString msg(const char* key) const { return app->GetMessageText(QLatin1String(key)); }

    // The default export folder of a section: DataFolder + "Export/" + section + "/".
    QString exportFolder(const QString& section) const
    {
        return app->DataFolder() + QStringLiteral("Export/") + section + QLatin1Char('/');
    }

    /** A file in the format's default export folder (a trailing "/" makes a folder), its full path. */
    QString put(const QString& section, const QString& name, qint64 size = 10) const
    {
        const QString path = exportFolder(section) + name;
        // A name ending in "/" makes only the folder; for "sub/tief.zip" the folder "sub" is made
        // first.
        if (name.endsWith(QLatin1Char('/'))) {
            QDir().mkpath(path);
            return path;
        }
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        const QByteArray chunk(64 * 1024, 'x');
        // Writes size bytes of 'x' in 64 KiB pieces, the last piece shorter: 200 KiB gives three
        // full pieces and 8192 bytes, the default 10 gives one write of 10 bytes, and 0 leaves an
        // empty file.
        for (qint64 left = size; left > 0; left -= chunk.size()) {
            f.write(chunk.constData(), std::min<qint64>(left, chunk.size()));
        }
        return path;
    }

    // Stores the server's host, login and remote folder under the section, with the password
    // encoded using the app's password key.
    void configure(const QString& section, const FtpServer& server, const QString& folder) const
    {
        server.writeSettings(app->SettingsFile(), section, folder, app->PasswordKey());
    }
};

// Reaches the controls of a dialog by their object names.
struct Controls
{
    // Holds a reference, so a Controls must not outlive its dialog.
    TftpTransferDlg& dlg;

    QComboBox* formats() const { return dlg.findChild<QComboBox*>(QStringLiteral("cbExportFormat")); }
    QComboBox* files() const { return dlg.findChild<QComboBox*>(QStringLiteral("cbFiles")); }
    QPushButton* button(const char* name) const { return dlg.findChild<QPushButton*>(QLatin1String(name)); }
    QPushButton* start() const { return button("btnStart"); }
    QPushButton* cancel() const { return button("btnCancel"); }

    // Texts of every item in the box's order.
    QStringList items(QComboBox* box) const
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i) {
            out << box->itemText(i);
        }
        return out;
    }

    /** The file names offered, without their folder. */
    QStringList fileNames() const
    {
        QStringList out;
        for (const QString& path : items(files())) {
            out << QFileInfo(path).fileName();
        }
        return out;
    }

    /** Which of Help, Settings, Start, Cancel are shown (not hidden by the dialog). */
    QList<bool> shown() const
    {
        QList<bool> out;
        for (const char* name : {"btnHelp", "btnSetup", "btnStart", "btnCancel"}) {
            out << !button(name)->isHidden();
        }
        return out;
    }
};

// Makes a fresh folder directly under the server's root on local disk, gives every user read,
// write and enter rights, and returns it as the server sees it, with a leading "/".
QString makeRemoteFolder(const FtpServer& server)
{
    const QString name = uniqueName(QString());
    const QString path = server.root + QLatin1Char('/') + name;
    QDir().mkpath(path);
    QFile::setPermissions(path,
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup
                              | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
    return QStringLiteral("/") + name;
}

} // namespace

class TestFtpTransferDlg : public QObject
{
    Q_OBJECT

    FtpServer m_server;

private slots:
    // Every test that needs a server skips itself when the environment gives none.
    void initTestCase() { m_server = FtpServer::fromEnvironment(); }

    void cleanup() { QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty()); }

    // Captions, labels, the frame child and the minimum size of a freshly built dialog; building
    // it must show nothing to the user.
    void controls()
    {
        Installation inst;
        TftpTransferDlg dlg(*inst.app, inst.ui);
        Controls c{dlg};
        QCOMPARE(dlg.windowTitle(), QStringLiteral("FTP-Transfer"));
        QCOMPARE(dlg.findChild<QLabel*>(QStringLiteral("lblExportFormat"))->text(), QStringLiteral("FTP-Server"));
        QCOMPARE(dlg.findChild<QLabel*>(QStringLiteral("lblFileName"))->text(), QStringLiteral("Dateiname"));
        QVERIFY(dlg.findChild<QLabel*>(QStringLiteral("lblInfo"))->text().startsWith(QStringLiteral("Wählen Sie")));
        QVERIFY(dlg.findChild<QLabel*>(QStringLiteral("Image")) != nullptr);
        QCOMPARE(dlg.findChild<TftpTransferFrame*>(QStringLiteral("ftpTransferFrame")), &dlg.TransferFrame());
        QCOMPARE(c.button("btnHelp")->text(), QStringLiteral("&Hilfe"));
        QCOMPARE(c.button("btnSetup")->text(), QStringLiteral("&Einstellungen"));
        QCOMPARE(c.start()->text(), QStringLiteral("&Start"));
        QCOMPARE(c.cancel()->text(), QStringLiteral("&Abbrechen"));
        QVERIFY(dlg.width() >= 430 && dlg.height() >= 325);
        QVERIFY(inst.ui.shown().isEmpty());
    }

    // "&Protokoll" opens this month's upload log with the desktop's program, or says that there is none yet.
    void logButton()
    {
        Installation inst;
        TftpTransferDlg dlg(*inst.app, inst.ui);
        QStringList opened;
        bool openerWorks = true;
        // The dialog's opener is replaced, so no desktop program starts; it records the path and
        // returns openerWorks.
        dlg.OpenFile = [&](const QString& path) {
            opened.append(path);
            return openerWorks;
        };
        QPushButton* log = Controls(dlg).button("btnLog");
        QCOMPARE(log->text(), QStringLiteral("&Protokoll"));
        // The log file for the current month, the one the button must open.
        const QString path = TUploadLog(inst.app->DataFolder()).FileFor(QDateTime::currentDateTime());

        // No log yet: nothing is opened and one message names the expected path in native
        // separators.
        log->click();
        QVERIFY(opened.isEmpty());
        QCOMPARE(inst.ui.messages().size(), 1);
        QVERIFY2(inst.ui.messages().at(0).contains(QDir::toNativeSeparators(path)),
                 qPrintable(inst.ui.messages().at(0)));

        UploadLogEntry entry;
        entry.time = QDateTime::currentDateTime();
        // Appending an entry creates the file; the next click opens exactly that path and adds no
        // message.
        TUploadLog(inst.app->DataFolder()).Append(entry);
        log->click();
        QCOMPARE(opened, QStringList{path});
        QCOMPARE(inst.ui.messages().size(), 1);

        // No program for it: said, not swallowed.
        openerWorks = false;
        log->click();
        QCOMPARE(inst.ui.messages().size(), 2);
        QVERIFY(inst.ui.messages().at(1).contains(QStringLiteral("konnte nicht geöffnet werden")));
    }

    // "&Einstellungen" opens the settings at the chosen format's page; after Ok the dialog lists the files of the
    // format's export folder as stored now. Abbrechen there changes nothing here.
    void settingsButton_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("Ok") << true;
        QTest::newRow("Abbrechen") << false;
    }

    void settingsButton()
    {
        QFETCH(bool, ok);
        Installation inst;
        const QString moved = inst.dir.filePath(QStringLiteral("neu/"));
        QDir().mkpath(moved);
        writeFile(moved + QStringLiteral("neu.zip"), "zip");
        QList<int> pages;
        // The settings callback gets the page number and a parent, stores a new ExportPath as the
        // format's page would, and returns ok.
        TftpTransferDlg dlg(*inst.app, inst.ui, nullptr, [&](int page, QWidget*) {
            pages << page;
            inst.setting(kMotoso, QStringLiteral("ExportPath"), moved); // what the format's page would store
            return ok;
        });
        Controls c{dlg};
        dlg.SetFormatSection(kMotoso);
        QVERIFY(c.button("btnSetup")->isEnabled());
        c.button("btnSetup")->click();
        // The page number is the format's value under [ExportFormat], 2 for this section.
        QCOMPARE(pages, QList<int>{2});
        // After Ok the dialog rereads ExportPath and lists neu.zip; after Abbrechen it keeps the
        // default folder and lists nothing, although the new path was written.
        QCOMPARE(dlg.ExportFolder(), ok ? moved : inst.exportFolder(kMotoso));
        QCOMPARE(c.fileNames(), ok ? QStringList{"neu.zip"} : QStringList{});
    }

    // The default caption is matched regardless of letter case; a default that is not offered,
    // like a format with Transfer=0, or no default at all, selects the first entry.
    void offeredFormats_data()
    {
        QTest::addColumn<QString>("defaultCaption");
        QTest::addColumn<int>("preselected");
        QTest::addColumn<QString>("section");
        // clang-format off
        QTest::newRow("default format preselected")     << "Teilehaber" << 2 << "Teilehaber";
        QTest::newRow("letter case of the default")     << "ZEDOR"      << 1 << "Zedor";
        QTest::newRow("default not offered: the first") << "AutoScout"  << 0 << "Motoso";
        QTest::newRow("no default: the first")          << ""           << 0 << "Motoso";
        // clang-format on
    }

    void offeredFormats()
    {
        QFETCH(QString, defaultCaption);
        QFETCH(int, preselected);
        QFETCH(QString, section);
        Installation inst;
        inst.setting(QStringLiteral("Settings"), QStringLiteral("ExportFormat"), defaultCaption);
        TftpTransferDlg dlg(*inst.app, inst.ui);
        Controls c{dlg};
        // The offered formats follow the [ExportFormat] order, leaving out the one with
        // Transfer=0: three of the four.
        QCOMPARE(c.items(c.formats()), (QStringList{"Motoso", "Zedor", "Teilehaber"}));
        QCOMPARE(dlg.Sections(), (QStringList{"Motoso", "Zedor", "Teilehaber"}));
        QCOMPARE(c.formats()->currentIndex(), preselected);
        QCOMPARE(dlg.FormatSection(), section);
        // The default export folder was made and stored, without a message.
        QCOMPARE(dlg.ExportFolder(), inst.exportFolder(section));
        QVERIFY(QFileInfo(inst.exportFolder(section)).isDir());
        QCOMPARE(TIniFile(inst.app->SettingsFile()).ReadString(section, QStringLiteral("ExportPath"), QString()),
                 inst.exportFolder(section));
        QVERIFY(inst.ui.shown().isEmpty());
    }

    // A format with Zip=1 lists only .zip files, so its .xml file is left out; one with Zip=0
    // lists files with its DefaultExt; both ignore letter case and sort "a.zip" before "B.ZIP".
    void fileList_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QStringList>("expected");
        // clang-format off
        QTest::newRow("zip wins over DefaultExt")   << "Motoso"     << QStringList{"a.zip", "B.ZIP"};
        QTest::newRow("DefaultExt without zip")     << "Zedor"      << QStringList{"katalog.XML"};
        QTest::newRow("empty folder")               << "Teilehaber" << QStringList{};
        // clang-format on
    }

    void fileList()
    {
        QFETCH(QString, section);
        QFETCH(QStringList, expected);
        Installation inst;
        // Files in a subfolder and a folder whose name ends in .zip must not be listed.
        for (const char* name : {"B.ZIP", "a.zip", "m.xml", "sub/", "sub/tief.zip", "ordner.zip/"}) {
            inst.put(kMotoso, name);
        }
        for (const char* name : {"katalog.XML", "alt.zip", "unter/tief.xml"}) {
            inst.put(QStringLiteral("Zedor"), name);
        }
        inst.setting(QStringLiteral("Settings"), QStringLiteral("ExportFormat"), section);
        TftpTransferDlg dlg(*inst.app, inst.ui);
        Controls c{dlg};

        QCOMPARE(c.fileNames(), expected);
        // The first file is preselected, or none (-1) when the list is empty; Start is enabled
        // only with a file.
        QCOMPARE(c.files()->currentIndex(), expected.isEmpty() ? -1 : 0);
        if (!expected.isEmpty()) {
            // currentText is the full path in the format's export folder.
            QCOMPARE(c.files()->currentText(), inst.exportFolder(section) + expected.first());
        }
        QCOMPARE(c.start()->isEnabled(), !expected.isEmpty());
        // Start with nothing to send does nothing.
        dlg.btnStartClick();
        if (expected.isEmpty()) {
            QVERIFY(inst.ui.shown().isEmpty());
            QCOMPARE(dlg.TransferFrame().Status(), int(FtpIdle));
        }
    }

    void switchingFormatsRefills()
    {
        Installation inst;
        inst.put(kMotoso, QStringLiteral("erst.zip"));
        TftpTransferDlg dlg(*inst.app, inst.ui);
        Controls c{dlg};
        QCOMPARE(c.fileNames(), QStringList{"erst.zip"});

        // The same format again changes nothing: a file that came meanwhile is not listed.
        inst.put(kMotoso, QStringLiteral("dann.zip"));
        // Choosing the section already chosen, by call or by index, does not reread the folder, so
        // dann.zip stays unlisted.
        dlg.SetFormatSection(kMotoso);
        c.formats()->setCurrentIndex(0);
        QCOMPARE(c.fileNames(), QStringList{"erst.zip"});

        // Another format, then back: each change lists the folder anew.
        c.formats()->setCurrentIndex(1);
        QCOMPARE(dlg.FormatSection(), QStringLiteral("Zedor"));
        QVERIFY(c.fileNames().isEmpty());
        QVERIFY(!c.start()->isEnabled());
        c.formats()->setCurrentIndex(0);
        QCOMPARE(dlg.FormatSection(), kMotoso);
        QCOMPARE(c.fileNames(), (QStringList{"dann.zip", "erst.zip"}));
        QVERIFY(c.start()->isEnabled());

        // A file deleted since the list was filled is silently not sent.
        QVERIFY(QFile::remove(inst.exportFolder(kMotoso) + QStringLiteral("dann.zip")));
        c.start()->click();
        QVERIFY(inst.ui.shown().isEmpty());
        QCOMPARE(dlg.TransferFrame().Status(), int(FtpIdle));
        QCOMPARE(dlg.result(), 0);
    }

    void noFormatForTransfer()
    {
        // Every Transfer=1 becomes 0, so no format is offered.
        QByteArray settings = kSettings;
        settings.replace("Transfer=1", "Transfer=0");
        Installation inst(settings);
        TftpTransferDlg dlg(*inst.app, inst.ui);
        Controls c{dlg};
        QCOMPARE(c.formats()->count(), 0);
        QCOMPARE(c.files()->count(), 0);
        QVERIFY(dlg.FormatSection().isEmpty());
        QVERIFY(!c.start()->isEnabled());
        // With no format, Start and SettingsChanged() do nothing, and no export folder is created
        // at all.
        dlg.btnStartClick();
        dlg.SettingsChanged();
        QCOMPARE(c.files()->count(), 0);
        QVERIFY(inst.ui.shown().isEmpty());
        QVERIFY(!QFileInfo::exists(inst.app->DataFolder() + QStringLiteral("Export")));
    }

    void cancelWithoutUpload_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Abbrechen") << false;
        QTest::newRow("Escape") << true;
    }

    void cancelWithoutUpload()
    {
        QFETCH(bool, escape);
        Installation inst;
        inst.put(kMotoso, QStringLiteral("a.zip"));
        QWidget mainWindow;
        mainWindow.setGeometry(120, 90, 900, 700);
        mainWindow.show();
        TftpTransferDlg dlg(*inst.app, inst.ui, &mainWindow);
        Controls c{dlg};
        QPoint centre;
        // Fires once exec() runs its loop: records where the dialog opened, then leaves by Escape
        // or Abbrechen.
        QTimer::singleShot(0, &dlg, [&] {
            centre = dlg.geometry().center();
            if (escape) {
                QTest::keyClick(&dlg, Qt::Key_Escape);
            } else {
                c.cancel()->click();
            }
        });
        QCOMPARE(dlg.exec(), int(QDialog::Rejected));
        // Leaving before an upload asks no question.
        QVERIFY(inst.ui.shown().isEmpty()); // no question: nothing runs
        // Opened in the middle of its main window.
        QVERIFY2((centre - mainWindow.geometry().center()).manhattanLength() <= 40,
                 qPrintable(QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y())));
    }

    // The help window is a separate top-level widget, found by scanning all of them; it shows page
    // 400.html and is deleted so cleanup() sees no window left.
    void help()
    {
        Installation inst;
        TftpTransferDlg dlg(*inst.app, inst.ui);
        Controls(dlg).button("btnHelp")->click();
        THelpWindow* window = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* h = qobject_cast<THelpWindow*>(w)) {
                window = h;
            }
        }
        QVERIFY(window != nullptr);
        QCOMPARE(window->browser()->source().fileName(), QStringLiteral("400.html"));
        QCOMPARE(window->browser()->documentTitle(), QStringLiteral("FTP-Transfer"));
        delete window;
    }

    // A full upload of a 200 KiB archive to the server's root, driven through ShowFtpTransferDlg
    // with a driver that clicks Start in the dialog when it opens.
    void uploadComplete()
    {
        SKIP_WITHOUT_FTP_SERVER(m_server);
        Installation inst;
        inst.configure(kMotoso, m_server, QStringLiteral("/"));
        const QString name = uniqueName(QStringLiteral(".zip"));
        inst.put(kMotoso, name, 200 * 1024);

        ModalDriver driver;
        driver.then([](QWidget* dialog) { ModalDriver::click(dialog, "btnStart"); });
        TDataMod data(*inst.app, inst.ui); // the settings dialog's database; not opened by an upload
        QVERIFY(ShowFtpTransferDlg(*inst.app, data, inst.ui, nullptr));
        // Exactly one modal window, the transfer dialog, and nothing the driver did not expect.
        QCOMPARE(driver.captions(), QStringList{"FTP-Transfer"});
        QCOMPARE(driver.unexpected(), 0);

        // The whole file arrived; the one message is msgTransferComplete with %s replaced by the
        // file name, and no question was asked.
        QCOMPARE(QFileInfo(m_server.root + QLatin1Char('/') + name).size(), qint64(200 * 1024));
        QCOMPARE(inst.ui.messages(), QStringList{inst.msg("msgTransferComplete").replace(QStringLiteral("%s"), name)});
        QVERIFY(inst.ui.questions().isEmpty());
    }

    // Settings that are incomplete end the dialog with an Info; the other faults show the error
    // and keep it open. afterLogin marks the fault found only after logging in.
    void failedUpload_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("needsServer");
        QTest::addColumn<QString>("shown"); // part of the error, or the message key of incomplete settings
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("afterLogin");
        // clang-format off
        QTest::newRow("settings incomplete")   << "server"   << false << "msgFTPServerFailed" << true  << false;
        QTest::newRow("wrong port")            << "port"     << false << "nicht erreichbar"   << false << false;
        QTest::newRow("login refused")         << "password" << true  << "abgewiesen"         << false << false;
        QTest::newRow("missing remote folder") << "folder"   << true  << "nicht vorhanden"    << false << true;
        // clang-format on
    }

    void failedUpload()
    {
        QFETCH(QString, fault);
        QFETCH(bool, needsServer);
        QFETCH(QString, shown);
        QFETCH(bool, closes);
        QFETCH(bool, afterLogin);
        if (needsServer) {
            SKIP_WITHOUT_FTP_SERVER(m_server);
        }
        Installation inst;
        // A copy of the server settings broken as the row names.
        const FtpServer server = m_server.withFault(fault);
        QString folder = QStringLiteral("/");
        // A random folder name that is never created on the server.
        if (fault == QLatin1String("folder")) {
            folder = QStringLiteral("/") + uniqueName(QString());
        }
        inst.configure(kMotoso, server, folder);
        inst.put(kMotoso, QStringLiteral("a.zip"));
        TftpTransferDlg dlg(*inst.app, inst.ui);
        // Short timeouts keep the unreachable-port row from waiting long.
        dlg.TransferFrame().Engine().SetTimeouts(10, 10, 10);
        Controls c{dlg};
        dlg.show();

        c.start()->click();

        QCOMPARE(inst.ui.shown().size(), 1);
        if (closes) {
            // The engine named what is missing; the dialog ends.
            QCOMPARE(inst.ui.shown().first().kind, ScriptedUserInteraction::Shown::Info);
            QCOMPARE(inst.ui.shown().first().text, inst.msg(qPrintable(shown)));
            QVERIFY(dlg.isHidden());
            QCOMPARE(dlg.result(), int(QDialog::Rejected));
            return;
        }
        QCOMPARE(inst.ui.shown().first().kind, ScriptedUserInteraction::Shown::Error);
        // The shown text is the frame's error string, contains the expected part, and never
        // contains the password.
        QCOMPARE(inst.ui.shown().first().text, dlg.TransferFrame().ErrorString());
        QVERIFY2(inst.ui.shown().first().text.contains(shown), qPrintable(inst.ui.shown().first().text));
        QVERIFY(!inst.ui.shown().first().text.contains(server.password));
        QVERIFY(dlg.isVisible());
        // After a failure past login only Abbrechen remains, the format box is disabled, and
        // Abbrechen closes without a question.
        if (afterLogin) {
            // Only "&Abbrechen" is left; it closes without a question, nothing runs.
            QCOMPARE(c.shown(), (QList<bool>{false, false, false, true}));
            QVERIFY(!c.formats()->isEnabled());
            c.cancel()->click();
            QVERIFY(dlg.isHidden());
            QCOMPARE(dlg.result(), int(QDialog::Rejected));
            QVERIFY(inst.ui.questions().isEmpty());
        } else {
            // Usable as before: another try is possible.
            QCOMPARE(c.shown(), (QList<bool>{true, true, true, true}));
            QVERIFY(c.start()->isEnabled());
            QVERIFY(c.formats()->isEnabled());
            QVERIFY(c.files()->isEnabled());
        }
    }

    void cancelDuringUpload()
    {
        SKIP_WITHOUT_FTP_SERVER(m_server);
        Installation inst;
        const QString folder = makeRemoteFolder(m_server);
        inst.configure(kMotoso, m_server, folder);
        // 64 MiB, large enough that the upload is still running when the queued actions arrive.
        const qint64 size = 64LL * 1024 * 1024;
        inst.put(kMotoso, QStringLiteral("gross.zip"), size);
        TftpTransferDlg dlg(*inst.app, inst.ui);
        Controls c{dlg};
        dlg.show();
        auto* bar = dlg.findChild<QProgressBar*>(QStringLiteral("ProgressBar"));
        bool queued = false;
        bool closedDuringUpload = true;
        QList<bool> shownDuringUpload;
        bool formatsEnabled = true;
        // Queued like the user's keys and clicks; only the upload letting events through delivers them.
        QObject::connect(bar, &QProgressBar::valueChanged, &dlg, [&](int value) {
            // Acts once, on the first bar value of at least 1024 * 1024; queued makes later values
            // return at once.
            if (queued || value < 1024 * 1024) {
                return;
            }
            queued = true;
            QTimer::singleShot(0, &dlg, [&] {
                // Taken while the upload runs: only Abbrechen shown, the format box disabled.
                shownDuringUpload = c.shown();
                formatsEnabled = c.formats()->isEnabled();
                // close() and Escape must both be refused while the upload runs; only then is Yes
                // queued and Abbrechen clicked.
                dlg.close();
                QTest::keyClick(&dlg, Qt::Key_Escape);
                closedDuringUpload = dlg.isHidden();
                inst.ui.queueAnswer(DialogResult::Yes);
                c.cancel()->click();
            });
        });

        c.start()->click();

        QVERIFY(queued);
        QCOMPARE(shownDuringUpload, (QList<bool>{false, false, false, true}));
        QVERIFY(!formatsEnabled);
        QVERIFY2(!closedDuringUpload, "closing is refused while the upload runs");
        // One question, msgCancelExport; no message follows the cancel.
        QCOMPARE(inst.ui.questions(), QStringList{inst.msg("msgCancelExport")});
        QVERIFY(inst.ui.messages().isEmpty());
        // The frame ends at FtpCancelRequested, the dialog is hidden and rejected, and the remote
        // file is shorter than the local one.
        QCOMPARE(dlg.TransferFrame().Status(), int(FtpCancelRequested));
        QVERIFY(dlg.isHidden());
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QVERIFY(QFileInfo(m_server.root + folder + QStringLiteral("/gross.zip")).size() < size);
    }

    // Two fresh remote folders; the dialog starts configured on the first, then the settings move
    // it to the second.
    void settingsChangedRereads()
    {
        SKIP_WITHOUT_FTP_SERVER(m_server);
        Installation inst;
        const QString before = makeRemoteFolder(m_server);
        const QString after = makeRemoteFolder(m_server);
        inst.configure(kMotoso, m_server, before);
        inst.put(kMotoso, QStringLiteral("a.zip"));
        TftpTransferDlg dlg(*inst.app, inst.ui);
        Controls c{dlg};
        dlg.show();

        // The settings dialog stored another server folder and the export folder got a new file.
        inst.setting(kMotoso, QStringLiteral("ftpFolder"), after);
        inst.put(kMotoso, QStringLiteral("0-neu.zip"));
        // Rereads both the server settings and the file list; "0-neu.zip" sorts first and is
        // preselected.
        dlg.SettingsChanged();
        QCOMPARE(c.fileNames(), (QStringList{"0-neu.zip", "a.zip"}));

        // Start sends the preselected file; it must land in the new folder only, and the dialog
        // ends accepted.
        c.start()->click();

        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY(QFileInfo::exists(m_server.root + after + QStringLiteral("/0-neu.zip")));
        QVERIFY(!QFileInfo::exists(m_server.root + before + QStringLiteral("/0-neu.zip")));
    }
};

QTEST_MAIN(TestFtpTransferDlg)
#include "tst_ftp_transfer_dlg.moc"
