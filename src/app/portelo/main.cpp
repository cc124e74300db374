// portelo: the desktop program. The start-up (single instance, modules,
// connection fallbacks, message loop) lives in the UI library; this only says
// which window is the main one.

#include "app/startup.h"
#include "app/stop_signals.h"
#include "search/main_frm.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // Before any thread exists, so that no thread of the database engine takes them.
    BlockStopSignals();
    QApplication application(argc, argv);
    return RunPortelo(application, [](TAppMod& app, TDataMod& data, UserInteraction& ui) -> std::unique_ptr<QWidget> {
        return std::make_unique<TMainFrm>(app, data, ui);
    });
}
