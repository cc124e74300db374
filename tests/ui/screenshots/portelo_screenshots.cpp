// portelo-screenshots DIR: renders the main window and every dialog of the
// installation beside it into PNG files, with sample data loaded, so the look
// of the windows can be checked without a screen (offscreen platform).

#include "app/about_dlg.h"
#include "app/app_message_dlg.h"
#include "app/app_mod.h"
#include "app/format.h"
#include "app/help_window.h"
#include "app/ini_file.h"
#include "app/password_scrambler.h"
#include "app/version_info.h"
#include "db/data_mod.h"
#include "db/fb_environment.h"
#include "db/server_dlg.h"
#include "export/export_dlg.h"
#include "export/file_create_frame.h"
#include "export/part_property_var_list_dlg.h"
#include "ftp_server_facts.h"
#include "offscreen_screen.h"
#include "options/ebay_cat_dlg.h"
#include "options/export_folder.h"
#include "options/format_choice.h"
#include "options/option_frame.h"
#include "options/part_ref_edit_dlg.h"
#include "options/setup_dlg.h"
#include "scripted_user_interaction.h"
#include "search/export_list_recovery.h"
#include "search/main_frm.h"
#include "search/replace_dlg.h"
#include "search/search_panel.h"
#include "search/stock_yard_range_frame.h"
#include "transfer/ftp_transfer_dlg.h"
#include "transfer/ftp_transfer_frame.h"
#include "transfer/transfer_files.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <exception>

