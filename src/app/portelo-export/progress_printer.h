#pragma once

#include <QString>

/** The percentage on standard error: one line updated in place on a terminal, plain lines otherwise. */
class ProgressPrinter
{
public:
    ProgressPrinter();

    /** The percentage, with a text after it (the upload's speed and remaining time). */
    void show(int percentage, const QString& text = QString());
    /** Ends the line updated in place before any other text is printed. */
    void endLine();

private:
    bool m_terminal;
    bool m_open = false;
    int m_last = -1;
    QString m_lastText;
    qsizetype m_width = 0;
};
