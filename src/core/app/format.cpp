#include "app/format.h"

#include "app/app_error.h"

namespace {

[[noreturn]] void formatError(const QString& format)
{
    throw AppError(QStringLiteral("Format '%1' ist ungültig oder nicht mit den Argumenten vereinbar").arg(format));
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
        if (++i >= n) {
            formatError(format);
        }
        if (format[i] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            continue;
        }
        bool left = false;
        if (format[i] == QLatin1Char('-')) {
            left = true;
            ++i;
        }
        int width = 0;
        while (i < n && format[i].isDigit()) {
            width = width * 10 + format[i].digitValue();
            ++i;
        }
        int precision = -1;
        if (i < n && format[i] == QLatin1Char('.')) {
            precision = 0;
            ++i;
            while (i < n && format[i].isDigit()) {
                precision = precision * 10 + format[i].digitValue();
                ++i;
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
            if (arg.typeId() != QMetaType::QString && arg.typeId() != QMetaType::QChar) {
                ok = false;
                break;
            }
            piece = arg.toString();
            if (precision >= 0) {
                piece.truncate(precision);
            }
            break;
        case 'd':
        case 'u': {
            const QMetaType::Type t = static_cast<QMetaType::Type>(arg.typeId());
            if (t != QMetaType::Int && t != QMetaType::LongLong && t != QMetaType::UInt && t != QMetaType::ULongLong) {
                ok = false;
                break;
            }
            const qlonglong v = arg.toLongLong();
            piece = QString::number(v < 0 ? -v : v);
            if (precision > 0) {
                piece = piece.rightJustified(precision, QLatin1Char('0'));
            }
            if (v < 0) {
                piece.prepend(QLatin1Char('-'));
            }
            break;
        }
        case 'x': {
            const QMetaType::Type t = static_cast<QMetaType::Type>(arg.typeId());
            if (t != QMetaType::Int && t != QMetaType::LongLong && t != QMetaType::UInt && t != QMetaType::ULongLong) {
                ok = false;
                break;
            }
            piece = QString::number(static_cast<quint32>(arg.toLongLong()), 16).toUpper();
            if (precision > 0) {
                piece = piece.rightJustified(precision, QLatin1Char('0'));
            }
            break;
        }
        case 'f':
        case 'n':
        case 'g':
        case 'e': {
            bool isNumber = false;
            const double v = arg.toDouble(&isNumber);
            if (!isNumber || arg.typeId() == QMetaType::QString) {
                ok = false;
                break;
            }
            const char fmt = conv == QLatin1Char('e') ? 'e' : (conv == QLatin1Char('g') ? 'g' : 'f');
            piece = QString::number(v, fmt, precision < 0 ? (fmt == 'g' ? 15 : 2) : precision);
            break;
        }
        default:
            ok = false;
        }
        if (!ok) {
            formatError(format);
        }
        if (piece.size() < width) {
            piece = left ? piece.leftJustified(width) : piece.rightJustified(width);
        }
        out += piece;
    }
    return out;
}

QString FormatText(const QString& format, const QString& value)
{
    return FormatText(format, QVariantList{value});
}
