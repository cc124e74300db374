/*
 * Implements the small text helpers: separator-delimited tokens, padding and character
 * replacement, path endings, title casing, placeholder names, locale-independent amount formatting
 * and one-call INI booleans. The token functions share tokenStart and tokenEnd, which find a token
 * by walking separators from the left. FormatAmount never rounds the double itself: toDecimal
 * turns it into a string of decimal digits, and the rounding and layout then work on those
 * characters only.
 */
#include "app/string_utils.h"

#include "app/app_error.h"
#include "app/ini_file.h"
#include "app/messages.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

namespace {

// Position of the first character of token index, or -1 when the text has
// fewer than index separators.
qsizetype tokenStart(const QString& text, QChar sep, int index)
{
    // Each pass skips one separator, so index 0 is position 0 without a search; in "a;b;c" index 2
    // moves to 2, then to 4.
    qsizetype pos = 0;
    for (int n = 0; n < index; ++n) {
        const qsizetype found = text.indexOf(sep, pos);
        if (found < 0) {
            return -1;
        }
        pos = found + 1;
    }
    return pos;
}

// The last token has no separator after it and runs to the end of the text.
qsizetype tokenEnd(const QString& text, QChar sep, qsizetype start)
{
    const qsizetype found = text.indexOf(sep, start);
    return found < 0 ? text.size() : found;
}

} // namespace

int TokenCount(const QString& text, QChar sep)
{
    // Only the empty text has no tokens; ";" already holds two empty ones.
    if (text.isEmpty()) {
        return 0;
    }
    return static_cast<int>(text.count(sep)) + 1;
}

QString GetToken(const QString& text, QChar sep, int index)
{
    if (index < 0) {
        return {};
    }
    const qsizetype start = tokenStart(text, sep, index);
    if (start < 0) {
        return {};
    }
    return text.mid(start, tokenEnd(text, sep, start) - start);
}

int GetTokenInt(const QString& text, QChar sep, int index)
{
    const QString token = GetToken(text, sep, index).trimmed();
    if (token.isEmpty()) {
        // A missing, empty or all-blank token gives -1 without throwing.
        return -1;
    }
    bool ok = false;
    const int value = token.toInt(&ok, 10);
    if (!ok) {
        throw AppError(MessageText("msgNotAnInteger", token));
    }
    return value;
}

void SetToken(QString& text, const QString& token, QChar sep, int index)
{
    if (index < 0) {
        return;
    }
    const int separators = static_cast<int>(text.count(sep));
    if (separators < index) {
        // Pads with the missing separators: "a;b" with index 3 becomes "a;b;;", and the token is
        // then inserted at its end as "a;b;;X".
        text += RepeatChar(index - separators, sep);
    }
    const qsizetype start = tokenStart(text, sep, index);
    // After the padding the text has at least index separators, so start is never -1 here.
    text.replace(start, tokenEnd(text, sep, start) - start, token);
}

QString JoinList(const QStringList& items, QChar sep)
{
    return items.join(sep);
}

QString PadLeft(const QString& text, int width, QChar fill)
{
    if (text.size() >= width) {
        return text;
    }
    return RepeatChar(width - static_cast<int>(text.size()), fill) + text;
}

QString RepeatChar(int count, QChar c)
{
    // A zero or negative count gives the empty text, which lets PadLeft pass any difference.
    return count > 0 ? QString(count, c) : QString();
}

QString ReplaceChar(const QString& text, QChar oldChar, QChar newChar)
{
    QString result = text;
    result.replace(oldChar, newChar);
    return result;
}

bool IsBlank(const QString& text)
{
    // Only the blank counts, so a tab makes a text non-blank; all_of is true for the empty text.
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c == QLatin1Char(' '); });
}

QString AddBackslash(const QString& text)
{
    // A blank text such as "  " is not treated as ending in a backslash, so it gets one appended
    // after its blanks.
    if (!IsBlank(text) && text.endsWith(QLatin1Char('\\'))) {
        return text;
    }
    return text + QLatin1Char('\\');
}

QString AddSlash(const QString& text)
{
    if (!IsBlank(text) && text.endsWith(QLatin1Char('/'))) {
        return text;
    }
    return text + QLatin1Char('/');
}

