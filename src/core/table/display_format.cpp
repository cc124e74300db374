/*
 * Converts numbers and date-times to and from text with the system locale's separators, and
 * renders the column display-format patterns. Float text comes from QString::number, which always
 * writes '.', and that '.' is then swapped for the system separator. Parsing tries the system
 * locale first and the C locale second. Pattern formatting builds the digit strings by hand. Dates
 * are written day-first with dots, read either that way or as ISO 8601, and always come back as
 * UTC values, so no local-time rules apply.
 */
#include "table/display_format.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>

QChar SystemDecimalSeparator()
{
    // Qt gives the separator as a string; only its first character is used, and '.' when the
    // string is empty.
    const QString point = QLocale::system().decimalPoint();
    return point.isEmpty() ? QLatin1Char('.') : point.front();
}

QChar SystemThousandSeparator()
{
    const QString group = QLocale::system().groupSeparator();
    return group.isEmpty() ? QLatin1Char(',') : group.front();
}

QString FloatToText(double value)
{
    // The shortest digits that read back as the same double; 'g' may still choose an exponent.
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (text.contains(QLatin1Char('e'))) {
        // Plain notation for the numbers people use (prices, rates); exponent only when huge.
        if (std::fabs(value) < 1e15 && std::fabs(value) >= 1e-4) {
            text = QString::number(value, 'f', QLocale::FloatingPointShortest);
        }
    }
    // With a German locale 2.5 becomes "2,5".
    text.replace(QLatin1Char('.'), SystemDecimalSeparator());
    return text;
}

bool TextToFloat(const QString& text, double& value)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        return false;
    }
    // The system's form first, then the plain "." form. Neither may group
    // thousands: "1.234" would be 1234 in one locale and 1.234 in the other.
    QLocale system = QLocale::system();
    system.setNumberOptions(system.numberOptions() | QLocale::RejectGroupSeparator);
    QLocale plain = QLocale::c();
    plain.setNumberOptions(plain.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    double v = system.toDouble(t, &ok);
    if (!ok) {
        v = plain.toDouble(t, &ok);
    }
    // Infinite and NaN results are refused, and value is written only on success, so after a
    // failed parse the caller's variable keeps its old content.
    if (ok && std::isfinite(v)) {
        value = v;
        return true;
    }
    return false;
}

// Worked example: "#,##0.0#" with 1234.5 gives one fixed and at most two decimals, grouping and
// one required integer digit; the digits "1234.50" split into "1234" and "50", the trailing zero
// is trimmed to "5", grouping gives "1,234", and the result is "1,234.5" with the system's
// separators.
QString FormatFloatPattern(const QString& pattern, double value)
{
    if (pattern.isEmpty()) {
        return FloatToText(value);
    }
    const qsizetype point = pattern.indexOf(QLatin1Char('.'));
    const QString intPart = point < 0 ? pattern : pattern.left(point);
    const QString fracPart = point < 0 ? QString() : pattern.mid(point + 1);
    const int fixedDecimals = static_cast<int>(fracPart.count(QLatin1Char('0')));
    const int maxDecimals = fixedDecimals + static_cast<int>(fracPart.count(QLatin1Char('#')));
    const bool grouping = intPart.contains(QLatin1Char(','));
    const int minIntDigits = static_cast<int>(intPart.count(QLatin1Char('0')));

    // The value is rounded here to the most decimals the pattern allows; the sign is handled apart
    // at the end.
    QString digits = QString::number(std::fabs(value), 'f', maxDecimals);
    QString whole = digits;
    QString frac;
    if (const qsizetype p = digits.indexOf(QLatin1Char('.')); p >= 0) {
        whole = digits.left(p);
        frac = digits.mid(p + 1);
    }
    // Only optional '#' decimals lose trailing zeros; the count of '0' places is kept.
    while (frac.size() > fixedDecimals && frac.endsWith(QLatin1Char('0'))) {
        frac.chop(1);
    }
    // With no required integer digit a zero whole part vanishes: "#.00" with 0.5 gives ".50".
    if (whole == QLatin1String("0") && minIntDigits == 0) {
        whole.clear();
    }
    whole = whole.rightJustified(minIntDigits, QLatin1Char('0'));
    if (grouping) {
        // Inserting from the right keeps the positions still to visit valid: "1234567" becomes
        // "1234,567", then "1,234,567".
        for (qsizetype i = whole.size() - 3; i > 0; i -= 3) {
            whole.insert(i, SystemThousandSeparator());
        }
    }
    QString out = whole;
    if (!frac.isEmpty()) {
        out += SystemDecimalSeparator() + frac;
    }
    // The minus is added only when a nonzero digit survived rounding, so -0.001 with "0.00" gives
    // "0.00", not "-0.00".
    const bool negative = value < 0 && out.contains(QRegularExpression(QStringLiteral("[1-9]")));
    return negative ? QLatin1Char('-') + out : out;
}

