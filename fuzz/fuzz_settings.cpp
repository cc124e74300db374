// Feeds arbitrary bytes to the settings-file reader (the parser of
// ini_cache/ini_syntax, in memory and through TIniFile on a file) and to the
// layout-file reader: both must read any file without crashing, and their
// promises must hold: every listed section and key is found, TIniFile sees
// what the parser sees, a write changes only its own entry, and a layout
// section written is read back as given.
//
// TIniFile reads a file changed within the last 100 ms anew on every call,
// as every input file is: the many look-ups go to the parser in memory, the
// file reader gets a few of them and the writes.

#include "app/app_error.h"
#include "app/ini_cache.h"
#include "app/ini_file.h"
#include "app/ini_syntax.h"
#include "app/layout_file.h"
#include "app/layout_sections.h"
#include "fuzz_support.h"

#include <QSet>

namespace {

constexpr int kFileSections = 6; // sections read and checked through the file

QString folded(const QString& name)
{
    return IniSyntax::trimBlanks(name).toCaseFolded();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString settingsFile = Fuzz::FilePath(QStringLiteral("settings.ini"));
    static const QString layoutFile = Fuzz::FilePath(QStringLiteral("layout.ini"));
    const QByteArray bytes = Fuzz::Bytes(data, size);

    const ParsedIni parsed(bytes);
    for (const QString& section : parsed.SectionNames()) {
        Fuzz::Expect(parsed.HasSection(section), "a listed section exists");
        const ParsedIni::Entries* entries = parsed.SectionEntries(section);
        Fuzz::Expect(entries != nullptr, "a listed section has entries");
        for (const auto& [key, value] : *entries) {
            const QString* found = parsed.Value(section, key);
            Fuzz::Expect(found != nullptr, "a listed key has a value");
            (void)found->size();
        }
    }

    Fuzz::WriteFile(settingsFile, bytes);
    Fuzz::WriteFile(layoutFile, bytes);
    TIniFile ini(settingsFile);
    const QStringList sections = ini.ReadSections();
    Fuzz::Expect(sections == parsed.SectionNames(), "the file reader lists the parser's sections");
    QSet<QString> seen;
    QList<QPair<QString, QList<QPair<QString, QString>>>> before; // first of each name -> its entries
    for (const QString& section : sections) {
        if (before.size() == kFileSections) {
            break;
        }
        if (seen.contains(folded(section))) {
            continue;
        }
        seen.insert(folded(section));
        const auto entries = ini.ReadSectionValues(section);
        before.append({section, entries});
        if (!entries.isEmpty()) {
            const QString& key = entries.front().first;
            const QString value = ini.ReadString(section, key, QStringLiteral("\x01"));
            Fuzz::Expect(value == entries.front().second, "a key reads as its section lists it");
            Fuzz::Expect(value.size() <= TIniFile::MaxValueLength, "a value is at most 2047 characters");
            (void)ini.ReadInteger(section, key, -1);
            (void)ini.ReadBool(section, key, false);
        }
        (void)LayoutFile::ReadSection(layoutFile, section);
    }

    // A write keeps every other section as it was and reads back as written.
    const QString section = QStringLiteral("FuzzWrite");
    const QString value = QStringLiteral("Wert \u00e4\u00f6\u00fc \u20ac");
    try {
        ini.WriteString(section, QStringLiteral("Key"), value);
        Fuzz::Expect(ini.ReadString(section, QStringLiteral("Key"), {}) == value, "a written value reads back");
        for (const auto& [name, entries] : std::as_const(before)) {
            if (folded(name) != folded(section)) {
                Fuzz::Expect(ini.ReadSectionValues(name) == entries, "a write leaves other sections alone");
            }
        }
    } catch (const AppError&) {
    }

    // A layout section written is read back exactly; the rest of the file may go.
    const LayoutFile::Entries placement{{PlacementKey::Left, QStringLiteral("10")},
                                        {PlacementKey::Top, QStringLiteral("20")}};
    try {
        LayoutFile::WriteSection(layoutFile, LayoutSection::MainFrm, placement);
        Fuzz::Expect(LayoutFile::ReadSection(layoutFile, LayoutSection::MainFrm) == placement,
                     "a written layout section reads back");
    } catch (const AppError&) {
    }
    return 0;
}
