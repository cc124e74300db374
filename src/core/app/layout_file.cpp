/*
 * Reads layout sections through the shared parsed-file cache and writes them by rebuilding the
 * whole file from its parse. The written section takes its old place or goes last; another section
 * survives only if LayoutSectionRules names it and, when the written section is itself known, only
 * if it is of the same kind, and then only with the entries that pass the placement or column
 * checks. The result goes out through QSaveFile, after which the cached parse is dropped so the
 * next read sees the new file.
 */
#include "app/layout_file.h"

#include "app/app_error.h"
#include "app/ini_cache.h"
#include "app/ini_file.h"
#include "app/ini_syntax.h"
#include "app/layout_sections.h"
#include "app/messages.h"
#include "app/win1252.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

#include <algorithm>

namespace {

// Generous bounds of what a window stores: a grid has some fifty columns, a
// column name is a database identifier, a number a few digits.
constexpr qsizetype kMaxColumns = 200;
constexpr qsizetype kMaxNameLength = 63;
// A placement value longer than 16 characters is dropped, whatever its key.
constexpr qsizetype kMaxPlacementValue = 16;

[[noreturn]] void throwWriteError(const QString& fileName)
{
    throw AppError(MessageText("msgCannotWriteIn", fileName));
}

bool sameName(const QString& a, QLatin1String b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

const LayoutSectionRule* ruleOf(const QString& section)
{
    // Matching ignores case, so a file section "tmainfrm" finds the TMainFrm rule; null means the
    // section is unknown and is not kept by a write unless it is the section written.
    for (const LayoutSectionRule& rule : LayoutSectionRules()) {
        if (sameName(section, rule.name)) {
            return &rule;
        }
    }
    return nullptr;
}

bool isColumnName(const QString& key)
{
    // QChar::isLetterOrNumber also accepts letters outside ASCII, such as "ä".
    return !key.isEmpty() && key.size() <= kMaxNameLength && std::all_of(key.cbegin(), key.cend(), [](QChar c) {
        return c.isLetterOrNumber() || c == QLatin1Char('_');
    });
}

bool isColumnLayout(const QString& value)
{
    // Exactly three comma-separated integers in ReadInteger's syntax: "0,120,1" passes, "0,120"
    // and "0,120,x" do not; the parsed numbers themselves are thrown away.
    const QStringList parts = value.split(QLatin1Char(','));
    int number = 0;
    return parts.size() == 3 && std::all_of(parts.cbegin(), parts.cend(), [&](const QString& part) {
               return TIniFile::ParseInteger(part, number);
           });
}

bool isPlacementKey(const LayoutSectionRule& rule, const QString& key)
{
    for (QLatin1String known :
         {PlacementKey::Left, PlacementKey::Top, PlacementKey::Width, PlacementKey::Height, PlacementKey::Maximized}) {
        if (sameName(key, known)) {
            return true;
        }
    }
    return std::any_of(
        rule.extras.cbegin(), rule.extras.cend(), [&](QLatin1String extra) { return sameName(key, extra); });
}

// What is kept of a section that this write does not replace.
LayoutFile::Entries knownEntries(const LayoutSectionRule& rule, const LayoutFile::Entries& entries)
{
    LayoutFile::Entries kept;
    for (const auto& [key, value] : entries) {
        // Placement sections keep the five placement keys and the rule's extras; Columns sections
        // keep only pairs of a valid column name and a three-number layout.
        const bool known = rule.kind == LayoutSectionRule::Kind::Placement
                               ? isPlacementKey(rule, key) && value.size() <= kMaxPlacementValue
                               : isColumnName(key) && isColumnLayout(value);
        if (known) {
            kept.append({key, value});
        }
        // The count is checked after appending, so a section keeps at most 200 entries and later
        // valid ones are dropped.
        if (kept.size() == kMaxColumns) {
            break;
        }
    }
    return kept;
}

void appendSection(QByteArray& out, const QString& section, const LayoutFile::Entries& entries)
{
    // Entries are written as "key=value" with no blanks around "=" and CRLF line ends.
    static const QByteArray crLf("\r\n");
    out += '[' + encodeWin1252(IniSyntax::singleLine(section)) + ']' + crLf;
    for (const auto& [key, value] : entries) {
        out += encodeWin1252(IniSyntax::singleLine(key)) + '=' + encodeWin1252(IniSyntax::singleLine(value)) + crLf;
    }
}

} // namespace

const QList<LayoutSectionRule>& LayoutSectionRules()
{
    using Kind = LayoutSectionRule::Kind;
    static const QList<LayoutSectionRule> rules = {
        {LayoutSection::MainFrm, Kind::Placement, {LayoutSection::MainFrmLeftWidth}},
        {LayoutSection::ExportDlg, Kind::Placement, {}},
        {LayoutSection::SetupDlg, Kind::Placement, {}},
        {LayoutSection::PartPropertyVarListDlg, Kind::Placement, {}},
        {LayoutSection::PartRefEditDlg,
         Kind::Placement,
         {LayoutSection::PartRefEditDlgLeftWidth, LayoutSection::PartRefEditDlgMainGroupsHeight}},
        {LayoutSection::ExportGrid, Kind::Columns, {}},
        {LayoutSection::PartRefEditGrid, Kind::Columns, {}},
    };
    return rules;
}

LayoutFile::Entries LayoutFile::ReadSection(const QString& fileName, const QString& section)
{
    const std::shared_ptr<const ParsedIni> ini = LoadParsedIni(fileName);
    const ParsedIni::Entries* entries = ini->SectionEntries(IniSyntax::trimBlanks(section));
    return entries != nullptr ? *entries : Entries();
}

void LayoutFile::WriteSection(const QString& fileName, const QString& section, const Entries& entries)
{
    QByteArray old;
    QFile in(fileName);
    if (in.open(QIODevice::ReadOnly)) {
        old = in.readAll();
        // A read that fails part way would leave old cut short and the rebuilt file without the
        // rest of its sections, so the write is refused instead.
        if (in.error() != QFileDevice::NoError) {
            throwWriteError(fileName);
        }
        in.close();
    } else if (in.exists()) {
        throwWriteError(fileName); // locked or no rights: not to be replaced by what little this write knows
    }

    // The sections in the order they stand, the written one in its place or last.
    // A layout file holds sections of one kind: placements or column layouts.
    const LayoutSectionRule* own = ruleOf(section);
    const ParsedIni parsed(std::move(old));
    QByteArray out;
    bool written = false;
    for (const QString& name : parsed.SectionNames()) {
        const LayoutSectionRule* rule = ruleOf(name);
        // Compared trimmed and without case, so " tmainfrm " replaces [TMainFrm]; the header is
        // then written in the caller's spelling of section.
        if (name.compare(IniSyntax::trimBlanks(section), Qt::CaseInsensitive) == 0) {
            appendSection(out, section, entries);
            written = true;
        } else if (rule != nullptr && (own == nullptr || rule->kind == own->kind)) {
            appendSection(out, name, knownEntries(*rule, *parsed.SectionEntries(name)));
        }
    }
    if (!written) {
        appendSection(out, section, entries);
    }

    QSaveFile file(fileName);
    // QSaveFile writes into a temporary file and replaces the target only on commit, so a failed
    // save leaves the old file in place.
    const bool saved = file.open(QIODevice::WriteOnly) && file.write(out) == out.size() && file.commit();
    // The cached parse is dropped whether or not the save worked, before any exception leaves.
    ForgetParsedIni(fileName);
    if (!saved) {
        throwWriteError(fileName);
    }
}
