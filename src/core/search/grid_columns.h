#pragma once

#include "db/db_version_rules.h"

#include <QList>
#include <QString>
#include <QStringList>

/** When a grid column is shown, apart from the user's own choice. */
enum class GridColumnRule
{
    Always,
    ImageInfo,           ///< pictures from the image database and image info both on
    NotImagesFromDb,     ///< image file names are only meaningful without the image database
    EbayDatabaseVersion, ///< the parts database knows eBay numbers
    Never                ///< kept in the table, never shown and never offered to the user
};

/** One column of the search/export grid: how a column of the stock tables is presented. */
struct GridColumn
{
    QString name;    ///< column of the table, matched without regard to case
    QString caption; ///< header text; empty for the picture columns
    int width = 0;   ///< default width in pixels at 96 dpi
    bool fixedWidth = false;
    int pinned = -1; ///< 0 always first, 1 always second, -1 free
    bool hideCaption = false;
    bool picture = false; ///< shows a picture where the value is -1
    bool readOnly = true;
    GridColumnRule rule = GridColumnRule::Always;
};

/** Every column the grid knows, in its default order; the Never columns last. */
const QList<GridColumn>& GridColumns();
/** The column of that name (without regard to case), or nullptr when the grid does not know it. */
const GridColumn* FindGridColumn(const QString& name);

/** Whether the rules of the window state show the column (the user's choice aside). */
bool GridColumnAllowed(const GridColumn& column, const DbFeatures& features, bool imagesFromDb, bool showImageInfo);
/** Whether the user may show and hide the column: a rule may allow it and it has a caption to list. */
bool GridColumnOffered(const GridColumn& column);
/** The names of the columns the window state shows, in default order. */
QStringList VisibleGridColumns(const DbFeatures& features, bool imagesFromDb, bool showImageInfo);

/**
 * The order the grid starts with after a stored layout was restored: the
 * vehicle-place picture first and the image-info picture second, the eBay
 * picture, stock number and subgroup right after them, and the shipping costs
 * right after the trade price. Names the grid does not know are dropped;
 * known columns missing from the list are appended in default order.
 */
QStringList NormalizeGridColumnOrder(const QStringList& order);
/** Moves only the pinned columns to their places (the rule that holds while the user moves columns). */
QStringList PinGridColumns(const QStringList& order);
