/*
 * Reads typed amount text into a double under a TypedNumberRule, or refuses it with a message key
 * and an optional value for the message's "%s", and writes values back with the system's decimal
 * separator. ParseTypedNumber checks characters, separator count, sign and decimals before it
 * converts anything, so each refusal names its own cause. TypedNumberMessage turns a refusal into
 * text, and TypedNumberText also formats the maximum quoted in the too-large refusal.
 */
#include "app/typed_number.h"

#include "app/format.h"
#include "app/messages.h"

#include <QLocale>

#include <cmath>

namespace {

TypedNumber refused(const char* key, const QString& value = QString())
{
    TypedNumber r;
    r.messageKey = QString::fromLatin1(key);
    r.messageValue = value;
    return r;
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isSeparator(QChar c)
{
    return c == QLatin1Char(',') || c == QLatin1Char('.');
}

} // namespace

TypedNumber ParseTypedNumber(const QString& text, const TypedNumberRule& rule)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty()) {
        return refused("msgAmountEmpty");
    }
    QStringView rest(typed);
    const bool minus = rest.startsWith(QLatin1Char('-'));
    if (minus) {
        // Only one leading minus is removed, so "--5" keeps a "-" in rest and is refused as no
        // number.
        rest = rest.mid(1);
    }
    int separators = 0;
    qsizetype separatorAt = -1;
    bool digits = false;
    for (qsizetype i = 0; i < rest.size(); ++i) {
        if (isSeparator(rest[i])) {
            ++separators;
            separatorAt = i;
        } else if (isAsciiDigit(rest[i])) {
            digits = true;
        } else {
            return refused("msgAmountNotNumber", typed);
        }
    }
    // A lone "," or "." holds no digit and is refused.
    if (!digits) {
        return refused("msgAmountNotNumber", typed);
    }
    if (separators > 1) {
        return refused("msgAmountSeparators", typed);
    }
    if (minus && !rule.negative) {
        return refused("msgAmountNegative");
    }
    const QStringView whole = separatorAt < 0 ? rest : rest.left(separatorAt);
    // ",5" has an empty whole part and "12," an empty fraction; both are accepted.
    const QStringView fraction = separatorAt < 0 ? QStringView() : rest.mid(separatorAt + 1);
    if (fraction.size() > rule.decimals) {
        return rule.decimals == 0 ? refused("msgAmountWhole")
                                  : refused("msgAmountDecimals", QString::number(rule.decimals));
    }
    // Plain digits and ".": QString::toDouble reads that the same way in every locale.
    bool ok = false;
    // ",5" becomes "0.50" and "12" becomes "12.0". The appended zero keeps a digit after the point
    // without changing the value.
    const QString plain = (whole.isEmpty() ? QStringLiteral("0") : whole.toString()) + QLatin1Char('.')
                          + fraction.toString() + QLatin1Char('0');
    const double magnitude = plain.toDouble(&ok);
    if (!ok || !std::isfinite(magnitude) || magnitude > rule.maximum) {
        return refused("msgAmountTooLarge", TypedNumberText(rule.maximum, rule, false));
    }
    TypedNumber accepted;
    // A typed "-0" or "-0,00" gives plus zero, never negative zero.
    accepted.value = minus && magnitude != 0 ? -magnitude : magnitude;
    return accepted;
}

QString TypedNumberMessage(const TypedNumber& refused, const QString& messageFile)
{
    const QString text = GetMessageText(messageFile, refused.messageKey);
    // Only a message that contains "%s" gets messageValue put into it; any other message is
    // returned unchanged.
    return text.contains(QLatin1String("%s")) ? FormatText(text, refused.messageValue) : text;
}

QString TypedNumberText(double value, const TypedNumberRule& rule, bool allDecimals)
{
    QString text = QString::number(value, 'f', rule.decimals);
    if (text.contains(QLatin1Char('.'))) {
        // Without allDecimals, 2.50 at two decimals ends as "2.5".
        while (!allDecimals && text.endsWith(QLatin1Char('0'))) {
            text.chop(1);
        }
        if (text.endsWith(QLatin1Char('.'))) {
            text.chop(1);
        }
        // An empty decimal point from the locale falls back to ".".
        const QString point = QLocale::system().decimalPoint();
        text.replace(QLatin1Char('.'), point.isEmpty() ? QStringLiteral(".") : point);
    }
    // Dropping the zeros can leave "-0": -0.001 at two decimals becomes "-0.00", then "-0", and
    // ends as "0".
    if (text == QLatin1String("-0")) {
        text = QStringLiteral("0");
    }
    return text;
}
