#include "app/ini_file.h"

#include "app/app_error.h"
#include "app/ini_cache.h"
#include "app/ini_syntax.h"
#include "app/messages.h"
#include "app/text_lines.h"
#include "app/win1252.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

using IniSyntax::isSection;
using IniSyntax::sectionName;
using IniSyntax::singleLine;
using IniSyntax::splitEntry;
using IniSyntax::trimBlanks;

// One line of the file as it stands, with its own line ending, so a write can
// put every untouched line back byte for byte.
struct Line
{
    QByteArray text;
    QByteArray ending;
};

// The file as a write sees it: a byte-order mark in front stays in front.
struct FileLines
{
    QByteArray byteOrderMark;
    QList<Line> lines;
};

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

[[noreturn]] void throwWriteError(const QString& fileName)
{
    throw AppError(MessageText("msgCannotWriteIn", fileName));
}

// The lines of the file that a write is about to change; a missing file has
// none. A file that exists but cannot be read (locked by another program, no
// rights) must not be replaced by the few lines the write adds.
FileLines readLinesForWrite(const QString& fileName)
{
    FileLines result;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (file.exists()) {
            throwWriteError(fileName);
        }
        return result;
    }
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throwWriteError(fileName);
    }
    result.byteOrderMark = ByteOrderMarkOf(data).toByteArray();
    for (const TextLine& line : SplitTextLines(SkipByteOrderMark(data))) {
        result.lines.append({line.text.toByteArray(), line.ending.toByteArray()});
    }
    return result;
}

