#pragma once

#include "app/grid_layout_store.h"

#include <QList>
#include <QString>

#include <functional>

class QHeaderView;

// The column layout of a grid's header view, named by column, so it can be
// kept in the grid layout file (GridLayoutStore) whatever the model's columns
// are today.

/**
 * The columns of header in the order the user sees them, each with its
 * section's width. nameOf gives a section's column name from its logical
 * index; a section it names empty is left out. Every column counts as
 * visible: a hidden section is the window's rule, not the user's choice.
 */
QList<GridColumnLayout> HeaderColumnLayout(const QHeaderView& header, const std::function<QString(int)>& nameOf);

/**
 * Moves the sections of these columns to the visual positions 0, 1, … in the
 * given order and gives each its width when that is above 0. sectionOf finds
 * a column's logical index; a column it does not find (below 0) is skipped
 * and takes no position. Visibility is left as it is.
 */
void ApplyHeaderColumnLayout(QHeaderView& header,
                             const QList<GridColumnLayout>& columns,
                             const std::function<int(const QString&)>& sectionOf);

/** Stores the header's layout (HeaderColumnLayout) in section of the grid layout file; AppError when it cannot. */
void SaveHeaderLayout(const QHeaderView& header,
                      const std::function<QString(int)>& nameOf,
                      const QString& gridLayoutFile,
                      const QString& section);

/**
 * Gives the header the layout stored in section of the grid layout file
 * (GridLayoutStore::Load over its current layout, then ApplyHeaderColumnLayout).
 */
void RestoreHeaderLayout(QHeaderView& header,
                         const std::function<QString(int)>& nameOf,
                         const std::function<int(const QString&)>& sectionOf,
                         const QString& gridLayoutFile,
                         const QString& section);