namespace {

// Shows the window, lets Qt handle the pending show and layout events, renders it into
// "<name>.png" in folder, then closes it and prints "geschrieben" or "FEHLER" with the path. It
// returns whether the PNG was written, and callers AND that into their running result.
bool save(QWidget& window, const QString& folder, const QString& name)
{
    window.show();
    // Without this pass the grab could run before the freshly shown window has been laid out and
    // polished.
    QCoreApplication::processEvents();
    const QString file = QDir(folder).filePath(name + QStringLiteral(".png"));
    // QWidget::grab renders the widget itself rather than reading the screen, so it also works on
    // the offscreen platform.
    const bool saved = window.grab().save(file);
    window.close();
    std::printf("%s %s\n", saved ? "geschrieben" : "FEHLER", qPrintable(file));
    return saved;
}

// A picture of a window as it stands, while it works; the window stays open.
bool grabNow(QWidget& window, const QString& folder, const QString& name)
{
    // Unlike save, this neither shows the window nor runs pending events, so the caller must have
    // done both. This is what lets it be used from inside a running export or upload.
    const QString file = QDir(folder).filePath(name + QStringLiteral(".png"));
    const bool saved = window.grab().save(file);
    std::printf("%s %s\n", saved ? "geschrieben" : "FEHLER", qPrintable(file));
    return saved;
}

/** Calls action once when bar first reaches percent of its range. */
void atProgress(QProgressBar* bar, int percent, const std::function<void()>& action)
{
    // The flag lives in a shared_ptr because the lambda is stored in the connection and outlives
    // this call. The [=] capture copies bar, percent, action and this pointer, so every later
    // signal sees the same flag.
    auto done = std::make_shared<bool>(false);
    QObject::connect(bar, &QProgressBar::valueChanged, bar, [=](int value) {
        // The range is computed in qint64 so that maximum minus minimum cannot overflow int.
        // Ranges of 0 or 1, such as a busy bar set to 0..0, never fire. Example: with a 0..200
        // range and percent 40, the action runs at the first value of 80 or more, because 80*100
        // >= 200*40.
        const qint64 range = qint64(bar->maximum()) - bar->minimum();
        if (!*done && range > 1 && (qint64(value) - bar->minimum()) * 100 >= range * percent) {
            *done = true;
            action();
        }
    });
}

/**
 * The export dialog over the export list: as it opens, during a run and with
 * the run's summary (Zedor, its upload switched off for the picture); then the
 * upload panel during an upload when a test FTP server is named (PORTELO_FTP_*).
 */
bool exportDialogs(TAppMod& app, TDataMod& data, UserInteraction& ui, TMainFrm& main, const QString& folder)
{
    // The Transfer key of the Zedor section is set to "0" for the export pictures and put back
    // afterwards. When the read gave back the null default, the key is deleted again instead of
    // being written back.
    bool good = true;
    QTemporaryDir out;
    const QString section = QStringLiteral("Zedor");
    TIniFile ini(app.SettingsFile());
    const QString transfer = ini.ReadString(section, QStringLiteral("Transfer"), QString());
    ini.WriteString(section, QStringLiteral("Transfer"), QStringLiteral("0"));
    {
        TExportDlg dlg(app, data, ui, &main);
        // The dialog's file frame takes its rows from the main window's export list, along with
        // the image folder and the images-from-database switch from the main window's settings.
        dlg.FileCreateFrame()->Init(ExportSource{.dataset = &main.tblExport(),
                                                 .recordCount = main.tblExport().RecordCount(),
                                                 .imageFolder = main.Settings().imagePath,
                                                 .imagesFromDatabase = main.Settings().imagesFromDb});
        auto* formats = dlg.findChild<QComboBox*>(QStringLiteral("cbExportFormat"));
        // indexOf gives -1 when the section is missing, so max falls back to the first format in
        // the combo box.
        formats->setCurrentIndex(std::max(0, int(dlg.Sections().indexOf(section))));
        dlg.show();
        QCoreApplication::processEvents();
        good &= grabNow(dlg, folder, QStringLiteral("export_dlg"));
        // The export goes into the temporary folder, which is removed when out goes out of scope
        // at the end of the function.
        dlg.findChild<QLineEdit*>(QStringLiteral("edtFileName"))->setText(out.filePath(QStringLiteral("katalog.xml")));
        // The 40% picture is taken from inside the progress signal while btnStartClick is still
        // running the export, so grabNow is used and the dialog stays open.
        atProgress(dlg.FileCreateFrame()->findChild<QProgressBar*>(QStringLiteral("cxProgressBar")), 40, [&] {
            good &= grabNow(dlg, folder, QStringLiteral("export_dlg_laeuft"));
        });
        // Once this returns, the dialog shows the run's summary, and save takes that picture and
        // closes the dialog.
        dlg.btnStartClick();
        good &= save(dlg, folder, QStringLiteral("export_dlg_ergebnis"));
    }
    // The original Transfer value is restored before the upload picture, so that part runs against
    // the settings as they were.
    if (transfer.isNull()) {
        ini.DeleteKey(section, QStringLiteral("Transfer"));
    } else {
        ini.WriteString(section, QStringLiteral("Transfer"), transfer);
    }
    // Without a valid server from the environment, the function stops here and keeps the outcome
    // of the export pictures.
    const FtpServer server = FtpServer::fromEnvironment();
    if (!server.valid()) {
        std::printf("kein FTP-Testserver (PORTELO_FTP_HOST): kein Bild der Übertragung\n");
        return good;
    }
    TExportDlg dlg(app, data, ui, &main);
    dlg.show();
    // Page 1 is shown before the engine gets its settings, so the picture shows the upload panel.
    dlg.ShowPage(1);
    QCoreApplication::processEvents();
    FtpSettings settings;
    settings.server = server.host;
    settings.port = server.port;
    settings.userName = server.user;
    settings.password = server.password;
    settings.folder = server.makeFolder();
    // The server is handed straight to the frame's engine, which leaves the settings file
    // untouched.
    dlg.ftpTransferFrame()->Engine().SetSettings(settings);
    QFile big(out.filePath(QStringLiteral("katalog.zip")));
    // 256 * 1024 * 1024 = 268,435,456 bytes. The size is reached with resize, so no content is
    // written, and the upload of a file this large lasts long enough to reach the 30% picture. A
    // file that cannot be made ends the function with false.
    if (!big.open(QIODevice::WriteOnly) || !big.resize(256LL * 1024 * 1024)) {
        return false;
    }
    big.close();
    atProgress(dlg.ftpTransferFrame()->findChild<QProgressBar*>(QStringLiteral("ProgressBar")), 30, [&] {
        good &= grabNow(dlg, folder, QStringLiteral("export_dlg_uebertragung"));
    });
    // The 30% picture is taken inside this call. Afterwards a non-empty error string from the
    // frame is printed and counts as a failure.
    dlg.ftpTransferFrame()->Upload(big.fileName());
    if (!dlg.ftpTransferFrame()->ErrorString().isEmpty()) {
        std::fprintf(stderr, "Übertragung: %s\n", qPrintable(dlg.ftpTransferFrame()->ErrorString()));
        good = false;
    }
    dlg.close();
    return good;
}

/**
 * The export dialog after an upload that failed: the format's server is set
 * to a closed port on this machine, so the upload fails at once, and the
 * dialog is pictured with the summary and the failure as they stay.
 */
bool exportDialogAfterFailedUpload(
    TAppMod& app, TDataMod& data, UserInteraction& ui, TMainFrm& main, const QString& folder)
{
    // The settings file is kept whole as bytes and written back at the end, so every key changed
    // below returns to its earlier state at once, including keys that were missing before.
    QTemporaryDir out;
    const QString section = QStringLiteral("Zedor");
    const QString settingsFile = app.SettingsFile();
    // The format's settings as they were, put back afterwards.
    QFile settings(settingsFile);
    // If the file cannot be read, the function gives up before changing anything.
    if (!settings.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray saved = settings.readAll();
    settings.close();
    {
        // The TIniFile lives only in this block, so it is gone before the dialog reads the
        // settings.
        TIniFile ini(settingsFile);
        ini.WriteString(section, QStringLiteral("Transfer"), QStringLiteral("1"));
        ini.WriteString(section, QStringLiteral("ftpAutoStart"), QStringLiteral("1"));
        ini.WriteString(section, QStringLiteral("ftpServer"), QStringLiteral("127.0.0.1"));
        ini.WriteString(section, QStringLiteral("ftpPort"), QStringLiteral("1")); // nothing listens there
        ini.WriteString(section, QStringLiteral("ftpUserName"), QStringLiteral("portal"));
        // The password is stored scrambled with the installation's key, the form the settings file
        // holds it in.
        ini.WriteString(
            section, QStringLiteral("ftpPassword"), ScramblePassword(QStringLiteral("geheim"), app.PasswordKey()));
        ini.WriteString(section, QStringLiteral("FTPTyp"), QStringLiteral("0"));
        // A retry delay of "0" is written together with a server that refuses connections at once,
        // so the failure should show promptly.
        ini.WriteString(section, QStringLiteral("ftpRetryDelay"), QStringLiteral("0"));
    }
    bool good = true;
    {
        TExportDlg dlg(app, data, ui, &main);
        dlg.FileCreateFrame()->Init(ExportSource{.dataset = &main.tblExport(),
                                                 .recordCount = main.tblExport().RecordCount(),
                                                 .imageFolder = main.Settings().imagePath,
                                                 .imagesFromDatabase = main.Settings().imagesFromDb});
        auto* formats = dlg.findChild<QComboBox*>(QStringLiteral("cbExportFormat"));
        formats->setCurrentIndex(std::max(0, int(dlg.Sections().indexOf(section))));
        dlg.show();
        dlg.findChild<QLineEdit*>(QStringLiteral("edtFileName"))->setText(out.filePath(QStringLiteral("katalog.xml")));
        // Here an empty error string on the transfer frame after the run is counted as a failure.
        // The picture is still taken either way.
        dlg.btnStartClick();
        if (dlg.ftpTransferFrame()->ErrorString().isEmpty()) {
            std::fprintf(stderr, "Übertragung an einen geschlossenen Port: kein Fehler gemeldet\n");
            good = false;
        }
        good &= save(dlg, folder, QStringLiteral("export_dlg_uebertragung_fehler"));
    }
    // WriteOnly truncates the file before the saved bytes are written back. A failed open or a
    // short write returns false even when the picture succeeded.
    if (!settings.open(QIODevice::WriteOnly) || settings.write(saved) != saved.size()) {
        return false;
    }
    return good;
}

// The settings dialog: every sub-page of "Programm" and every format page,
// and of the format pages every inner page.
bool saveSetupDlg(TAppMod& app, TDataMod& data, UserInteraction& ui, const QString& folder)
{
    // Walks every visible outer tab. A tab with no inner QTabWidget gets one picture,
    // "setup_dlg_<i>". Otherwise only the first inner tab widget found is walked, one picture per
    // visible inner tab, so outer tab 2 with inner tab 3 gives "setup_dlg_2_3". Hidden tabs are
    // skipped but keep their numbers.
    bool good = true;
    TSetupDlg dlg(app, data, ui);
    dlg.show();
    QTabWidget* pages = dlg.Pages();
    for (int i = 0; i < pages->count(); ++i) {
        if (!pages->isTabVisible(i)) {
            continue;
        }
        pages->setCurrentIndex(i);
        // The inner page controls of the current page, each page in turn.
        QList<QTabWidget*> inner = pages->widget(i)->findChildren<QTabWidget*>();
        if (inner.isEmpty()) {
            QCoreApplication::processEvents();
            good &= grabNow(dlg, folder, QStringLiteral("setup_dlg_%1").arg(i));
            continue;
        }
        QTabWidget* sub = inner.constFirst();
        for (int j = 0; j < sub->count(); ++j) {
            if (!sub->isTabVisible(j)) {
                continue;
            }
            sub->setCurrentIndex(j);
            QCoreApplication::processEvents();
            good &= grabNow(dlg, folder, QStringLiteral("setup_dlg_%1_%2").arg(i).arg(j));
        }
    }
    dlg.close();
    return good;
}

// The FTP transfer dialog on the preselected transfer format, with one export file in its folder to offer.
// The category mapping editor over the eBay sample in its two views, and the
// category choice opened at the category of the first mapped part.
bool saveMappingEditor(TAppMod& app, TDataMod& data, UserInteraction& ui, const QString& folder)
{
    // Without a usable mapping pair in the Sys folder, no picture is taken and the function
    // returns false. An exception from Open is also reported and returns false.
    const PartRefFiles files = FindPartRefFiles(app.SysFolder(), QStringLiteral("EBay"));
    if (!files.Usable()) {
        std::printf("FEHLER keine eBay-Zuordnung im Sys-Ordner\n");
        return false;
    }
    const OptionContext context{app, data, ui};
    TPartRefEditDlg editor(context);
    try {
        editor.Open(files.mappingFile, files.categoryFile);
    } catch (const std::exception& e) {
        std::printf("FEHLER Zuordnungseditor: %s\n", e.what());
        return false;
    }
    editor.show();
    QCoreApplication::processEvents();
    bool good = grabNow(editor, folder, QStringLiteral("part_ref_edit_dlg"));

    // A category of the first sub-group's parts, for the category choice.
    TMemTable& parts = editor.Editor().Parts();
    QString category;
    // SetRecNo counts from 1, hence row + 1. The loop stops at the first row whose ERROR equals
    // CategoryValid, and category stays empty when no row has it.
    for (int row = 0; row < parts.RecordCount() && category.isEmpty(); ++row) {
        parts.SetRecNo(row + 1);
        if (parts.FieldByName(QStringLiteral("ERROR")).AsInteger() == TPartRefEditor::CategoryValid) {
            category = parts.FieldByName(QStringLiteral("DESTCODE")).AsString();
        }
    }
    // Every action with that object name is triggered, so the second picture shows the editor's
    // error view.
    for (QAction* view : editor.findChildren<QAction*>(QStringLiteral("ItemViewErrors"))) {
        view->trigger();
    }
    QCoreApplication::processEvents();
    good &= grabNow(editor, folder, QStringLiteral("part_ref_edit_dlg_fehler"));

    // The category dialog works on the editor's categories and opens at the category found above,
    // or with an empty start when none was found.
    TEbayCatDlg choice(editor.Editor().Categories());
    choice.StartAt(category);
    good &= save(choice, folder, QStringLiteral("ebay_cat_dlg"));
    editor.close();
    return good;
}

bool saveFtpTransferDlg(TAppMod& app, UserInteraction& ui, const QString& folder)
{
    try {
        // With no preselected transfer format, no dialog is shown. Any exception from reading the
        // settings, making the sample file or building the dialog is printed and returns false.
        const FormatChoice choice = ReadFormatChoice(app.SettingsFile(), true);
        if (choice.preselected < 0) {
            std::fprintf(stderr, "FTP-Transfer: kein Exportformat mit Übertragung\n");
            return false;
        }
        const QString section = choice.sections.at(choice.preselected);
        const QString exportFolder = UsableExportFolder(app.SettingsFile(), app.DataFolder(), section);
        const QString extension = transferFileExtension(app.SettingsFile(), section);
        // When the export folder holds no transfer file, a two-byte file named "lager_" plus the
        // lower-cased section, a dot and the lower-cased extension is written, so the dialog has
        // one file to offer. For section Zedor the name starts with "lager_zedor.".
        if (findTransferFiles(exportFolder, extension).isEmpty()) {
            QFile sample(exportFolder + QStringLiteral("lager_%1.").arg(section.toLower()) + extension.toLower());
            if (!sample.open(QIODevice::WriteOnly) || sample.write("PK") != 2) {
                std::fprintf(stderr, "FTP-Transfer: %s\n", qPrintable(sample.errorString()));
                return false;
            }
        }
        TftpTransferDlg dlg(app, ui);
        return save(dlg, folder, QStringLiteral("ftp_transfer_dlg"));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "FTP-Transfer: %s\n", e.what());
        return false;
    }
}

// The whole screen as the user sees it, with the window where it opened: what
// does not fit is cut off at the screen's edge.
bool grabScreen(QWidget& window, const QString& folder, const QString& name)
{
    // grabWindow(0) takes the whole screen rather than the widget, so the picture shows where the
    // window opened and cuts off whatever lies past the screen's edge. The frame geometry is
    // printed so that size and place can be checked against the picture. A window without a screen
    // gives false.
    QScreen* screen = window.screen();
    const QString file = QDir(folder).filePath(name + QStringLiteral(".png"));
    const bool saved = screen != nullptr && screen->grabWindow(0).save(file);
    std::printf("%s %s (Fenster %dx%d bei %d,%d)\n",
                saved ? "geschrieben" : "FEHLER",
                qPrintable(file),
                window.frameGeometry().width(),
                window.frameGeometry().height(),
                window.frameGeometry().x(),
                window.frameGeometry().y());
    return saved;
}

/**
 * The main window (with a search result) and the settings dialog as they
 * open for the first time on the screen the tool was started for (--screen).
 */
bool smallScreenPictures(TAppMod& app, TDataMod& data, UserInteraction& ui, const QString& folder, const QString& tag)
{
    // The stored placements of both windows are erased first, so each opens as on a first start
    // and does not reuse a size saved earlier.
    TIniFile layout(app.DialogLayoutFile());
    layout.EraseSection(QStringLiteral("TMainFrm"));
    layout.EraseSection(QStringLiteral("TSetupDlg"));
    bool good = true;
    {
        TMainFrm main(app, data, ui);
        main.show();
        auto* makers = main.findChild<QComboBox*>(QStringLiteral("cbCarMaker"));
        // Index 2 picks the third maker, or the last one when fewer exist. With an empty list this
        // becomes -1, which leaves no maker selected.
        makers->setCurrentIndex(std::min(2, makers->count() - 1));
        main.RunCommand([&main] { main.SearchItemClick(); });
        QCoreApplication::processEvents();
        good &= grabScreen(main, folder, QStringLiteral("main_frm_") + tag);
        // The settings dialog is opened over the main window while that window is still shown, and
        // both are grabbed as they stand on the screen.
        TSetupDlg setup(app, data, ui, &main);
        setup.show();
        QCoreApplication::processEvents();
        good &= grabScreen(setup, folder, QStringLiteral("setup_dlg_") + tag);
        setup.close();
        main.hide();
    }
    // This run's placements are not the sample installation's.
    layout.EraseSection(QStringLiteral("TMainFrm"));
    layout.EraseSection(QStringLiteral("TSetupDlg"));
    return good;
}

} // namespace

