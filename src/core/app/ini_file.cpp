#include "app/ini_file.h"

#include "app/app_error.h"
#include "app/text_lines.h"
#include "app/win1252.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>

namespace {

// One line of the file as it stands, with its own line ending, so a write can
// put every untouched line back byte for byte.
struct Line
{
    QByteArray text;
    QByteArray ending;
};

// Reads the lines of the file; a missing file has none. readable is false when
// the file exists but cannot be read (locked by another program, no rights).
QList<Line> readLines(const QString& fileName, bool* readable = nullptr)
{
    QList<Line> lines;
    QFile file(fileName);
    if (readable) {
        *readable = true;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        if (readable) {
            *readable = !file.exists();
        }
        return lines;
    }
    const QByteArray data = file.readAll();
    if (readable && file.error() != QFileDevice::NoError) {
        *readable = false;
    }
    for (const TextLine& line : SplitTextLines(data)) {
        lines.append({line.text.toByteArray(), line.ending.toByteArray()});
    }
    return lines;
}

// Names and values lose blanks and tabs at both ends, and nothing else: a
// value may end in a non-breaking space (byte A0) or a form feed.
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

QByteArray trimBlanks(const QByteArray& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) {
        ++begin;
    }
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) {
        --end;
    }
    return text.mid(begin, end - begin);
}

QString sectionName(const QByteArray& line)
{
    const QByteArray t = trimBlanks(line);
    if (!t.startsWith('[')) {
        return {};
    }
    // The last "]" closes the name, so a name may hold one.
    const qsizetype close = t.lastIndexOf(']');
    return trimBlanks(decodeWin1252(t.mid(1, close < 0 ? -1 : close - 1)));
}

bool isSection(const QByteArray& line)
{
    return trimBlanks(line).startsWith('[');
}

bool isComment(const QByteArray& line)
{
    return trimBlanks(line).startsWith(';');
}

// Splits "key=value"; false for lines without "=" and for comments (they hold no entry).
bool splitEntry(const QByteArray& line, QString& key, QString& value)
{
    const qsizetype eq = line.indexOf('=');
    if (eq < 0 || isSection(line) || isComment(line)) {
        return false;
    }
    key = trimBlanks(decodeWin1252(line.left(eq)));
    value = trimBlanks(decodeWin1252(line.mid(eq + 1)));
    return !key.isEmpty();
}

// Section and key names and values are single lines: a line break would end
// the entry and let the rest pose as new entries or sections.
QString singleLine(const QString& text)
{
    QString clean = text;
    clean.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return clean;
}

QString unquote(QString value)
{
    if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\''))
        && value.back() == value.front()) {
        value = value.mid(1, value.size() - 2);
    }
    return value;
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Calls visit(key, value) for every entry of the first section named section.
template <typename Visit> void forEachEntry(const QString& fileName, const QString& section, Visit visit)
{
    const QList<Line> lines = readLines(fileName);
    const QString wanted = trimBlanks(section);
    bool inSection = false;
    bool seen = false;
    for (const Line& line : lines) {
        if (isSection(line.text)) {
            if (inSection) {
                return;
            }
            inSection = !seen && sameName(sectionName(line.text), wanted);
            seen = seen || inSection;
            continue;
        }
        QString key;
        QString value;
        if (inSection && splitEntry(line.text, key, value)) {
            if (!visit(key, unquote(value))) {
                return;
            }
        }
    }
}

[[noreturn]] void throwWriteError(const QString& fileName)
{
    throw AppError(QStringLiteral("In %1 kann nicht geschrieben werden").arg(fileName));
}

// The lines of the file that a write is about to change. A file that exists
// but cannot be read must not be replaced by the few lines the write adds.
QList<Line> readLinesForWrite(const QString& fileName)
{
    bool readable = true;
    QList<Line> lines = readLines(fileName, &readable);
    if (!readable) {
        throwWriteError(fileName);
    }
    return lines;
}

void writeLines(const QString& fileName, const QList<Line>& lines)
{
    QByteArray data;
    for (const Line& line : lines) {
        data += line.text;
        data += line.ending;
    }
    // Replace the file atomically: a crash or a full disk never leaves half a settings file.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        throwWriteError(fileName);
    }
}

// Index of the first line of the section's header, or -1.
qsizetype findSection(const QList<Line>& lines, const QString& section)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (isSection(lines[i].text) && sameName(sectionName(lines[i].text), trimBlanks(section))) {
            return i;
        }
    }
    return -1;
}

// The line after the last line of the section starting at header.
qsizetype sectionEnd(const QList<Line>& lines, qsizetype header)
{
    qsizetype i = header + 1;
    while (i < lines.size() && !isSection(lines[i].text)) {
        ++i;
    }
    return i;
}

const QByteArray kCrLf("\r\n");

} // namespace

TIniFile::TIniFile(QString fileName)
    : m_fileName(std::move(fileName))
{
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    QString result = defaultValue;
    const QString wanted = trimBlanks(key);
    forEachEntry(m_fileName, section, [&](const QString& k, const QString& v) {
        if (sameName(k, wanted)) {
            result = v;
            return false;
        }
        return true;
    });
    return result.left(MaxValueLength);
}

