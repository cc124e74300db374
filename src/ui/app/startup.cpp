#include "app/startup.h"

#include "app/app_error.h"
#include "app/app_icon.h"
#include "app/app_mod.h"
#include "app/app_title.h"
#include "app/format.h"
#include "app/qt_translations.h"
#include "app/qt_user_interaction.h"
#include "app/stop_signals.h"
#include "db/data_mod.h"
#include "db/fb_environment.h"

#include <QApplication>

#include <exception>

bool ConnectDatabaseModule(const TAppMod& appMod, TDataMod& data, UserInteraction& ui)
{
    QString reason;
    try {
        if (data.DataModuleCreate()) {
            return true;
        }
        reason = data.FirstConnectError();
    } catch (const std::exception& e) {
        // Anything else that fails while connecting (a settings file that
        // cannot be written, a database that answers oddly) ends the start too.
        reason = QString::fromUtf8(e.what());
    }
    if (!reason.isEmpty()) {
        QString text;
        try {
            text = FormatText(appMod.GetMessageText(QStringLiteral("msgFirstConnectError")), reason);
        } catch (const AppError&) {
            text = reason; // a damaged message text must not hide the reason
        }
        ui.ShowErrorMessage(text);
    }
    return false;
}

int RunPorteloWith(QApplication& app,
                   TAppMod& appMod,
                   SingleInstance* instance,
                   const MainWindowFactory& makeMainWindow)
{
    QtUserInteraction ui;
    WatchStopSignals();
    // Engine first: the embedded engine reads its lock folder once.
    PrepareEmbeddedEngine();
    TDataMod data(appMod, ui);
    if (!ConnectDatabaseModule(appMod, data, ui)) {
        return PorteloExitNoDatabase;
    }
    const std::unique_ptr<QWidget> window = makeMainWindow(appMod, data, ui);
    if (!window) {
        return PorteloExitOk;
    }
    if (window->windowTitle().isEmpty()) {
        window->setWindowTitle(QString::fromUtf16(kApplicationTitle));
    }
    ui.setOwner(window.get());
    if (instance != nullptr) {
        instance->SetActivationWindow(window.get());
    }
    window->show();
    const int result = app.exec();
    if (instance != nullptr) {
        instance->SetActivationWindow(nullptr);
    }
    return result;
}

int EndSecondStart(SingleInstance::StartResult started, const TAppMod& appMod, UserInteraction& ui)
{
    if (started != SingleInstance::StartResult::NotAnswering) {
        return PorteloExitOk;
    }
    ui.ShowErrorMessage(appMod.GetMessageText(QStringLiteral("msgAppNotAnswering")));
    return PorteloExitNotAnswering;
}

int RunPortelo(QApplication& app, const MainWindowFactory& makeMainWindow)
{
    // Before any window: Qt's own dialogs and buttons speak German like ours.
    InstallGermanQtTranslations(app);
    SingleInstance instance(SingleInstance::ForRunningProgram());
    // A second start hands its command line over and ends, showing nothing;
    // the running program ignores the command line.
    const SingleInstance::StartResult started = instance.Start(QCoreApplication::arguments().mid(1));
    QCoreApplication::setApplicationName(QStringLiteral("portelo"));
    QApplication::setWindowIcon(PorteloIcon());
    TAppMod appMod = TAppMod::ForRunningProgram();
    if (started != SingleInstance::StartResult::First) {
        QtUserInteraction ui;
        return EndSecondStart(started, appMod, ui);
    }
    return RunPorteloWith(app, appMod, &instance, makeMainWindow);
}