void writeLines(const QString& fileName, const FileLines& file)
{
    QByteArray data = file.byteOrderMark;
    for (const Line& line : file.lines) {
        data += line.text;
        data += line.ending;
    }
    // Replace the file atomically: a crash or a full disk never leaves half a settings file.
    QSaveFile out(fileName);
    const bool written = out.open(QIODevice::WriteOnly) && out.write(data) == data.size() && out.commit();
    // Whatever happened, the next read looks at the file itself, even when the
    // new file's stamp cannot be told from the old one's.
    ForgetParsedIni(fileName);
    if (!written) {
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

// Sets the key's value in the lines: in place where the key stands (spelt as
// the file spells it), else after the section's last entry, else in a new
// section at the end.
void applyWrite(FileLines& file, const QString& section, const QString& key, const QString& value)
{
    // The file format cannot hold a line break, so it becomes a blank.
    const QString cleanSection = trimBlanks(singleLine(section));
    const QString cleanKey = trimBlanks(singleLine(key));
    const QByteArray clean = encodeWin1252(singleLine(value));
    const QByteArray entry = encodeWin1252(cleanKey) + '=' + clean;

    QList<Line>& lines = file.lines;
    const qsizetype header = findSection(lines, cleanSection);
    if (header < 0) {
        if (!lines.isEmpty() && lines.back().ending.isEmpty()) {
            lines.back().ending = kCrLf;
        }
        lines.append({'[' + encodeWin1252(cleanSection) + ']', kCrLf});
        lines.append({entry, kCrLf});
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
                lines[i].text = trimBlanks(QByteArrayView(lines[i].text).first(eq)).toByteArray() + '=' + clean;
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
}

// Removes the key's line; false when the key is not there.
bool applyDelete(FileLines& file, const QString& section, const QString& key)
{
    QList<Line>& lines = file.lines;
    const qsizetype header = findSection(lines, section);
    if (header < 0) {
        return false;
    }
    const qsizetype end = sectionEnd(lines, header);
    for (qsizetype i = header + 1; i < end; ++i) {
        QString k;
        QString v;
        if (splitEntry(lines[i].text, k, v) && sameName(k, trimBlanks(key))) {
            lines.removeAt(i);
            return true;
        }
    }
    return false;
}

} // namespace

TIniFile::TIniFile(QString fileName)
    : m_fileName(std::move(fileName))
{
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const std::shared_ptr<const ParsedIni> ini = LoadParsedIni(m_fileName);
    const QString* value = ini->Value(trimBlanks(section), trimBlanks(key));
    return (value != nullptr ? *value : defaultValue).left(MaxValueLength);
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
    FileLines file = readLinesForWrite(m_fileName);
    applyWrite(file, section, key, value);
    writeLines(m_fileName, file);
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
    const std::shared_ptr<const ParsedIni> ini = LoadParsedIni(m_fileName);
    if (const ParsedIni::Entries* entries = ini->SectionEntries(trimBlanks(section))) {
        for (const auto& [key, value] : *entries) {
            keys.append(key);
        }
    }
    return keys;
}

QStringList TIniFile::ReadSections() const
{
    return LoadParsedIni(m_fileName)->SectionNames();
}

QList<QPair<QString, QString>> TIniFile::ReadSectionValues(const QString& section) const
{
    QList<QPair<QString, QString>> entries;
    const std::shared_ptr<const ParsedIni> ini = LoadParsedIni(m_fileName);
    if (const ParsedIni::Entries* all = ini->SectionEntries(trimBlanks(section))) {
        for (const auto& [key, value] : *all) {
            entries.append({key, value.left(MaxValueLength)});
        }
    }
    return entries;
}

bool TIniFile::SectionExists(const QString& section) const
{
    return LoadParsedIni(m_fileName)->HasSection(trimBlanks(section));
}

bool TIniFile::ValueExists(const QString& section, const QString& key) const
{
    return LoadParsedIni(m_fileName)->Value(trimBlanks(section), trimBlanks(key)) != nullptr;
}

void TIniFile::DeleteKey(const QString& section, const QString& key)
{
    FileLines file = readLinesForWrite(m_fileName);
    if (applyDelete(file, section, key)) {
        writeLines(m_fileName, file);
    }
}

void TIniFile::EraseSection(const QString& section)
{
    FileLines file = readLinesForWrite(m_fileName);
    QList<Line>& lines = file.lines;
    const qsizetype header = findSection(lines, section);
    if (header < 0) {
        return;
    }
    lines.remove(header, sectionEnd(lines, header) - header);
    writeLines(m_fileName, file);
}

TIniBatch::TIniBatch(QString fileName)
    : m_fileName(std::move(fileName))
{
}

void TIniBatch::WriteString(const QString& section, const QString& key, const QString& value)
{
    m_edits.append({section, key, value, false});
}

void TIniBatch::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TIniBatch::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniBatch::DeleteKey(const QString& section, const QString& key)
{
    m_edits.append({section, key, QString(), true});
}

void TIniBatch::ReplaceFile(const QString& fileName, const QByteArray& content)
{
    for (FileReplacement& file : m_files) {
        if (file.fileName == fileName) {
            file.content = content;
            return;
        }
    }
    m_files.append({fileName, content});
}

void TIniBatch::Commit()
{
    if (IsEmpty()) {
        return;
    }
    // Every companion file is written in full before anything is replaced;
    // a QSaveFile that is not committed removes its temporary.
    std::vector<std::unique_ptr<QSaveFile>> prepared;
    for (const FileReplacement& file : std::as_const(m_files)) {
        auto out = std::make_unique<QSaveFile>(file.fileName);
        if (!out->open(QIODevice::WriteOnly) || out->write(file.content) != file.content.size()) {
            throwWriteError(file.fileName);
        }
        prepared.push_back(std::move(out));
    }
    if (!m_edits.isEmpty()) {
        FileLines file = readLinesForWrite(m_fileName);
        for (const Edit& edit : std::as_const(m_edits)) {
            if (edit.remove) {
                applyDelete(file, edit.section, edit.key);
            } else {
                applyWrite(file, edit.section, edit.key, edit.value);
            }
        }
        writeLines(m_fileName, file);
    }
    for (const std::unique_ptr<QSaveFile>& out : prepared) {
        if (!out->commit()) {
            throwWriteError(out->fileName());
        }
    }
    m_edits.clear();
    m_files.clear();
}
