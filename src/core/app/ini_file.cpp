#include "app/ini_file.h"

#include "app/app_error.h"
#include "app/win1252.h"

#include <QFile>
#include <QSaveFile>

namespace {

// One line of the file as it stands, with its own line ending, so a write can
// put every untouched line back byte for byte.
struct Line
{
    QByteArray text;
    QByteArray ending;
};

QList<Line> readLines(const QString& fileName)
{
    QList<Line> lines;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        return lines;
    }
    const QByteArray data = file.readAll();
    qsizetype pos = 0;
    const qsizetype size = data.size();
    while (pos < size) {
        qsizetype end = pos;
        while (end < size && data[end] != '\r' && data[end] != '\n') {
            ++end;
        }
        Line line{data.mid(pos, end - pos), {}};
        if (end < size) {
            const qsizetype endingSize = (data[end] == '\r' && end + 1 < size && data[end + 1] == '\n') ? 2 : 1;
            line.ending = data.mid(end, endingSize);
            end += endingSize;
        }
        lines.append(line);
        pos = end;
    }
    return lines;
}

QString sectionName(const QByteArray& line)
{
    const QByteArray t = line.trimmed();
    if (!t.startsWith('[')) {
        return {};
    }
    const qsizetype close = t.indexOf(']');
    return decodeWin1252(t.mid(1, close < 0 ? -1 : close - 1)).trimmed();
}

bool isSection(const QByteArray& line)
{
    return line.trimmed().startsWith('[');
}

// Splits "key=value"; false for lines without "=" (they hold no entry).
bool splitEntry(const QByteArray& line, QString& key, QString& value)
{
    const qsizetype eq = line.indexOf('=');
    if (eq < 0 || isSection(line)) {
        return false;
    }
    key = decodeWin1252(line.left(eq)).trimmed();
    value = decodeWin1252(line.mid(eq + 1)).trimmed();
    return !key.isEmpty();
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
template<typename Visit>
void forEachEntry(const QString& fileName, const QString& section, Visit visit)
{
    const QList<Line> lines = readLines(fileName);
    const QString wanted = section.trimmed();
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
        throw AppError(QStringLiteral("In %1 kann nicht geschrieben werden").arg(fileName));
    }
}

// Index of the first line of the section's header, or -1.
qsizetype findSection(const QList<Line>& lines, const QString& section)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (isSection(lines[i].text) && sameName(sectionName(lines[i].text), section.trimmed())) {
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
    const QString wanted = key.trimmed();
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
    const QString t = text.trimmed();
    bool ok = false;
    if (t.size() > 2 && t[0] == QLatin1Char('0') && (t[1] == QLatin1Char('x') || t[1] == QLatin1Char('X'))) {
        // Hexadecimal values fill all 32 bits: 0xFFFFFFFF is -1.
        const qulonglong hex = t.mid(2).toULongLong(&ok, 16);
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
    // A line break in a value would end the entry and let the rest pose as new
    // entries or sections; the file format cannot hold one, so it becomes a blank.
    QString clean = value;
    clean.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QByteArray entryKey = encodeWin1252(key.trimmed());
    const QByteArray entry = entryKey + '=' + encodeWin1252(clean);

    QList<Line> lines = readLines(m_fileName);
    const qsizetype header = findSection(lines, section);
    if (header < 0) {
        if (!lines.isEmpty() && lines.back().ending.isEmpty()) {
            lines.back().ending = kCrLf;
        }
        lines.append({'[' + encodeWin1252(section.trimmed()) + ']', kCrLf});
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
            if (sameName(k, key.trimmed())) {
                // Keep the key as the file spells it.
                const qsizetype eq = lines[i].text.indexOf('=');
                lines[i].text = lines[i].text.left(eq).trimmed() + '=' + encodeWin1252(clean);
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
        found = sameName(k, key.trimmed());
        return !found;
    });
    return found;
}

void TIniFile::DeleteKey(const QString& section, const QString& key)
{
    QList<Line> lines = readLines(m_fileName);
    const qsizetype header = findSection(lines, section);
    if (header < 0) {
        return;
    }
    const qsizetype end = sectionEnd(lines, header);
    for (qsizetype i = header + 1; i < end; ++i) {
        QString k;
        QString v;
        if (splitEntry(lines[i].text, k, v) && sameName(k, key.trimmed())) {
            lines.removeAt(i);
            writeLines(m_fileName, lines);
            return;
        }
    }
}

void TIniFile::EraseSection(const QString& section)
{
    QList<Line> lines = readLines(m_fileName);
    const qsizetype header = findSection(lines, section);
    if (header < 0) {
        return;
    }
    lines.remove(header, sectionEnd(lines, header) - header);
    writeLines(m_fileName, lines);
}
