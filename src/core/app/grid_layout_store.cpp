#include "app/grid_layout_store.h"

#include "app/ini_file.h"
#include "app/layout_file.h"

#include <QHash>
#include <QStringList>

#include <algorithm>

GridLayoutStore::GridLayoutStore(QString fileName, QString section)
    : m_fileName(std::move(fileName))
    , m_section(std::move(section))
{
}

void GridLayoutStore::Save(const QList<GridColumnLayout>& columns) const
{
    LayoutFile::Entries entries;
    entries.reserve(columns.size());
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const GridColumnLayout& c = columns[i];
        entries.append({c.name, QStringLiteral("%1,%2,%3").arg(i).arg(c.width).arg(c.visible ? 1 : 0)});
    }
    LayoutFile::WriteSection(m_fileName, m_section, entries);
}

QList<GridColumnLayout> GridLayoutStore::Load(const QList<GridColumnLayout>& columns) const
{
    struct Placed
    {
        GridColumnLayout column;
        double key; // stored position, or the place between the stored ones it had before
    };
    QList<Placed> placed;
    placed.reserve(columns.size());
    // Looked up by name, so a section full of foreign keys costs one pass and not one per column.
    QHash<QString, QString> stored;
    for (const auto& [key, value] : LayoutFile::ReadSection(m_fileName, m_section)) {
        stored.insert(key.toCaseFolded(), value); // the first of duplicate keys is all ParsedIni gives
    }
    for (qsizetype i = 0; i < columns.size(); ++i) {
        Placed p{columns[i], -1};
        const auto entry = stored.constFind(p.column.name.toCaseFolded());
        if (entry != stored.cend()) {
            const QStringList parts = entry->split(QLatin1Char(','));
            int position = 0;
            int width = 0;
            int visible = 0;
            if (parts.size() == 3 && TIniFile::ParseInteger(parts[0].trimmed(), position)
                && TIniFile::ParseInteger(parts[1].trimmed(), width)
                && TIniFile::ParseInteger(parts[2].trimmed(), visible) && position >= 0 && width > 0
                && width <= MaxWidth && (visible == 0 || visible == 1)) {
                p.key = position;
                p.column.width = width;
                p.column.visible = visible == 1;
            }
        }
        placed.append(p);
    }
    // A column without a stored position keeps following the column it followed.
    double previous = -0.5;
    for (Placed& p : placed) {
        if (p.key < 0) {
            p.key = previous + 0.001;
        }
        previous = p.key;
    }
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.key < b.key; });
    QList<GridColumnLayout> out;
    out.reserve(placed.size());
    for (const Placed& p : placed) {
        out.append(p.column);
    }
    return out;
}
