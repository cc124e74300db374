#pragma once

#include <QLatin1String>
#include <QList>

// What the windows keep in the two layout files, and nothing else may stay
// there (see layout_file.h).

namespace LayoutSection {

// DialogLayoutFile: one section per window, placement keys plus the extras named here.
inline constexpr QLatin1String MainFrm("TMainFrm");
inline constexpr QLatin1String MainFrmLeftWidth("pnlLeft");
inline constexpr QLatin1String ExportDlg("ExportDlg");
inline constexpr QLatin1String SetupDlg("TSetupDlg");
inline constexpr QLatin1String PartPropertyVarListDlg("TPartPropertyVarListDlg");
inline constexpr QLatin1String PartRefEditDlg("TPartRefEditDlg");
inline constexpr QLatin1String PartRefEditDlgLeftWidth("pnlLeftWidth");
inline constexpr QLatin1String PartRefEditDlgMainGroupsHeight("grdMainGroupsHeight");

// GridLayoutFile: one section per grid, one key per column.
inline constexpr QLatin1String ExportGrid("grdExport");
inline constexpr QLatin1String PartRefEditGrid("TPartRefEditDlg.grdParts");

} // namespace LayoutSection

namespace PlacementKey {

inline constexpr QLatin1String Left("Left");
inline constexpr QLatin1String Top("Top");
inline constexpr QLatin1String Width("Width");
inline constexpr QLatin1String Height("Height");
inline constexpr QLatin1String Maximized("Maximized");

} // namespace PlacementKey

/** A section the program keeps in a layout file. */
struct LayoutSectionRule
{
    enum class Kind
    {
        Placement, ///< the placement keys and the extras
        Columns,   ///< column layouts of a grid: column name = three numbers
    };
    QLatin1String name;
    Kind kind;
    QList<QLatin1String> extras;
};

/** Every section of the layout files that the program reads. */
const QList<LayoutSectionRule>& LayoutSectionRules();