bool HasDigit(const QString& text)
{
    return std::any_of(
        text.cbegin(), text.cend(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

QString CapitalizeWords(const QString& text, int minLength)
{
    // split keeps empty parts, so runs of blanks come back unchanged through the join.
    QStringList words = text.split(QLatin1Char(' '));
    for (QString& word : words) {
        if (word.size() > minLength && !HasDigit(word)) {
            // The first character is kept as it is, not upper-cased: with minLength 3, "MERCEDES"
            // gives "Mercedes" and "mERCEDES" gives "mercedes".
            word = word.left(1) + word.mid(1).toLower();
        }
    }
    return words.join(QLatin1Char(' '));
}

QString MakeVarName(const QString& text)
{
    // The blank and the 32 punctuation characters that cannot stand in a
    // placeholder name (Windows-1252 21-2A, 2D-2F, 3A-3C, 3E-40, 5B-5E, 60,
    // 7B-7E, 80, A7, B0, B4).
    static constexpr std::u16string_view kDropped = u" !\"#$%&'()*-./:;<>?@[\\]^`{|}~\u20AC\u00A7\u00B0\u00B4";
    static_assert(kDropped.size() == 33);

    QString result;
    // The extra room is for transliterations, each of which writes two characters for one.
    result.reserve(text.size() + 4);
    for (const QChar c : text) {
        if (kDropped.find(c.unicode()) != std::u16string_view::npos) {
            continue;
        }
        switch (c.unicode()) {
        case u'Ä':
            result += QLatin1String("AE");
            break;
        case u'Ö':
            result += QLatin1String("OE");
            break;
        case u'Ü':
            result += QLatin1String("UE");
            break;
        case u'ä':
            result += QLatin1String("ae");
            break;
        case u'ö':
            result += QLatin1String("oe");
            break;
        case u'ü':
            result += QLatin1String("ue");
            break;
        case u'ß':
            result += QLatin1String("ss");
            break;
        default:
            result += c;
        }
    }
    return result;
}

namespace {

// The decimal digits of |value| rounded to significant digits, and the power
// of ten of the first digit. std::to_chars never looks at the C locale.
struct Decimal
{
    std::string digits;
    int exponent = 0;
};

Decimal toDecimal(double value, int significant)
{
    std::array<char, 64> buffer{};
    // The sign is dropped here and added back by the caller. A precision of significant - 1 digits
    // after the point gives significant digits in all: 1.005 with 12 yields "1.00500000000e+00".
    const auto result = std::to_chars(
        buffer.data(), buffer.data() + buffer.size(), std::fabs(value), std::chars_format::scientific, significant - 1);
    const std::string text(buffer.data(), result.ptr);
    const std::size_t e = text.find('e');
    Decimal d;
    for (std::size_t i = 0; i < e; ++i) {
        if (text[i] != '.') {
            d.digits += text[i];
        }
    }
    // The exponent follows the 'e' with its sign, so "e+00" gives 0 and "e-03" gives -3.
    d.exponent = std::stoi(text.substr(e + 1));
    return d;
}

} // namespace

QString FormatAmount(double value)
{
    if (std::isnan(value)) {
        return QStringLiteral("NAN");
    }
    if (std::isinf(value)) {
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    }
    // Also catches -0.0, which therefore prints without a minus sign.
    if (value == 0) {
        return QStringLiteral("0.00");
    }

    constexpr int kPrecision = 12;
    constexpr int kMostDigitsOfDouble = 15;
    Decimal d = toDecimal(value, kPrecision);
    // Twelve digits keep the cents up to 9,999,999,999.99; larger amounts get
    // the digits their cents need rather than losing them.
    const int needed = d.exponent + 1 + 2;
    if (needed > kPrecision) {
        d = toDecimal(value, std::min(needed, kMostDigitsOfDouble));
    }

    // Lay the digits out as integer digits, two decimals and one more digit to
    // round on: digits[0 .. intDigits) . digits[intDigits .. intDigits + 2).
    std::string digits = d.digits;
    int intDigits = d.exponent + 1;
    if (intDigits < 1) {
        // Small values get leading zeros: 0.004 yields "4…" with exponent -3, becomes "0004…" and
        // has one integer digit.
        digits.insert(0, static_cast<std::size_t>(1 - intDigits), '0');
        intDigits = 1;
    }
    const std::size_t kept = static_cast<std::size_t>(intDigits) + 2;
    if (digits.size() < kept + 1) {
        // Pads with zeros so that both cents and the rounding digit exist.
        digits.append(kept + 1 - digits.size(), '0');
    }
    // Rounds half away from zero on the digit after the cents: for 1.005 the digits "1005…" give
    // the kept "100", and the '5' rounds it to "101", printed as "1.01".
    const bool roundUp = digits[kept] >= '5';
    digits.resize(kept);
    if (roundUp) {
        std::size_t i = kept;
        // The carry runs left over nines: 9.995 gives "999", which turns into "000", gets a
        // leading "1" and prints as "10.00".
        while (i > 0 && digits[i - 1] == '9') {
            digits[--i] = '0';
        }
        if (i == 0) {
            digits.insert(digits.begin(), '1');
            ++intDigits;
        } else {
            ++digits[i - 1];
        }
    }

    std::string integer = digits.substr(0, static_cast<std::size_t>(intDigits));
    const std::size_t firstNonZero = integer.find_first_not_of('0');
    // Leading zeros from the padding go, but one zero stays before the point.
    integer = firstNonZero == std::string::npos ? std::string("0") : integer.substr(firstNonZero);
    const std::string fraction = digits.substr(static_cast<std::size_t>(intDigits), 2);
    const bool isZero = digits.find_first_not_of('0') == std::string::npos;

    std::string text;
    // A negative value that rounds to zero, such as -0.004, prints as "0.00" with no minus sign.
    if (value < 0 && !isZero) {
        text += '-';
    }
    text += integer;
    text += '.';
    text += fraction;
    return QString::fromStdString(text);
}

bool IniReadBool(const QString& fileName, const QString& section, const QString& key, bool defaultValue)
{
    // A TIniFile for the file is made on each call and lives only for that read.
    return TIniFile(fileName).ReadBool(section, key, defaultValue);
}

void IniWriteBool(const QString& fileName, const QString& section, const QString& key, bool value)
{
    TIniFile(fileName).WriteBool(section, key, value);
}
