#pragma once

#include <QList>
#include <QString>

/** The stored presentation of one grid column. */
struct GridColumnLayout
{
    QString name;
    int width = 0;
    bool visible = true; ///< the user's choice; rules of the window may hide it anyway

    bool operator==(const GridColumnLayout&) const = default;
};

/**
 * The column layout of a grid in the grid layout file: one key per column in
 * the grid's section, "<name>=<position>,<width>,<visible>", position counted
 * from 0, visible 1 or 0. The file is ours; it is read and written through
 * LayoutFile: one write per save, which also drops what the program does
 * not know from the other sections.
 */
class GridLayoutStore
{
public:
    static constexpr int MaxWidth = 2000;

    GridLayoutStore(QString fileName, QString section);

    /** Writes the columns in their order (the section holds nothing else then); AppError when the file cannot be
     * written. */
    void Save(const QList<GridColumnLayout>& columns) const;

    /**
     * The given columns (in their current order, with their current widths
     * and visibility) with the stored values applied: columns with a stored
     * position take it, the others keep their place relative to them. An
     * entry that is damaged (not three numbers, width out of range) and an
     * entry for a column not in the list are ignored. A missing or unreadable
     * file leaves the columns as they are. Never adds or removes a column.
     */
    QList<GridColumnLayout> Load(const QList<GridColumnLayout>& columns) const;

private:
    QString m_fileName;
    QString m_section;
};