QString FormatDateTimePattern(const QString& pattern, const QDateTime& value)
{
    const QDate date = value.date();
    const QTime time = value.time();
    QString out;
    const qsizetype n = pattern.size();
    // Letters are read in runs of the same letter, without regard to case, and the run length
    // picks the width. For 2024-03-05 09:07, "dd.mm.yyyy hh:nn" gives "05.03.2024 09:07". The date
    // and time are taken as the value holds them, with no zone conversion.
    for (qsizetype i = 0; i < n;) {
        const QChar c = pattern[i].toLower();
        if (pattern[i] == QLatin1Char('"')) {
            // Quoted text is copied without its quotes; a quote that is never closed copies
            // everything to the end.
            const qsizetype end = pattern.indexOf(QLatin1Char('"'), i + 1);
            out += pattern.mid(i + 1, (end < 0 ? n : end) - i - 1);
            i = end < 0 ? n : end + 1;
            continue;
        }
        qsizetype run = 1;
        while (i + run < n && pattern[i + run].toLower() == c) {
            ++run;
        }
        // Pads to two digits: 5 becomes "05".
        auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
        switch (c.unicode()) {
        case 'd':
            out += run >= 2 ? two(date.day()) : QString::number(date.day());
            break;
        case 'm':
            out += run >= 2 ? two(date.month()) : QString::number(date.month());
            break;
        case 'y':
            // A run of one or two gives the last two digits (2024 gives "24"); three or more gives
            // four digits.
            out += run >= 3 ? QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0')) : two(date.year() % 100);
            break;
        case 'h':
            out += run >= 2 ? two(time.hour()) : QString::number(time.hour());
            break;
        case 'n':
            out += run >= 2 ? two(time.minute()) : QString::number(time.minute());
            break;
        case 's':
            out += run >= 2 ? two(time.second()) : QString::number(time.second());
            break;
        case 'z':
            out += run >= 3 ? QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0'))
                            : QString::number(time.msec());
            break;
        default:
            // Any other character, or a run of one, is copied as it stands, so separators such as
            // '.' and ':' pass through.
            out += pattern.mid(i, run);
        }
        i += run;
    }
    return out;
}

QString DateTimeToText(const QDateTime& value, bool dateOnly)
{
    if (!value.isValid()) {
        return {};
    }
    // Midnight drops the time part even for a date-time column.
    if (dateOnly || value.time().msecsSinceStartOfDay() == 0) {
        return FormatDateTimePattern(QStringLiteral("dd.mm.yyyy"), value);
    }
    return FormatDateTimePattern(QStringLiteral("dd.mm.yyyy hh:nn:ss"), value);
}

bool TextToDateTime(const QString& text, QDateTime& value)
{
    // Date and time are parsed apart: a local-time parse would refuse times in a daylight-saving gap.
    const QString t = text.trimmed();
    const qsizetype space = t.indexOf(QLatin1Char(' '));
    const QString datePart = space < 0 ? t : t.left(space);
    const QString timePart = space < 0 ? QString() : t.mid(space + 1).trimmed();
    // For "31.03.2024 02:30" the date is read day-first; "H:mm:ss" then fails and "H:mm" succeeds.
    QDate date = QDate::fromString(datePart, QStringLiteral("d.M.yyyy"));
    // A text that gives only a date gets midnight.
    QTime time(0, 0);
    if (date.isValid() && !timePart.isEmpty()) {
        time = QTime::fromString(timePart, QStringLiteral("H:mm:ss"));
        if (!time.isValid()) {
            time = QTime::fromString(timePart, QStringLiteral("H:mm"));
        }
    }
    // The ISO route runs only when the dotted date failed. A valid dotted date with a bad time is
    // refused at the final check and is not tried as ISO.
    if (!date.isValid()) {
        // ISO 8601: 2024-03-31 or 2024-03-31T02:30:00
        const QString iso = QString(t).replace(QLatin1Char(' '), QLatin1Char('T'));
        const qsizetype tpos = iso.indexOf(QLatin1Char('T'));
        date = QDate::fromString(tpos < 0 ? iso : iso.left(tpos), Qt::ISODate);
        if (date.isValid() && tpos >= 0) {
            time = QTime::fromString(iso.mid(tpos + 1), Qt::ISODateWithMs);
        }
    }
    if (!date.isValid() || !time.isValid()) {
        return false;
    }
    // The result is marked UTC, so a wall-clock time inside a daylight-saving gap is kept
    // unchanged.
    value = QDateTime(date, time, QTimeZone::utc());
    return true;
}
