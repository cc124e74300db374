/*
 * Converts between a header view's column order and widths and a list of named column layouts, and
 * saves or restores that list through GridLayoutStore. Saving reads the header into the list and
 * stores it. Restoring passes the current layout to the store's Load and applies the returned list
 * by moving and resizing sections.
 */
#include "app/header_layout.h"

#include <QHeaderView>

QList<GridColumnLayout> HeaderColumnLayout(const QHeaderView& header, const std::function<QString(int)>& nameOf)
{
    QList<GridColumnLayout> columns;
    // Positions are walked in visual order and mapped to logical indexes, so the list follows the
    // order the user sees after dragging columns.
    for (int visual = 0; visual < header.count(); ++visual) {
        const int logical = header.logicalIndex(visual);
        const QString name = nameOf(logical);
        if (!name.isEmpty()) {
            columns.append({name, header.sectionSize(logical), true});
        }
    }
    return columns;
}

void ApplyHeaderColumnLayout(QHeaderView& header,
                             const QList<GridColumnLayout>& columns,
                             const std::function<int(const QString&)>& sectionOf)
{
    int visual = 0;
    for (const GridColumnLayout& c : columns) {
        const int logical = sectionOf(c.name);
        if (logical < 0) {
            continue;
        }
        // Each found column moves to the next free visual position. With visual order A, B and
        // stored order B, A, B moves from 1 to 0 and A, now at 1, stays there.
        header.moveSection(header.visualIndex(logical), visual++);
        if (c.width > 0) {
            header.resizeSection(logical, c.width);
        }
    }
}

void SaveHeaderLayout(const QHeaderView& header,
                      const std::function<QString(int)>& nameOf,
                      const QString& gridLayoutFile,
                      const QString& section)
{
    GridLayoutStore(gridLayoutFile, section).Save(HeaderColumnLayout(header, nameOf));
}

void RestoreHeaderLayout(QHeaderView& header,
                         const std::function<QString(int)>& nameOf,
                         const std::function<int(const QString&)>& sectionOf,
                         const QString& gridLayoutFile,
                         const QString& section)
{
    const QList<GridColumnLayout> stored =
        GridLayoutStore(gridLayoutFile, section).Load(HeaderColumnLayout(header, nameOf));
    ApplyHeaderColumnLayout(header, stored, sectionOf);
}
