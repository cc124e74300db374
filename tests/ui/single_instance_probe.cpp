// A tiny program for the single-instance test: it starts like the desktop
// program (SingleInstance first, then the end of a second start), shows a
// window, and prints what happens on standard output, so the test can watch
// several real processes.
//   single_instance_probe <socket name> [arguments handed over...]

#include "app/app_mod.h"
#include "app/single_instance.h"
#include "app/startup.h"
#include "scripted_user_interaction.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        return 2;
    }
    SingleInstance instance(args.at(1));
    const SingleInstance::StartResult started = instance.Start(args.mid(2));
    if (started != SingleInstance::StartResult::First) {
        // The message file installed beside the tests; what would be shown is printed.
        const TAppMod appMod(QCoreApplication::applicationDirPath(), QDir::tempPath());
        ScriptedUserInteraction ui;
        const int exitCode = EndSecondStart(started, appMod, ui);
        if (started == SingleInstance::StartResult::HandedOver) {
            std::printf("HANDED-OVER %s\n", ui.messages().join(QLatin1Char('|')).toUtf8().constData());
        } else {
            std::printf("NOT-ANSWERING %s\n", ui.messages().join(QLatin1Char('|')).toUtf8().constData());
        }
        std::fflush(stdout);
        return exitCode;
    }
    QWidget window;
    window.setWindowTitle(QStringLiteral("probe"));
    window.show();
    window.showMinimized();
    instance.SetActivationWindow(&window);
    QObject::connect(&instance, &SingleInstance::Activated, &window, [&window](const QStringList& handed) {
        std::printf("ACTIVATED %s minimized=%d visible=%d\n",
                    qPrintable(handed.join(QLatin1Char(' '))),
                    window.isMinimized() ? 1 : 0,
                    window.isVisible() ? 1 : 0);
        std::fflush(stdout);
    });
    std::printf("READY\n");
    std::fflush(stdout);
    return QApplication::exec();
}
