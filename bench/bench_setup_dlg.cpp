// Opening the settings dialog on the installation beside the program
// (offscreen platform), against reading the same settings without a window,
// alternately in one run:
//   dialog:   TSetupDlg constructed with every page loaded (the criteria and
//             the address from the parts database, every format page with its
//             sub-pages), shown, events processed until the event loop first
//             goes idle;
//   straight: each key the dialog loads read straight from the settings file
//             - opened, read and parsed for that key alone -, which is how
//             the Windows profile functions read, for every key of the
//             sections Ok writes ([Settings], [Confirm], the registry and
//             each format's section; Ok writes every key it loaded);
//   loaders:  the same settings read by the loaders the pages call (general
//             settings, each format's page with its lists and support files,
//             its shipping rules, FTP account and KritList) through TIniFile, which parses the file once and
//             then only checks that it did not change; no widgets and no
//             database queries.
// The dialog with its format pages left empty is timed too: the cost of the
// window itself.
// The parts database connection is made once, before the rounds, as the main
// window has made it when the dialog opens.
//   bench_setup_dlg [rounds]     default 15

#include "app/app_mod.h"
#include "app/ini_cache.h"
#include "app/ini_file.h"
#include "bench_timing.h"
#include "db/data_mod.h"
#include "options/bmecat_options.h"
#include "options/csv_options.h"
#include "options/ebay_options.h"
#include "options/format_registry.h"
#include "options/ftp_settings.h"
#include "options/general_settings.h"
#include "options/setup_dlg.h"
#include "options/shipping_options.h"
#include "options/title_fields.h"
#include "options/xautoteile_options.h"
#include "silent_interaction.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double openDialog(const TAppMod& app, TDataMod& data, UserInteraction& ui, const TSetupDlg::FrameFactory& makeFrame = {})
{
    QElapsedTimer t;
    t.start();
    TSetupDlg dlg(app, data, ui, nullptr, makeFrame);
    dlg.show();
    runUntilIdle();
    const double elapsed = ms(t);
    dlg.hide();
    return elapsed;
}

// What the pages read, page by page as the dialog loads them; the sum of the
// values is returned so that nothing is optimised away.
qsizetype readSettings(const TAppMod& app, TDataMod& data, UserInteraction& ui, const QList<Criterion>& criteria)
{
    qsizetype sink = 0;
    const QString file = app.SettingsFile();
    for (const ExportFormatEntry& format : readExportFormats(file)) {
        const QString& section = format.section;
        sink += readFormatKey(file, section, FormatKeys::Caption).size();
        bool shipping = false;
        bool properties = false;
        bool ftp = true;
        switch (format.number) {
        case FormatAutoScout:
        case FormatMotoso:
        case FormatZedor:
        case FormatAutoteilePlus: {
            const BmeCatFrameKind kind = BmeCatFrameKindFor(format.number);
            sink += LoadBmeCatOptions(TIniFile(file), section, kind, app.DataFolder(), ui, app.MessageFile())
                        .exportPath.size();
            shipping = kind.shipping;
            properties = kind.partProperties;
            break;
        }
        case FormatTeilehaber:
        case FormatATM: {
            TTitleFieldList titles;
            sink += LoadCsvOptions(app, section, titles, ui).exportPath.size();
            shipping = properties = true;
            break;
        }
        case FormatXAutoteile:
            sink += LoadXAutoteileOptions(app, section, ui).exportPath.size();
            break;
        case FormatEBay: {
            TEbayLists lists;
            sink += LoadEbayOptions(app, section, lists, ui).exportPath.size();
            properties = true;
            ftp = false; // the eBay page has no FTP account
            break;
        }
        default:
            continue; // no page with options
        }
        const TIniFile ini(file);
        if (shipping) {
            sink += static_cast<qsizetype>(LoadShippingOptions(ini, section).priceUpdatePercent);
        }
        if (properties) {
            sink += readFormatKey(file, section, FormatKeys::KritList).size();
        }
        if (ftp) {
            sink += LoadFtpSettings(ini, section, app.PasswordKey()).server.size();
        }
    }
    sink += LoadGeneralSettings(app, data, ui, criteria).name.size();
    return sink;
}

