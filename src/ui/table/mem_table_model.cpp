/*
 * Shows a TMemTable through Qt's item model by registering as its listener in SetTable and turning
 * each change notice into Qt's begin/end row or reset signals. The row count and the per-column
 * presentation (caption, editable flag, picture) are cached and refreshed only when a notice ends,
 * so views see the counts they were told. Nested reset notices are counted, and only the outermost
 * pair begins and ends the model reset. Edits go through the table's Edit/Post cycle at that
 * record.
 */
#include "table/mem_table_model.h"

#include <exception>

TMemTableModel::TMemTableModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

TMemTableModel::~TMemTableModel()
{
    // Detaches so the table does not notify a destroyed listener.
    if (m_table != nullptr) {
        m_table->RemoveListener(this);
    }
}

void TMemTableModel::SetTable(TMemTable* table)
{
    // Swapping tables inside a reset makes views drop every row and column of the old one.
    beginResetModel();
    if (m_table != nullptr) {
        m_table->RemoveListener(this);
    }
    m_table = table;
    if (m_table != nullptr) {
        m_table->AddListener(this);
    }
    // Cleared first so the new table's columns start with default presentation even when its field
    // count matches the old one.
    m_columns.clear();
    takeColumns();
    takeRowCount();
    endResetModel();
}

void TMemTableModel::takeColumns()
{
    const int count = m_table != nullptr ? m_table->FieldCount() : 0;
    // Same count keeps the settings: 5 fields before and after a reopen keep captions and
    // pictures, while 5 to 6 resets all of them.
    if (static_cast<int>(m_columns.size()) != count) {
        // A changed structure drops the presentation set for the old one.
        m_columns.assign(static_cast<size_t>(count), ColumnInfo{});
    }
}

void TMemTableModel::takeRowCount()
{
    m_rowCount = m_table != nullptr ? m_table->RecordCount() : 0;
}

void TMemTableModel::SetColumnCaption(int column, const QString& caption)
{
    if (column < 0 || column >= columnCount()) {
        return;
    }
    ColumnInfo& info = m_columns[static_cast<size_t>(column)];
    info.caption = caption;
    info.captionSet = true;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void TMemTableModel::SetColumnEditable(int column, bool editable)
{
    if (column >= 0 && column < columnCount()) {
        m_columns[static_cast<size_t>(column)].editable = editable;
    }
}

bool TMemTableModel::ColumnEditable(int column) const
{
    return column >= 0 && column < columnCount() && m_columns[static_cast<size_t>(column)].editable;
}

void TMemTableModel::SetColumnPicture(int column, const QIcon& picture)
{
    if (column < 0 || column >= columnCount()) {
        return;
    }
    m_columns[static_cast<size_t>(column)].picture = picture;
    // With no rows, index(rowCount() - 1, column) would be invalid, so nothing is emitted.
    if (rowCount() > 0) {
        emit dataChanged(index(0, column), index(rowCount() - 1, column));
    }
}

int TMemTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int TMemTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant TMemTableModel::data(const QModelIndex& index, int role) const
{
    // While the table's display updates are off the view still knows the old
    // rows, some of which may be gone: those read as empty until the reset.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || index.row() >= m_table->RecordCount()) {
        return {};
    }
    const ColumnInfo& info = m_columns[static_cast<size_t>(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        if (!info.picture.isNull()) {
            return {};
        }
        return m_table->CellText(index.row(), index.column());
    case Qt::EditRole:
        return m_table->CellValue(index.row(), index.column());
    case Qt::TextAlignmentRole: {
        // Numbers line up on the right, as figures in a column should.
        const FieldType type = m_table->Fields(index.column()).DataType();
        if (info.picture.isNull() && (type == FieldType::Float || isIntegerType(type))) {
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        }
        return {};
    }
    case Qt::DecorationRole:
        // Only the value -1 shows the picture: a cell holding 0 or 1 shows neither text nor icon.
        if (!info.picture.isNull() && m_table->CellValue(index.row(), index.column()).toInt() == -1) {
            return info.picture;
        }
        return {};
    default:
        return {};
    }
}

QVariant TMemTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        // The row indicator: no numbers, the selection marks the rows.
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    }
    if (role != Qt::DisplayRole || section < 0 || section >= columnCount()) {
        return {};
    }
    const ColumnInfo& info = m_columns[static_cast<size_t>(section)];
    // captionSet lets an explicitly set empty caption blank the header instead of falling back to
    // the field label.
    return info.captionSet ? info.caption : m_table->Fields(section).DisplayLabel();
}

Qt::ItemFlags TMemTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && ColumnEditable(index.column())) {
        f |= Qt::ItemIsEditable;
    }
    return f;
}

bool TMemTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid) || !ColumnEditable(index.column())
        || m_table->ControlsDisabled()) {
        return false;
    }
    // Editing needs the table's cursor on that record; the table announces the change.
    try {
        // Records are numbered from 1, so model row 0 is record 1.
        if (!m_table->SetRecNo(index.row() + 1)) {
            return false;
        }
        m_table->Edit();
        m_table->Fields(index.column()).SetValue(value);
        m_table->Post();
    } catch (const std::exception&) { // refused by the table (AppError) or its handlers (EAbort)
        // Cancel only while still editing, so a failed Post does not leave the table in Edit
        // state.
        if (m_table->CurrentState() == TMemTable::State::Edit) {
            m_table->Cancel();
        }
        return false;
    }
    return true;
}

void TMemTableModel::rowsAboutToBeInserted(int first, int last)
{
    beginInsertRows({}, first, last);
}

void TMemTableModel::rowsInserted()
{
    // The cached count is updated before endInsertRows, because views ask rowCount while handling
    // the end signal.
    takeRowCount();
    endInsertRows();
}

void TMemTableModel::rowsAboutToBeRemoved(int first, int last)
{
    beginRemoveRows({}, first, last);
}

void TMemTableModel::rowsRemoved()
{
    takeRowCount();
    endRemoveRows();
}

void TMemTableModel::rowChanged(int row)
{
    // Rows beyond the cached count are ignored: the view has not been told about them yet.
    if (row >= 0 && row < rowCount() && columnCount() > 0) {
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    }
}

void TMemTableModel::aboutToReset()
{
    // Two nested aboutToReset calls followed by two reset calls give one beginResetModel and one
    // endResetModel; the columns and row count are re-read only at the last reset.
    if (m_resetDepth++ == 0) {
        beginResetModel();
    }
}

void TMemTableModel::reset()
{
    // A reset without a preceding aboutToReset finds depth 0 and is ignored.
    if (m_resetDepth > 0 && --m_resetDepth == 0) {
        takeColumns();
        takeRowCount();
        endResetModel();
    }
}
