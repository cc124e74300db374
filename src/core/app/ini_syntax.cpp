/*
 * Recognises the lines of a settings file on their raw Windows-1252 bytes and turns names and
 * values into text: headers and entries are found by trimming blanks and tabs, looking at the
 * first byte and splitting at the first "=", and only the parts that are kept get decoded. The
 * byte and text forms of trimBlanks remove the same two characters, so trimming before or after
 * decoding gives the same text.
 */
#include "app/ini_syntax.h"

#include "app/win1252.h"

namespace IniSyntax {

namespace {

// A ";" counts only at the start of the line after blanks; a ";" later in a line stays part of the
// value.
bool isComment(QByteArrayView line)
{
    return trimBlanks(line).startsWith(';');
}

} // namespace

QString trimBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    const auto isBlank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && isBlank(text[begin])) {
        ++begin;
    }
    while (end > begin && isBlank(text[end - 1])) {
        --end;
    }
    return text.mid(begin, end - begin);
}

QByteArrayView trimBlanks(QByteArrayView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) {
        ++begin;
    }
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) {
        --end;
    }
    return text.sliced(begin, end - begin);
}

bool isSection(QByteArrayView line)
{
    return trimBlanks(line).startsWith('[');
}

// Blanks and tabs are single bytes of the same value in Windows-1252, so the
// bytes are trimmed before decoding: the same text for less work.
QString sectionName(QByteArrayView line)
{
    const QByteArrayView t = trimBlanks(line);
    if (!t.startsWith('[')) {
        return {};
    }
    // Example: "[a]b]" gives "a]b"; with no "]" at all the name runs to the end of the line, so
    // "[abc" gives "abc".
    const qsizetype close = t.lastIndexOf(']');
    return decodeWin1252(trimBlanks(close < 0 ? t.sliced(1) : t.sliced(1, close - 1)));
}

bool splitEntry(QByteArrayView line, QString& key, QString& value)
{
    const qsizetype eq = line.indexOf('=');
    // A line such as "[a=b]" or ";a=b" holds an "=" but no entry, so both are ruled out before the
    // key is taken.
    if (eq < 0 || isSection(line) || isComment(line)) {
        return false;
    }
    const QByteArrayView keyBytes = trimBlanks(line.first(eq));
    // Example: "  =x" has an empty key and holds no entry; " k = v " gives key "k" and value "v".
    if (keyBytes.isEmpty()) {
        return false;
    }
    key = decodeWin1252(keyBytes);
    value = decodeWin1252(trimBlanks(line.sliced(eq + 1)));
    return true;
}

QString unquote(QString value)
{
    // The two quotes must be the same character: "'a"" keeps both, and a lone quote (size 1) stays
    // as it is.
    if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\''))
        && value.back() == value.front()) {
        value = value.mid(1, value.size() - 2);
    }
    return value;
}

QString singleLine(const QString& text)
{
    QString clean = text;
    // CR and LF each become one blank, so "a\r\nb" turns into "a" and "b" with two blanks between
    // them.
    clean.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return clean;
}

} // namespace IniSyntax