struct KeyRef
{
    QString section;
    QString key;
};

QByteArray fileBytes(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The keys the dialog loads are the keys its Ok writes: pressed once on the
// file as it is, the keys are collected, and the file is put back as it was.
QList<KeyRef> dialogKeys(const TAppMod& app, TDataMod& data, UserInteraction& ui)
{
    const QString file = app.SettingsFile();
    const QByteArray before = fileBytes(file);
    {
        TSetupDlg dlg(app, data, ui);
        dlg.show();
        runUntilIdle();
        dlg.findChild<QPushButton*>(QStringLiteral("btnOk"))->click();
    }
    QList<KeyRef> keys;
    const TIniFile ini(file);
    for (const QString& section : ini.ReadSections()) {
        if (section.compare(QStringLiteral("CONNECT"), Qt::CaseInsensitive) == 0) {
            continue; // the connection is the main window's, not the dialog's
        }
        for (const QString& key : ini.ReadSection(section)) {
            keys.append({section, key});
        }
    }
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(before) != before.size()) {
        std::printf("the settings file could not be put back\n");
    }
    return keys;
}

qsizetype readStraight(const QString& file, const QList<KeyRef>& keys)
{
    qsizetype sink = 0;
    for (const KeyRef& k : keys) {
        const ParsedIni parsed(fileBytes(file));
        if (const QString* value = parsed.Value(k.section, k.key)) {
            sink += value->size();
        }
    }
    return sink;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication qapp(argc, argv);
    const int rounds = std::max(1, qapp.arguments().value(1, QStringLiteral("15")).toInt());

    const QString prog = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    TAppMod app(prog, prog);
    SilentInteraction ui(DialogResult::No);
    TDataMod data(app, ui);
    if (!data.DataModuleCreate()) {
        std::printf("no connection to the parts database\n");
        return 1;
    }
    const QList<Criterion> criteria = LoadCriteria(data);

    const QList<KeyRef> keys = dialogKeys(app, data, ui);

    // One of each first, so the fonts, the styles and the file cache are warm for both.
    openDialog(app, data, ui);
    qsizetype sink = readSettings(app, data, ui, criteria) + readStraight(app.SettingsFile(), keys);
    // The window alone: every format page left empty.
    const TSetupDlg::FrameFactory noPages = [](int, const OptionContext&, QWidget*) {
        return std::unique_ptr<TOptionFrame>();
    };
    openDialog(app, data, ui, noPages);
    std::vector<double> dialog;
    std::vector<double> bare;
    std::vector<double> settings;
    std::vector<double> straight;
    for (int i = 0; i < rounds; ++i) {
        dialog.push_back(openDialog(app, data, ui));
        bare.push_back(openDialog(app, data, ui, noPages));
        QElapsedTimer t;
        t.start();
        sink += readSettings(app, data, ui, criteria);
        settings.push_back(ms(t));
        t.restart();
        sink += readStraight(app.SettingsFile(), keys);
        straight.push_back(ms(t));
    }
    const double d = median(dialog);
    const double s = median(settings);
    const double b = median(bare);
    const double k = median(straight);
    std::printf("settings dialog on %s, median of %d rounds (%lld)\n", qPrintable(prog), rounds,
                static_cast<long long>(sink % 10));
    std::printf("  %lld keys read straight from the file, one by one: %8.2f ms\n", static_cast<long long>(keys.size()), k);
    std::printf("  the pages' loaders without a window:            %8.2f ms  ratio %.2f\n", s, s / k);
    std::printf("  dialog without format pages:                    %8.2f ms  ratio %.2f\n", b, b / k);
    std::printf("  dialog with every page, to first idle pass:     %8.2f ms  ratio %.2f (goal <= 5)\n", d, d / k);
    std::printf("  (dialog against the loaders: ratio %.2f)\n", d / s);
    return 0;
}
