#pragma once

#include <QByteArray>
#include <QString>

// What the command line needs of the operating system: the stop signals, the
// hidden input of a password and whether standard error is a terminal. One
// source file per system implements it (platform_posix.cpp, platform_windows.cpp).

/**
 * Ctrl+C and a request to end (SIGTERM from a service manager or timeout;
 * Ctrl+Break or the console closing on Windows) set the stop flag, which the
 * run reads at its next record. The embedded database engine puts handlers of
 * its own on these signals when it starts, so this is called again after every
 * connection is made.
 */
void CatchStopSignals();

/** Whether a stop was requested since the program started. */
bool StopRequested();

/**
 * One line from standard input, without its CR/LF; on a terminal the prompt
 * goes to standard error and the typed text is not echoed. False when Ctrl+C
 * interrupted the input.
 */
bool ReadSecretLine(const QString& prompt, QByteArray& line);

/** Whether standard error is a terminal (a line can be updated in place). */
bool StandardErrorIsTerminal();
