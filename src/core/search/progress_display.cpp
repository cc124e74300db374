/*
 * Holds the counter, total and percentage behind the progress bar. SetProgress resets everything,
 * StepProgress advances the counter and recomputes the position, and SetTotal recomputes it from
 * the steps already counted.
 */
#include "search/progress_display.h"

void TProgressDisplay::SetProgress(const QString& text, bool show, int total)
{
    m_position = 0;
    m_text = text;
    m_counter = 0;
    m_total = total;
    m_shown = show;
}

bool TProgressDisplay::StepProgress()
{
    if (!m_shown) {
        return false;
    }
    ++m_counter;
    if (m_total > 0) {
        // With a total of 8, counter 1 gives 100/8 = 12.5, rounded to 12; counter 3 gives 37.5,
        // rounded to 38.
        m_position = static_cast<int>(RoundHalfToEven(qint64(m_counter) * 100, m_total));
    }
    return true;
}

void TProgressDisplay::SetTotal(int total)
{
    m_total = total;
    if (m_shown && m_total > 0) {
        m_position = static_cast<int>(RoundHalfToEven(qint64(m_counter) * 100, m_total));
    }
}

qint64 TProgressDisplay::RoundHalfToEven(qint64 numerator, qint64 denominator)
{
    qint64 quotient = numerator / denominator;
    qint64 remainder = numerator % denominator;
    // C++ division truncates towards zero; e.g. -7 / 2 gives -3 remainder -1, adjusted to -4
    // remainder 1.
    if (remainder < 0) { // keep the remainder in [0, denominator) for negative numerators
        remainder += denominator;
        --quotient;
    }
    const qint64 twice = remainder * 2;
    // An exact half (twice the remainder equals the denominator) goes up only from an odd
    // quotient.
    if (twice > denominator || (twice == denominator && quotient % 2 != 0)) {
        ++quotient;
    }
    return quotient;
}
