#pragma once

#include "table/mem_table.h"

#include <QAbstractTableModel>
#include <QIcon>

#include <vector>

/**
 * The one item model over a TMemTable: model column = table column, model
 * row = row of the table's view. Cells are read where they lie, without
 * moving the table's cursor and without copying the table; the table's
 * change notices become Qt's row signals.
 *
 * DisplayRole is the cell's display text (display format applied), EditRole
 * the typed value. A picture column shows its picture where the value is -1
 * and no text. Columns are read-only unless made editable; an edit goes
 * through the table (Edit, set, Post), so the table's own rules apply.
 */
class TMemTableModel : public QAbstractTableModel, private TMemTableListener
{
    Q_OBJECT

public:
    explicit TMemTableModel(QObject* parent = nullptr);
    ~TMemTableModel() override;

    /** The table shown; nullptr for none. The model listens to it until another is set. */
    void SetTable(TMemTable* table);
    TMemTable* Table() const { return m_table; }

    /** Header caption of a column (default: the field's display label). */
    void SetColumnCaption(int column, const QString& caption);
    void SetColumnEditable(int column, bool editable);
    bool ColumnEditable(int column) const;
    /** Shows the picture instead of the value -1 and nothing for other values. */
    void SetColumnPicture(int column, const QIcon& picture);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    struct ColumnInfo
    {
        QString caption;
        bool captionSet = false;
        bool editable = false;
        QIcon picture;
    };

    void rowsAboutToBeInserted(int first, int last) override;
    void rowsInserted() override;
    void rowsAboutToBeRemoved(int first, int last) override;
    void rowsRemoved() override;
    void rowChanged(int row) override;
    void aboutToReset() override;
    void reset() override;

    void takeColumns();
    void takeRowCount();

    TMemTable* m_table = nullptr;
    // Column count and presentation as of the last reset: the table changes its
    // columns only while closed, and announces the reopening.
    std::vector<ColumnInfo> m_columns;
    int m_rowCount = 0; // as of the last notice: Qt's views need the count they were told
    int m_resetDepth = 0;
};
