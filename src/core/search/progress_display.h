#pragma once

#include <QString>

/**
 * The arithmetic of the main window's progress display: a counter stepped
 * towards a total, shown as a whole percentage. The window shows text(),
 * shows the bar while shown() and sets it to position().
 */
class TProgressDisplay
{
public:
    /** Starts (text, true, total) or ends ("", false, 0) a progress display: counter and position to 0. */
    void SetProgress(const QString& text, bool show, int total);
    /**
     * One step, only while shown: the counter goes up by one and the position
     * becomes counter * 100 / total rounded to the nearest whole number, an
     * exact half to the even one. A total of 0 (or below) leaves the position
     * as it is. True when the step was taken.
     */
    bool StepProgress();
    /** The total arrives after the display started: the steps counted so far stay and give the position. */
    void SetTotal(int total);

    const QString& text() const { return m_text; }
    bool shown() const { return m_shown; }
    int position() const { return m_position; }
    int counter() const { return m_counter; }
    int total() const { return m_total; }

    /** numerator / denominator rounded half to even; denominator > 0. */
    static qint64 RoundHalfToEven(qint64 numerator, qint64 denominator);

private:
    QString m_text;
    bool m_shown = false;
    int m_position = 0;
    int m_counter = 0;
    int m_total = 0;
};