int main(int argc, char* argv[])
{
    // --screen WIDTHxHEIGHT@PERCENT: only the pictures of a small or scaled screen, on such a screen.
    QString screen;
    QTemporaryDir screenConfig;
    // --screen is only taken with exactly three arguments. The offscreen screen is set up before
    // the QApplication exists, because the platform is chosen when the QApplication is
    // constructed. Example: "--screen 1024x600@125 out" leaves argv as the program name and "out",
    // and the tag becomes "1024x600_125".
    if (argc == 4 && qstrcmp(argv[1], "--screen") == 0) {
        screen = QString::fromLocal8Bit(argv[2]);
        QString error;
        if (!UseOffscreenScreen(screen, screenConfig.path(), &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 64;
        }
        argv[1] = argv[3];
        argc = 2;
    }
    QApplication application(argc, argv);
    // The count is checked after QApplication has removed its own options from argc and argv, so
    // Qt options such as -platform do not count as arguments. Usage errors exit with 64.
    if (argc != 2) {
        std::fprintf(stderr, "Aufruf: portelo-screenshots [--screen BREITExHÖHE@PROZENT] ORDNER\n");
        return 64;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);

    PrepareEmbeddedEngine();
    // The installation is the one the tool runs in, so the pictures use its settings, messages and
    // database. An unreachable database exits with 5.
    TAppMod app = TAppMod::ForRunningProgram();
    ScriptedUserInteraction ui;
    TDataMod data(app, ui);
    if (!data.DataModuleCreate()) {
        std::fprintf(stderr, "Die Teiledatenbank ist nicht erreichbar: %s\n", qPrintable(data.FirstConnectError()));
        return 5;
    }
    // In screen mode, only the small-screen pictures are made, and the exit code is 0 or 1 from
    // them alone.
    if (!screen.isEmpty()) {
        const QString tag = QString(screen).replace(QLatin1Char('@'), QLatin1Char('_'));
        return smallScreenPictures(app, data, ui, folder, tag) ? 0 : 1;
    }
    bool good = true;
    {
        TMainFrm main(app, data, ui);
        // A fixed size keeps the main-window pictures comparable from run to run.
        main.resize(1180, 720);
        main.show();
        auto* makers = main.findChild<QComboBox*>(QStringLiteral("cbCarMaker"));
        auto* vehiclePages = main.findChild<QTabWidget*>(QStringLiteral("SearchModeBook"));
        auto* partPages = main.findChild<QTabWidget*>(QStringLiteral("SearchBook"));
        auto search = [&main] { main.RunCommand([&main] { main.SearchItemClick(); }); };

        // A real search: the parts of the second maker in the list, copied into the export list.
        makers->setCurrentIndex(std::min(2, makers->count() - 1));
        // The search result is copied into the export list before the export functions run,
        // because both of them take their rows from tblExport.
        search();
        main.RunCommand([&main] { main.ItemCopyClick(); });
        main.SetCurrentTab(MainTab::Export);
        good &= exportDialogs(app, data, ui, main, folder);
        good &= exportDialogAfterFailedUpload(app, data, ui, main, folder);
        good &= save(main, folder, QStringLiteral("main_frm_export"));

        // The search page with the result of a search by main group.
        main.SetCurrentTab(MainTab::Search);
        auto* mainGroups = main.findChild<QComboBox*>(QStringLiteral("cbMainGrp"));
        // Index 1, or the last entry when there is only one.
        mainGroups->setCurrentIndex(std::min(1, mainGroups->count() - 1));
        search();
        good &= save(main, folder, QStringLiteral("main_frm_suche"));

        // The free-text part search and the storage places.
        partPages->setCurrentIndex(TSearchPanel::tsParts);
        // A free-text part search for "S", followed by the storage-place page on the first
        // location when any location exists.
        main.RunCommand([&main] { main.SearchPanel()->SearchParts(QStringLiteral("S")); });
        good &= save(main, folder, QStringLiteral("main_frm_teilesuche"));
        vehiclePages->setCurrentIndex(TSearchPanel::tsStockyard);
        auto* locations = main.findChild<QComboBox*>(QStringLiteral("cbStorageLocation"));
        if (locations != nullptr && locations->count() > 0) {
            locations->setCurrentIndex(0);
        }
        search();
        good &= save(main, folder, QStringLiteral("main_frm_lagerplatz"));
        // The window is hidden here and destroyed at the end of the block, before the stand-alone
        // dialogs are pictured.
        main.hide();
    }
    {
        TReplaceDlg replace(QStringLiteral("Bremssattel vorne links"));
        good &= save(replace, folder, QStringLiteral("replace_dlg"));
    }
    // This dialog's constructor may throw. The error is printed, counts as a failure, and the
    // remaining pictures are still made.
    try {
        TPartPropertyVarListDlg placeholders(app, data);
        placeholders.resize(520, 480);
        good &= save(placeholders, folder, QStringLiteral("part_property_var_list_dlg"));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Platzhalterliste: %s\n", e.what());
        good = false;
    }
    {
        // Each message dialog shows real texts from the message file, with FormatText filling in
        // sample paths where a text expects one.
        TAppMessageDlg info(MessageDlgKind::Info, app.GetMessageText(QStringLiteral("msgLagerCheck")));
        good &= save(info, folder, QStringLiteral("app_message_dlg_info"));
        TAppMessageDlg question(MessageDlgKind::Question, app.GetMessageText(QStringLiteral("msgAppExit")));
        good &= save(question, folder, QStringLiteral("app_message_dlg_frage"));
        TAppMessageDlg saveQuestion(MessageDlgKind::SaveQuestion,
                                    FormatText(app.GetMessageText(QStringLiteral("msgExportListChanged")),
                                               QStringLiteral("C:\\Portelo\\Daten\\lager.dat")));
        good &= save(saveQuestion, folder, QStringLiteral("app_message_dlg_speichern"));
        // The next start after a crash, with the list it kept.
        const RecoveryCopyInfo kept{
            QDateTime(QDate(2026, 12, 14), QTime(16, 42)), 128, QStringLiteral("C:/Portelo/Daten/lager.dat")};
        TAppMessageDlg recovery(MessageDlgKind::RecoveryQuestion,
                                ListRecoveryQuestion(app.GetMessageText(QStringLiteral("msgRecoverList")),
                                                     app.GetMessageText(QStringLiteral("msgRecoverListFile")),
                                                     app.GetMessageText(QStringLiteral("msgRecoverListNoFile")),
                                                     kept));
        good &= save(recovery, folder, QStringLiteral("app_message_dlg_wiederherstellen"));
        // What the clerk reads when the database file was cut while copying.
        const QString cut =
            FormatText(app.GetMessageText(QStringLiteral("msgDbFileCut")), QStringLiteral("/daten/hv.fdb"))
            + QLatin1Char('\n')
            + FormatText(app.GetMessageText(QStringLiteral("msgDbErrorDetail")),
                         QStringLiteral("I/O error during \"read\" operation for file \"/daten/hv.fdb\" "
                                        "File size is less than expected"));
        TAppMessageDlg error(MessageDlgKind::Error,
                             FormatText(app.GetMessageText(QStringLiteral("msgFirstConnectError")), cut));
        good &= save(error, folder, QStringLiteral("app_message_dlg_fehler"));
    }
    {
        TServerDlg server;
        good &= save(server, folder, QStringLiteral("server_dlg"));
    }
    {
        // The about dialog gets today's date, so its picture can differ from day to day.
        TAboutDlg about(app, TzdVersionInfo(), QDate::currentDate());
        good &= save(about, folder, QStringLiteral("about_dlg"));
    }
    {
        // The help is read from the "help/" folder beside the program and opened at page 100.html.
        THelpWindow help(app.ProgramFolder() + QStringLiteral("help/"));
        help.ShowPage(QStringLiteral("100.html"));
        help.resize(760, 560);
        good &= save(help, folder, QStringLiteral("help_window"));
    }
    // These three steps run last. Any failure anywhere in the run makes the exit code 1, otherwise
    // it is 0.
    good &= saveSetupDlg(app, data, ui, folder);
    good &= saveMappingEditor(app, data, ui, folder);
    good &= saveFtpTransferDlg(app, ui, folder);
    return good ? 0 : 1;
}
