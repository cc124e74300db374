// portelo-export: the whole stock or a saved export list into one marketplace
// file, with the settings, support files, database connection and export run
// of the desktop program, for nightly runs without anyone at the screen.

#include "app/messages.h"
#include "command_line.h"
#include "export_command.h"
#include "password_command.h"
#include "platform.h"
#include "terminal_interaction.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    ExportCommand command;
    QString error;
    if (!ParseExportCommand(QCoreApplication::arguments().mid(1), command, error)) {
        printLine(error);
        printLine(MessageText("lblExportHelpHint"));
        return ExitUsage;
    }
    if (command.help) {
        std::fputs(ExportHelpText().toLocal8Bit().constData(), stdout);
        return ExitFileMade;
    }
    try {
        if (command.setFtpPassword || command.setProxyPassword) {
            return StorePassword(command);
        }
        CatchStopSignals();
        return RunExportCommand(command);
    } catch (const std::exception& e) {
        printLine(QString::fromUtf8(e.what()));
        return ExitExportFailed;
    }
}
