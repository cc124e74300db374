#pragma once

#include "app/grid_layout_store.h"
#include "search/grid_columns.h"

#include <QHash>
#include <QModelIndexList>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <memory>

class QMenu;
class QTableView;
class TGridCellEditors;
class TGridFooter;
class TMemTable;
class TMemTableModel;

/**
 * The grid of the main window: one table view over whichever stock table the
 * tab shows, presented by the grid's column table (captions, widths, order,
 * pictures, hidden columns), with a footer row and a header menu where the
 * user shows and hides the columns offered to him.
 *
 * The column layout (order, widths, the user's hidden columns) belongs to the
 * grid, not to a table: switching the table keeps it.
 */
class TExportGrid : public QWidget
{
    Q_OBJECT

public:
    explicit TExportGrid(QWidget* parent = nullptr);
    ~TExportGrid() override;

    /** Which table the grid shows (tab change); nullptr for none. */
    void SetTable(TMemTable* table);
    /** Footer text under the stock number. */
    void SetRecordsText(const QString& text);
    /** The column rules of the window state: image info, image file names, eBay numbers. */
    void ApplyColumnState(const DbFeatures& features, bool imagesFromDb, bool showImageInfo);
    /** Stores column order, widths and the user's hidden columns; AppError when the file cannot be written. */
    void SaveLayout(const QString& gridLayoutFile) const;
    /** Restores a stored layout; never creates or deletes columns; a damaged file is ignored. */
    void RestoreLayout(const QString& gridLayoutFile);

    QTableView* view() const;
    TMemTableModel* model() const { return m_model; }
    /** The in-place editors; their signals tell when a cell's button was pressed. */
    TGridCellEditors* CellEditors() const { return m_editors; }
    QModelIndexList SelectedRows() const;

    /** The header menu: one checkable entry per column the user may show or hide now. */
    std::unique_ptr<QMenu> CreateColumnMenu();
    /** The footer text under a column of the table (by name); empty when there is none. */
    QString FooterText(const QString& columnName) const;
    /** Where the footer draws under a column, in global coordinates; empty while the column is hidden. */
    QRect FooterRect(const QString& columnName) const;
    /** Column names in the order the user sees them, shown columns only. */
    QStringList VisibleColumns() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    /** The user asked for the grid's context menu (the main window shows its own). */
    void contextMenuRequested(const QPoint& globalPos);

private:
    /**
     * The layout in the grid's order: name, width and the user's choice per column; storedOnly leaves out
     * the columns that are never shown, which the layout file does not keep.
     */
    QList<GridColumnLayout> layoutColumns(bool storedOnly) const;
    void applyPresentation();
    void applyVisibility();
    void updateFooter();
    void takeOrderFromHeader();
    void setUserVisible(const QString& name, bool visible);
    int sectionOf(const QString& name) const;
    bool allowed(const QString& name) const;

    QTableView* m_view;
    TMemTableModel* m_model;
    TGridFooter* m_footer;
    TGridCellEditors* m_editors;
    TMemTable* m_table = nullptr;

    // The layout, by grid column name.
    QStringList m_order;
    QHash<QString, int> m_widths;
    QSet<QString> m_userHidden;

    DbFeatures m_dbFeatures; // a current database until the window says otherwise
    bool m_imagesFromDb = false;
    bool m_showImageInfo = false;
    QString m_recordsText;
    bool m_applying = false; // moves and resizes made by the grid itself are not the user's
};
