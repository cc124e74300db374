// A tiny program for the single-instance test: it starts like the desktop
// program (SingleInstance first), shows a window, and prints what happens on
// standard output, so the test can watch two real processes.
//   single_instance_probe <socket name> [arguments handed over...]

#include "app/single_instance.h"

#include <QApplication>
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
    if (!instance.Start(args.mid(2))) {
        std::printf("HANDED-OVER\n");
        std::fflush(stdout);
        return 0;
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
