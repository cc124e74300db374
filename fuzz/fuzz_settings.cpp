// Feeds arbitrary bytes to the settings-file reader (TIniFile, over the
// shared parser of ini_cache/ini_syntax) and to the layout-file reader: both
// must read any file without crashing, and their promises must hold: every
// listed section exists, every listed key has its value, a write changes only
// its own entry, and a layout section written is read back as given.

#include "app/app_error.h"
#include "app/ini_file.h"
#include "app/ini_syntax.h"
#include "app/layout_file.h"
#include "app/layout_sections.h"
#include "fuzz_support.h"

#include <QSet>

namespace {

constexpr int kMaxSections = 40; // enough to see every path; keeps one input fast
constexpr int kMaxKeys = 40;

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
    Fuzz::WriteFile(settingsFile, bytes);
    Fuzz::WriteFile(layoutFile, bytes);

    TIniFile ini(settingsFile);
    const QStringList sections = ini.ReadSections();
    QSet<QString> seen;                                           // folded names
    QList<QPair<QString, QList<QPair<QString, QString>>>> before; // first of each name -> its entries
    int sectionCount = 0;
    for (const QString& section : sections) {
        if (++sectionCount > kMaxSections) {
            break;
        }
        Fuzz::Expect(ini.SectionExists(section), "a listed section exists");
        const auto entries = ini.ReadSectionValues(section);
        if (!seen.contains(folded(section))) {
            seen.insert(folded(section));
            before.append({section, entries});
        }
        const QStringList keys = ini.ReadSection(section);
        int keyCount = 0;
        for (const QString& key : keys) {
            if (++keyCount > kMaxKeys) {
                break;
            }
            Fuzz::Expect(ini.ValueExists(section, key), "a listed key exists");
            const QString value = ini.ReadString(section, key, QStringLiteral("\x01"));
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
