#pragma once

#include "app/single_instance.h"

#include <QWidget>

#include <functional>
#include <memory>

class QApplication;
class TAppMod;
class TDataMod;
class UserInteraction;

/** Makes the main window once the modules are ready; the window lives until the message loop ends. */
using MainWindowFactory = std::function<std::unique_ptr<QWidget>(TAppMod&, TDataMod&, UserInteraction&)>;

/** The program's exit codes. */
enum PorteloExit
{
    PorteloExitOk = 0,
    PorteloExitNoDatabase = 1,
    /** Another instance runs but did not answer; it was left alone. */
    PorteloExitNotAnswering = 2,
};

/**
 * The whole start of the desktop program: loads Qt's German texts; when
 * another instance runs, hands it the command line and returns 0 at once,
 * showing nothing, or says that it does not answer (EndSecondStart). Otherwise sets
 * the application's title and icon, creates the application module and the
 * database module (with the connection fallbacks shown in the real dialogs),
 * makes and shows the main window and runs the message loop. Returns 1 when
 * the database cannot be used, after the user has been told why.
 */
int RunPortelo(QApplication& app, const MainWindowFactory& makeMainWindow);

/**
 * The end of a start that found another instance running (started is not
 * First): nothing is shown when the command line was handed over; when the
 * running one did not answer, the user is told so (msgAppNotAnswering) before
 * this process ends, without opening the database. Returns the exit code.
 */
int EndSecondStart(SingleInstance::StartResult started, const TAppMod& appMod, UserInteraction& ui);

/**
 * Everything after the single-instance check, for the installation appMod:
 * the database module, the main window (registered with instance for
 * activation when instance is given) and the message loop.
 */
int RunPorteloWith(QApplication& app,
                   TAppMod& appMod,
                   SingleInstance* instance,
                   const MainWindowFactory& makeMainWindow);

/**
 * Connects the database module with its fallbacks. When that fails the
 * fallbacks have shown their messages; this adds the reason of the first
 * failed attempt in the error dialog, so the user learns why the database
 * was not found. False: the program must end.
 */
bool ConnectDatabaseModule(const TAppMod& appMod, TDataMod& data, UserInteraction& ui);
