#pragma once

#include <QMap>
#include <QRect>
#include <QString>
#include <QStringList>

/**
 * Where a window stood when it was last closed: its normal geometry, whether
 * it was maximized, and a few extra widths or heights of its panels by name.
 * Kept in DialogLayoutFile, one section per window, as plain settings keys.
 */
struct TWindowPlacement
{
    QRect geometry; // normal (not maximized) geometry; invalid when none is stored
    bool maximized = false;
    QMap<QString, int> extras;

    /**
     * The placement stored under section. A missing or damaged file, section
     * or value reads as nothing stored for that value: a geometry that is not
     * four integers with a positive size is dropped, an extra that is no
     * integer is left out, and so is a geometry whose right or bottom edge
     * lies beyond the range of int. Never throws.
     */
    static TWindowPlacement Load(const QString& layoutFile, const QString& section, const QStringList& extraNames);

    /**
     * Stores the placement under section (replacing what was there; see
     * LayoutFile::WriteSection for what else the write cleans up). False
     * when the file cannot be written; the caller carries on, since a lost
     * placement is no reason to stop.
     */
    bool Save(const QString& layoutFile, const QString& section) const;
};
