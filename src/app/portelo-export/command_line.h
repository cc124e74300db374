#pragma once

#include <QString>
#include <QStringList>

/** The exit codes of portelo-export; scripts that run it nightly test them. */
enum ExitCode : int
{
    ExitFileMade = 0,
    ExitNothingExported = 3,
    ExitCancelled = 4,
    ExitNoDatabase = 5,
    ExitExportFailed = 6,
    ExitUploadFailed = 7,
    ExitUsage = 64,
};

/** What the command line asks for. */
struct ExportCommand
{
    QString section;
    QString output; // empty: the export dialog's proposal
    QString list;   // empty: the whole stock
    QString report; // empty: no report of the records left out
    int mode = 0;   // the BMEcat transaction type
    bool upload = false;
    bool acceptHostKey = false; // with upload over SFTP: trust a host key not yet known and store it
    bool help = false;
    bool setFtpPassword = false;   // store a password read from standard input as the section's ftpPassword
    bool setProxyPassword = false; // the same for [Settings] ProxyPassword
};

/**
 * Reads the arguments (without the program name). False with a German reason
 * in error when they are wrong: an unknown option, a missing value, a mode
 * other than 0, 1 or 2, no section (except for --set-proxy-password), a
 * password option together with export options or the other password option,
 * or --accept-host-key without --upload.
 */
bool ParseExportCommand(const QStringList& arguments, ExportCommand& command, QString& error);

/** The German help text. */
QString ExportHelpText();
