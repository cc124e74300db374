// Opening the settings dialog on the installation beside the program
// (offscreen platform), against reading the same settings without a window,
// alternately in one run:
//   dialog:   TSetupDlg constructed with every page loaded (the criteria and
//             the address from the parts database, every format page with its
//             sub-pages), shown, events processed until the event loop first
//             goes idle;
//   settings: the same keys read from the settings file by the loaders the
//             pages call (general settings, each format's page, its shipping
//             rules, FTP account and KritList), without widgets and without
//             the database queries.
// The dialog with its format pages left empty is timed too: the cost of the
// window itself.
// The parts database connection is made once, before the rounds, as the main
// window has made it when the dialog opens.
//   bench_setup_dlg [rounds]     default 15

#include "app/app_mod.h"
#include "bench_timing.h"
#include "app/ini_file.h"
#include "db/data_mod.h"
#include "options/bmecat_options.h"
#include "options/csv_options.h"
#include "options/format_registry.h"
#include "options/ftp_options.h"
#include "options/general_settings.h"
#include "options/setup_dlg.h"
#include "options/shipping_options.h"
#include "options/title_fields.h"
#include "options/xautoteile_options.h"
#include "silent_interaction.h"

#include <QApplication>
#include <QElapsedTimer>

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
        sink += LoadFtpOptions(ini, section, app.PasswordKey()).server.size();
    }
    sink += LoadGeneralSettings(app, data, ui, criteria).name.size();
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

    // One of each first, so the fonts, the styles and the file cache are warm for both.
    openDialog(app, data, ui);
    qsizetype sink = readSettings(app, data, ui, criteria);
    // The window alone: every format page left empty.
    const TSetupDlg::FrameFactory noPages = [](int, const OptionContext&, QWidget*) {
        return std::unique_ptr<TOptionFrame>();
    };
    openDialog(app, data, ui, noPages);
    std::vector<double> dialog;
    std::vector<double> bare;
    std::vector<double> settings;
    for (int i = 0; i < rounds; ++i) {
        dialog.push_back(openDialog(app, data, ui));
        bare.push_back(openDialog(app, data, ui, noPages));
        QElapsedTimer t;
        t.start();
        sink += readSettings(app, data, ui, criteria);
        settings.push_back(ms(t));
    }
    const double d = median(dialog);
    const double s = median(settings);
    const double b = median(bare);
    std::printf("settings dialog on %s, median of %d rounds (%lld)\n", qPrintable(prog), rounds,
                static_cast<long long>(sink % 10));
    std::printf("  settings read without a window: %8.2f ms\n", s);
    std::printf("  dialog without format pages:    %8.2f ms  ratio %.2f\n", b, b / s);
    std::printf("  dialog open to first idle pass: %8.2f ms  ratio %.2f (goal <= 5)\n", d, d / s);
    return 0;
}
