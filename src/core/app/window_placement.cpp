/*
 * Reads and writes a window's placement as one section of plain keys in the layout file, through
 * LayoutFile's ReadSection and WriteSection. Load reads the section once and takes geometry, the
 * maximized flag and the named extras from that one list of entries. Any failure while reading
 * becomes nothing stored. Save builds the same keys, replaces the section and reports a failed
 * write as false.
 */
#include "app/window_placement.h"

#include "app/app_error.h"
#include "app/ini_file.h"
#include "app/layout_file.h"
#include "app/layout_sections.h"

#include <QStringList>

#include <climits>
#include <optional>

namespace {

// The value of the first entry whose key matches regardless of case, so a duplicate further down
// is ignored; nothing when no entry matches.
std::optional<QString> valueOf(const LayoutFile::Entries& entries, const QString& key)
{
    for (const auto& [k, v] : entries) {
        if (k.compare(key, Qt::CaseInsensitive) == 0) {
            return v;
        }
    }
    return std::nullopt;
}

// False when the key is missing or its text does not parse as an integer.
bool readInteger(const LayoutFile::Entries& entries, const QString& key, int& value)
{
    const std::optional<QString> text = valueOf(entries, key);
    return text && TIniFile::ParseInteger(*text, value);
}

// Booleans as the placement store has always read them: the words as well as numbers.
bool readFlag(const LayoutFile::Entries& entries, const QString& key)
{
    // A missing key reads as empty text, so it matches none of the words; trimming and
    // upper-casing let " yes " and "true" match.
    const QString text = valueOf(entries, key).value_or(QString()).trimmed().toUpper();
    if (text == QLatin1String("TRUE") || text == QLatin1String("YES") || text == QLatin1String("Y")) {
        return true;
    }
    int value = 0;
    return TIniFile::ParseInteger(text, value) && value != 0;
}

// Right and bottom edge within int: a rectangle beyond it cannot be held by QRect.
bool fitsInt(int start, int length)
{
    // Summed in long long so the check itself cannot overflow: start INT_MAX - 9 with length 10
    // ends at INT_MAX and fits, while length 11 does not.
    return static_cast<long long>(start) + length - 1 <= INT_MAX;
}

} // namespace

TWindowPlacement
TWindowPlacement::Load(const QString& layoutFile, const QString& section, const QStringList& extraNames)
{
    TWindowPlacement p;
    try {
        // One look at the file for every value.
        const LayoutFile::Entries entries = LayoutFile::ReadSection(layoutFile, section);
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;
        // All four values must read and the size must be positive before a rectangle is made; a
        // partial set leaves geometry invalid.
        if (readInteger(entries, PlacementKey::Left, left) && readInteger(entries, PlacementKey::Top, top)
            && readInteger(entries, PlacementKey::Width, width) && readInteger(entries, PlacementKey::Height, height)
            && width > 0 && height > 0 && fitsInt(left, width) && fitsInt(top, height)) {
            p.geometry = QRect(left, top, width, height);
        }
        p.maximized = readFlag(entries, PlacementKey::Maximized);
        for (const QString& name : extraNames) {
            int value = 0;
            if (readInteger(entries, name, value)) {
                p.extras.insert(name, value);
            }
        }
    } catch (const std::exception&) {
        // The partly filled p is dropped as well: a throw anywhere gives a default placement that
        // is not maximized and has no extras.
        return {}; // an unreadable layout file is as good as none
    }
    return p;
}

bool TWindowPlacement::Save(const QString& layoutFile, const QString& section) const
{
    LayoutFile::Entries entries;
    // An invalid geometry writes no position keys at all, while Maximized is always written as 1
    // or 0, which readFlag reads back.
    if (geometry.isValid()) {
        entries.append({PlacementKey::Left, QString::number(geometry.left())});
        entries.append({PlacementKey::Top, QString::number(geometry.top())});
        entries.append({PlacementKey::Width, QString::number(geometry.width())});
        entries.append({PlacementKey::Height, QString::number(geometry.height())});
    }
    entries.append({PlacementKey::Maximized, maximized ? QStringLiteral("1") : QStringLiteral("0")});
    for (auto it = extras.cbegin(); it != extras.cend(); ++it) {
        entries.append({it.key(), QString::number(it.value())});
    }
    try {
        LayoutFile::WriteSection(layoutFile, section, entries);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}
