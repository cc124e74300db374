// Start of the desktop program up to the first idle pass of the main window,
// against a bare program that makes the same connection and runs the same
// start-up list queries (offscreen platform):
//   window: TAppMod, TDataMod::DataModuleCreate, TMainFrm constructed and
//           shown, events processed until the event loop first goes idle;
//   bare:   TAppMod, TDataMod::DataModuleCreate (which loads the shipping-cost
//           steps), then the list queries the window runs at start: makers,
//           main groups, vehicle numbers in stock, construction groups, the
//           storage locations.
// Both run alternately several times in the same process; the medians are compared.
//   bench_main_start [parts] [rounds]   defaults 100000 and 7

#include "bench_fixture.h"
#include "bench_timing.h"
#include "app/app_mod.h"
#include "app/ini_file.h"
#include "db/data_mod.h"
#include "search/main_frm.h"
#include "search/search_selection.h"
#include "search/stock_yard_range.h"
#include "silent_interaction.h"
#include "table/mem_table.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double bareStart(const QString& prog)
{
    QElapsedTimer t;
    t.start();
    TAppMod app(prog, prog);
    SilentInteraction ui(DialogResult::Yes);
    TDataMod data(app, ui);
    if (!data.DataModuleCreate()) {
        return -1;
    }
    TSearchSelection lists(data);
    lists.FillStartLists();
    lists.FillCarNumbers(0, false);
    TMemTable partGroups;
    DefinePartGroupTable(partGroups);
    lists.LoadPartGroups(partGroups);
    TStockYardRange places(data);
    places.SetPlaceKind(-1);
    return ms(t);
}

double windowStart(const QString& prog)
{
    QElapsedTimer t;
    t.start();
    TAppMod app(prog, prog);
    SilentInteraction ui(DialogResult::Yes);
    TDataMod data(app, ui);
    if (!data.DataModuleCreate()) {
        return -1;
    }
    TMainFrm frm(app, data, ui);
    frm.show();
    runUntilIdle();
    const double elapsed = ms(t);
    frm.hide();
    return elapsed;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication qapp(argc, argv);
    const QStringList args = qapp.arguments();
    const int parts = args.value(1, QStringLiteral("100000")).toInt();
    const int rounds = std::max(1, args.value(2, QStringLiteral("7")).toInt());

    const QString fixture = BenchFixture(parts);
    if (fixture.isEmpty()) {
        std::printf("fixture generation failed\n");
        return 1;
    }

    // A program folder with the client library beside it: local mode on the fixture.
    QTemporaryDir install;
    const QString prog = install.path() + QLatin1Char('/');
    QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/hvPTLStr.ini"),
                prog + QStringLiteral("hvPTLStr.ini"));
    QFile lib(prog + QStringLiteral("libfbclient.so"));
    lib.open(QIODevice::WriteOnly);
    lib.close();
    TIniFile settings(prog + QStringLiteral("hvPTL.ini"));
    settings.WriteString(QStringLiteral("CONNECT"), QStringLiteral("DBFOLDER"), fixture);
    settings.WriteString(QStringLiteral("Confirm"), QStringLiteral("AppExit"), QStringLiteral("0"));

    // One of each first, so the engine, the fonts and the file cache are warm for both.
    bareStart(prog);
    windowStart(prog);
    std::vector<double> bare;
    std::vector<double> window;
    for (int i = 0; i < rounds; ++i) {
        bare.push_back(bareStart(prog));
        window.push_back(windowStart(prog));
    }
    const double b = median(bare);
    const double w = median(window);
    std::printf("start on %d parts, median of %d rounds\n", parts, rounds);
    std::printf("  bare connection and list queries: %8.1f ms\n", b);
    std::printf("  main window to first idle pass:   %8.1f ms  ratio %.2f (goal <= 1.3)\n", w, w / b);
    return 0;
}
