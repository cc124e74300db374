/*
 * Windows side of the platform functions: a console control handler sets an atomic flag on Ctrl+C,
 * Ctrl+Break, console close, logoff or shutdown. StopRequested and ReadSecretLine read that flag.
 */
#include "platform.h"

#include <atomic>
#include <cstdio>
#include <io.h>
#include <windows.h>

namespace {

std::atomic<bool> g_interrupted{false};

BOOL WINAPI onConsoleEvent(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        g_interrupted = true;
        // TRUE marks these events as handled; other events return FALSE and go on to the next
        // handler.
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

void CatchStopSignals()
{
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

bool StopRequested()
{
    return g_interrupted;
}

bool ReadSecretLine(const QString& prompt, QByteArray& line)
{
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD savedMode = 0;
    const bool console = GetConsoleMode(input, &savedMode) != 0;
    if (console) {
        std::fputs(prompt.toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        // Only a console has a mode; with redirected input GetConsoleMode fails, so no prompt is
        // shown and echo is left alone.
        SetConsoleMode(input, savedMode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    }
    // Installed here as well, so Ctrl+C during the read is caught even if CatchStopSignals was
    // never called.
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
    line.clear();
    for (;;) {
        const int c = std::fgetc(stdin);
        // The flag is read only after fgetc returns, so a stop ends the line at the next character
        // or at the end of input.
        if (c == EOF || c == '\n' || g_interrupted) {
            break;
        }
        line.append(static_cast<char>(c));
    }
    if (console) {
        SetConsoleMode(input, savedMode);
        std::fputc('\n', stderr);
    }
    while (line.endsWith('\r') || line.endsWith('\n')) {
        line.chop(1);
    }
    return !g_interrupted;
}

bool StandardErrorIsTerminal()
{
    return _isatty(_fileno(stderr)) != 0;
}
