/*
 * POSIX side of the platform functions: one flag, set by onInterrupt, carries a stop from the
 * SIGINT and SIGTERM handlers to StopRequested and to the read loop of ReadSecretLine.
 * ReadSecretLine puts its own SIGINT handler in place only while it reads and restores the
 * previous one afterwards.
 */
#include "platform.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace {

// Written from a signal handler, hence volatile sig_atomic_t. It is never reset, so after a stop
// every later ReadSecretLine returns false.
volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void onInterrupt(int)
{
    g_interrupted = 1;
}

} // namespace

void CatchStopSignals()
{
    struct sigaction stop
    {
    };
    // sa_flags stays zero, so without SA_RESTART a blocked read returns EINTR instead of being
    // restarted.
    stop.sa_handler = onInterrupt;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGINT, &stop, nullptr);
    sigaction(SIGTERM, &stop, nullptr);
}

bool StopRequested()
{
    return g_interrupted != 0;
}

bool ReadSecretLine(const QString& prompt, QByteArray& line)
{
    const bool terminal = isatty(STDIN_FILENO) != 0;
    termios saved{};
    bool echoOff = false;
    if (terminal) {
        std::fputs(prompt.toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        if (tcgetattr(STDIN_FILENO, &saved) == 0) {
            termios quiet = saved;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            // Echo counts as off only if tcsetattr succeeded, so the restore below runs only then.
            echoOff = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
        }
    }
    // Ctrl+C must end the read instead of restarting it, so the echo comes back.
    struct sigaction interrupt
    {
    };
    struct sigaction previous
    {
    };
    interrupt.sa_handler = onInterrupt;
    sigemptyset(&interrupt.sa_mask);
    sigaction(SIGINT, &interrupt, &previous);
    line.clear();
    for (;;) {
        char c = 0;
        const ssize_t got = ::read(STDIN_FILENO, &c, 1);
        // An EINTR from another signal retries the read; only a stop request ends it.
        if (got < 0 && errno == EINTR && g_interrupted == 0) {
            continue;
        }
        // End of input (0) or a read error ends the line and keeps what was read so far.
        if (got <= 0 || c == '\n') {
            break;
        }
        line.append(c);
    }
    sigaction(SIGINT, &previous, nullptr);
    if (echoOff) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    }
    if (terminal) {
        std::fputc('\n', stderr);
    }
    // Removes the CR that CRLF input leaves before the LF.
    while (line.endsWith('\r') || line.endsWith('\n')) {
        line.chop(1);
    }
    return g_interrupted == 0;
}

bool StandardErrorIsTerminal()
{
    return isatty(fileno(stderr)) != 0;
}
