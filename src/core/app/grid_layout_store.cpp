#include "app/grid_layout_store.h"

#include "app/ini_file.h"

#include <QStringList>

#include <algorithm>

GridLayoutStore::GridLayoutStore(QString fileName, QString section)
    : m_fileName(std::move(fileName))
    , m_section(std::move(section))
{
}

void GridLayoutStore::Save(const QList<GridColumnLayout>& columns) const
{
    TIniFile ini(m_fileName);
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const GridColumnLayout& c = columns[i];
        ini.WriteString(m_section, c.name, QStringLiteral("%1,%2,%3").arg(i).arg(c.width).arg(c.visible ? 1 : 0));
    }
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
    const QList<QPair<QString, QString>> entries = TIniFile(m_fileName).ReadSectionValues(m_section);
    for (qsizetype i = 0; i < columns.size(); ++i) {
        Placed p{columns[i], -1};
        for (const auto& [key, value] : entries) {
            if (key.compare(p.column.name, Qt::CaseInsensitive) != 0) {
                continue;
            }
            const QStringList parts = value.split(QLatin1Char(','));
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
            break;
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