bool TIniFile::ParseInteger(const QString& text, int& value)
{
    const QString t = trimBlanks(text);
    bool ok = false;
    if (t.size() > 2 && t[0] == QLatin1Char('0') && (t[1] == QLatin1Char('x') || t[1] == QLatin1Char('X'))) {
        // Hexadecimal values fill all 32 bits: 0xFFFFFFFF is -1. Only hex
        // digits may follow the prefix (toULongLong alone would take "0x0x1F",
        // "0x+1F" and "0x 1F").
        const QString digits = t.mid(2);
        const bool allHex = std::all_of(digits.cbegin(), digits.cend(), [](QChar c) {
            const char16_t u = c.unicode();
            return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
        });
        const qulonglong hex = allHex ? digits.toULongLong(&ok, 16) : 0;
        if (ok && hex <= 0xFFFFFFFFULL) {
            value = static_cast<int>(static_cast<quint32>(hex));
            return true;
        }
        return false;
    }
    const int decimal = t.toInt(&ok, 10);
    if (ok) {
        value = decimal;
    }
    return ok;
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    int value = defaultValue;
    return ParseInteger(ReadString(section, key, QString()), value) ? value : defaultValue;
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    // The file format cannot hold a line break, so it becomes a blank.
    const QString cleanSection = trimBlanks(singleLine(section));
    const QString cleanKey = trimBlanks(singleLine(key));
    const QByteArray clean = encodeWin1252(singleLine(value));
    const QByteArray entry = encodeWin1252(cleanKey) + '=' + clean;

    QList<Line> lines = readLinesForWrite(m_fileName);
    const qsizetype header = findSection(lines, cleanSection);
    if (header < 0) {
        if (!lines.isEmpty() && lines.back().ending.isEmpty()) {
            lines.back().ending = kCrLf;
        }
        lines.append({'[' + encodeWin1252(cleanSection) + ']', kCrLf});
        lines.append({entry, kCrLf});
        writeLines(m_fileName, lines);
        return;
    }
    const qsizetype end = sectionEnd(lines, header);
    qsizetype lastEntry = header;
    for (qsizetype i = header + 1; i < end; ++i) {
        QString k;
        QString v;
        if (splitEntry(lines[i].text, k, v)) {
            if (sameName(k, cleanKey)) {
                // Keep the key as the file spells it.
                const qsizetype eq = lines[i].text.indexOf('=');
                lines[i].text = trimBlanks(lines[i].text.left(eq)) + '=' + clean;
                writeLines(m_fileName, lines);
                return;
            }
        }
        if (!lines[i].text.trimmed().isEmpty()) {
            lastEntry = i;
        }
    }
    if (lines[lastEntry].ending.isEmpty()) {
        lines[lastEntry].ending = kCrLf;
    }
    lines.insert(lastEntry + 1, {entry, kCrLf});
    writeLines(m_fileName, lines);
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QStringList TIniFile::ReadSection(const QString& section) const
{
    QStringList keys;
    forEachEntry(m_fileName, section, [&](const QString& k, const QString&) {
        if (!keys.contains(k, Qt::CaseInsensitive)) {
            keys.append(k);
        }
        return true;
    });
    return keys;
}

QStringList TIniFile::ReadSections() const
{
    QStringList sections;
    for (const Line& line : readLines(m_fileName)) {
        if (isSection(line.text)) {
            const QString name = sectionName(line.text);
            if (!sections.contains(name, Qt::CaseInsensitive)) {
                sections.append(name);
            }
        }
    }
    return sections;
}

QList<QPair<QString, QString>> TIniFile::ReadSectionValues(const QString& section) const
{
    QList<QPair<QString, QString>> entries;
    QStringList seen;
    forEachEntry(m_fileName, section, [&](const QString& k, const QString& v) {
        if (!seen.contains(k, Qt::CaseInsensitive)) {
            seen.append(k);
            entries.append({k, v.left(MaxValueLength)});
        }
        return true;
    });
    return entries;
}

bool TIniFile::SectionExists(const QString& section) const
{
    return findSection(readLines(m_fileName), section) >= 0;
}

bool TIniFile::ValueExists(const QString& section, const QString& key) const
{
    bool found = false;
    forEachEntry(m_fileName, section, [&](const QString& k, const QString&) {
        found = sameName(k, trimBlanks(key));
        return !found;
    });
    return found;
}

void TIniFile::DeleteKey(const QString& section, const QString& key)
{
    QList<Line> lines = readLinesForWrite(m_fileName);
    const qsizetype header = findSection(lines, section);
    if (header < 0) {
        return;
    }
    const qsizetype end = sectionEnd(lines, header);
    for (qsizetype i = header + 1; i < end; ++i) {
        QString k;
        QString v;
        if (splitEntry(lines[i].text, k, v) && sameName(k, trimBlanks(key))) {
            lines.removeAt(i);
            writeLines(m_fileName, lines);
            return;
        }
    }
}

void TIniFile::EraseSection(const QString& section)
{
    QList<Line> lines = readLinesForWrite(m_fileName);
    const qsizetype header = findSection(lines, section);
    if (header < 0) {
        return;
    }
    lines.remove(header, sectionEnd(lines, header) - header);
    writeLines(m_fileName, lines);
}
