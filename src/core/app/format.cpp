/*
 * Fills a printf-like format text with a list of values. Each directive after a percent sign takes
 * the next argument, optionally with "-" for left alignment, a width and a precision, and the
 * conversion letter is read without regard to case. A trailing percent sign, a width or precision
 * over 4096, too few arguments, an unknown letter or an argument of the wrong type throws AppError
 * with msgFormatInvalid naming the format. Arguments left over are ignored.
 */
#include "app/format.h"

#include "app/app_error.h"
#include "app/messages.h"

namespace {

[[noreturn]] void formatError(const QString& format)
{
    // Filled in by hand: formatting it with FormatText would fail again on a broken message text.
    QString text = MessageText("msgFormatInvalid");
    // Only the first "%s" is replaced; a message without one is thrown as it stands.
    const qsizetype at = text.indexOf(QStringLiteral("%s"));
    if (at >= 0) {
        text.replace(at, 2, format);
    }
    throw AppError(text);
}

// Longer widths only come from a broken text; they would overflow the parser
// or allocate without bound.
constexpr int kMaxWidth = 4096;

bool isIntegerType(const QVariant& arg)
{
    switch (arg.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isUnsignedType(const QVariant& arg)
{
    switch (arg.typeId()) {
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::ULong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool is64BitType(const QVariant& arg)
{
    // Eight-byte types such as long long, and long where it is that wide, keep all 64 bits for %u
    // and %x.
    return arg.metaType().sizeOf() > 4;
}

bool isNumberType(const QVariant& arg)
{
    return isIntegerType(arg) || arg.typeId() == QMetaType::Double || arg.typeId() == QMetaType::Float;
}

// Reads the digits at format[i] into value; false when the number is too large.
bool readNumber(const QString& format, qsizetype& i, int& value)
{
    while (i < format.size() && format[i].isDigit()) {
        // The limit is checked after each digit, so the value stops growing past 4096 and cannot
        // overflow. Example: "12" gives 1, then 12.
        value = value * 10 + format[i].digitValue();
        if (value > kMaxWidth) {
            return false;
        }
        ++i;
    }
    return true;
}

} // namespace

QString FormatText(const QString& format, const QVariantList& args)
{
    QString out;
    out.reserve(format.size() + 16);
    qsizetype argIndex = 0;
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = format[i];
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        // A percent sign at the very end has no conversion letter.
        if (++i >= n) {
            formatError(format);
        }
        if (format[i] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            continue;
        }
        bool left = false;
        // The minus sign is accepted only directly after the percent sign, before the width.
        if (format[i] == QLatin1Char('-')) {
            left = true;
            ++i;
        }
        int width = 0;
        if (!readNumber(format, i, width)) {
            formatError(format);
        }
        // -1 means no precision; a dot with no digits after it gives precision 0.
        int precision = -1;
        if (i < n && format[i] == QLatin1Char('.')) {
            precision = 0;
            ++i;
            if (!readNumber(format, i, precision)) {
                formatError(format);
            }
        }
        if (i >= n || argIndex >= args.size()) {
            formatError(format);
        }
        const QVariant& arg = args[argIndex++];
        const QChar conv = format[i].toLower();
        QString piece;
        bool ok = true;
        switch (conv.unicode()) {
        case 's':
            // Numbers given to %s throw instead of being converted.
            if (arg.typeId() != QMetaType::QString && arg.typeId() != QMetaType::QChar) {
                ok = false;
                break;
            }
            piece = arg.toString();
            // For strings the precision cuts: "%.3s" with "abcdef" gives "abc".
            if (precision >= 0) {
                piece.truncate(precision);
            }
            break;
        case 'd':
        case 'u': {
            if (!isIntegerType(arg)) {
                ok = false;
                break;
            }
            // The magnitude is taken unsigned so the most negative value does not overflow.
            bool negative = false;
            quint64 magnitude = 0;
            if (isUnsignedType(arg)) {
                magnitude = arg.toULongLong();
            } else {
                const qint64 v = arg.toLongLong();
                if (conv == QLatin1Char('u') && v < 0) {
                    // "%u" shows a negative value as its unsigned bit pattern of the value's own width.
                    magnitude = is64BitType(arg) ? static_cast<quint64>(v) : static_cast<quint32>(v);
                } else {
                    negative = v < 0;
                    // Example: -5 with "%.3d" pads the digits to "005", and the sign then makes
                    // "-005".
                    magnitude = negative ? 0 - static_cast<quint64>(v) : static_cast<quint64>(v);
                }
            }
            piece = QString::number(magnitude);
            if (precision > 0) {
                piece = piece.rightJustified(precision, QLatin1Char('0'));
            }
            if (negative) {
                piece.prepend(QLatin1Char('-'));
            }
            break;
        }
        case 'x': {
            if (!isIntegerType(arg)) {
                ok = false;
                break;
            }
            const quint64 bits = isUnsignedType(arg) ? arg.toULongLong() : static_cast<quint64>(arg.toLongLong());
            // Example: -1 passed as an int with %x gives "FFFFFFFF", in uppercase.
            piece = QString::number(is64BitType(arg) ? bits : static_cast<quint32>(bits), 16).toUpper();
            if (precision > 0) {
                piece = piece.rightJustified(precision, QLatin1Char('0'));
            }
            break;
        }
        case 'f':
        case 'n':
        case 'g':
        case 'e': {
            if (!isNumberType(arg)) {
                ok = false;
                break;
            }
            const double v = arg.toDouble();
            const char fmt = conv == QLatin1Char('e') ? 'e' : (conv == QLatin1Char('g') ? 'g' : 'f');
            // 'n' is treated like 'f', without group separators. Without a precision, f, n and e
            // give two decimals and g gives 15 digits. Example: 3.14159 with "%f" gives "3.14".
            piece = QString::number(v, fmt, precision < 0 ? (fmt == 'g' ? 15 : 2) : precision);
            break;
        }
        default:
            ok = false;
        }
        if (!ok) {
            formatError(format);
        }
        // Padding uses spaces, and a longer piece is never cut. Example: "%5d" with 42 gives "
        // 42", and "%-5s" with "ab" gives "ab   ".
        if (piece.size() < width) {
            piece = left ? piece.leftJustified(width) : piece.rightJustified(width);
        }
        out += piece;
    }
    return out;
}

QString FormatText(const QString& format, const QString& value)
{
    // The single value becomes a one-element list, so the format must have exactly one directive
    // that accepts a string.
    return FormatText(format, QVariantList{value});
}
