#include "progress_printer.h"

#include "platform.h"

#include <QByteArray>

#include <cstdio>

ProgressPrinter::ProgressPrinter()
    : m_terminal(StandardErrorIsTerminal())
{
}

void ProgressPrinter::show(int percentage, const QString& text)
{
    // Plain lines (a log file) only every tenth percent, so a nightly log stays short.
    if (!m_terminal && (percentage == m_last || percentage % 10 != 0)) {
        return;
    }
    if (m_terminal && percentage == m_last && text == m_lastText) {
        return;
    }
    m_last = percentage;
    m_lastText = text;
    QByteArray line = QStringLiteral("%1 %").arg(percentage, m_terminal ? 3 : 0).toLocal8Bit();
    if (!text.isEmpty()) {
        line += "  " + text.toLocal8Bit();
    }
    if (m_terminal) {
        // Blanks over the rest of a longer line shown before.
        const qsizetype shown = line.size();
        if (shown < m_width) {
            line += QByteArray(m_width - shown, ' ');
        }
        m_width = shown;
        std::fprintf(stderr, "\r%s", line.constData());
        m_open = true;
    } else {
        std::fprintf(stderr, "%s\n", line.constData());
    }
    std::fflush(stderr);
}

void ProgressPrinter::endLine()
{
    if (m_open) {
        std::fputc('\n', stderr);
        std::fflush(stderr);
        m_open = false;
        m_width = 0;
    }
}
