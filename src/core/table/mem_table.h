#pragma once

#include "table/dataset.h"
#include "table/table_image.h"

#include <QHash>
#include <QList>
#include <QVariantList>

class QIODevice;

#include <deque>
#include <functional>

class RowBuffer;

struct LocateOptions
{
    bool caseInsensitive = false;
    bool partialKey = false; ///< text values: the column starts with the value
};

/** Receives the changes of a TMemTable; the grid's model maps them onto Qt's row signals. */
class TMemTableListener
{
public:
    virtual ~TMemTableListener() = default;
    virtual void rowsAboutToBeInserted(int first, int last) = 0;
    virtual void rowsInserted() = 0;
    virtual void rowsAboutToBeRemoved(int first, int last) = 0;
    virtual void rowsRemoved() = 0;
    virtual void rowChanged(int row) = 0;
    /** Everything may have changed (open, close, sort, filter, display updates switched back on). */
    virtual void aboutToReset() = 0;
    virtual void reset() = 0;
};

/**
 * The in-memory table: typed columns, null values, a current record with
 * append/edit/post/cancel/delete, locate, computed columns, built-in rows,
 * kept-ordered and filtered views.
 *
 * Each record is one compact block (null bits, fixed-size numbers, text as
 * Windows-1252 bytes), so a table of a million stock records costs one
 * allocation per record and no object per cell.
 *
 * Rows are addressed by position in the current view (0-based); RecNo() is the
 * position of the current record counted from 1. While a filter is on, the
 * view holds only the accepted records.
 */
class TMemTable : public Dataset
{
public:
    enum class State
    {
        Inactive,
        Browse,
        Edit,
        Insert
    };

    TMemTable();
    ~TMemTable() override;

    // Structure (only while the table is closed).
    Field& AddField(const QString& name, FieldType type, int size = 0);
    /** A column whose value the OnCalcFields handler computes whenever a record is read. */
    Field& AddCalculatedField(const QString& name, FieldType type, int size = 0);
    /** The running record id "RecId": assigned on insert, never stored in files and never copied. */
    Field& AddRecIdField(const QString& name = QStringLiteral("RecId"));
    void RemoveField(const QString& name);
    void SetFieldSize(const QString& name, int size);
    /** Takes over the columns of another dataset (stored columns only). */
    void CopyStructure(const Dataset& source);
    void ClearFields();

    // Life cycle. Close empties the table; Open puts the built-in rows back.
    void Open();
    void Close();
    bool Active() const override { return m_state != State::Inactive; }
    /** Close and reopen: removes every row, then restores the built-in rows. */
    void EmptyTable();
    /** Rows (values in the order of the stored columns) that the table holds again after every Open. */
    void SetBuiltInRows(const QList<QVariantList>& rows);

    // Cursor.
    void First() override;
    void Next() override;
    void Last();
    bool Eof() const override { return m_eof; }
    bool Bof() const { return m_bof; }
    int RecordCount() const override;
    int RecNo() const;
    /** Moves to the record at that 1-based position; false when there is none. */
    bool SetRecNo(int recNo);
    State CurrentState() const { return m_state; }

    // Editing.
    void Append();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    /** Appends one record with the values of the stored columns in order (missing values stay null). */
    void AppendRecord(const QVariantList& values);
    /**
     * Deletes the records at these view positions (0-based; duplicates and
     * positions outside the view are ignored) in one pass over the records,
     * and returns how many were deleted. The before-delete event does not run:
     * a bulk deletion is confirmed once by its caller. Listeners hear one
     * removal per run of adjacent rows when there are few runs, else one
     * reset. The first record becomes current.
     */
    int DeleteRecords(const QList<int>& viewPositions);
    /**
     * Exchanges the records of two open tables whose stored columns agree in
     * name, kind and width (AppError otherwise, nothing changed). Each table
     * keeps its own columns, events and listeners; the listeners of both get
     * a reset, and both tables stand on their first record.
     */
    void SwapRows(TMemTable& other);

    bool Locate(const QString& fieldName, const QVariant& value, LocateOptions options = {});

    // Cells of any row of the view, read without moving the cursor (the grid
    // reads the rows it paints this way). Stored values only: the record being
    // edited shows its values as they were before the edit until it is posted.
    // Computed columns are computed for that row. Row and column must exist.
    /** The cell as Field::DisplayText gives it: display format applied, empty when null. */
    QString CellText(int row, int column) const;
    /** The cell as Field::Value gives it: typed, invalid when null. */
    QVariant CellValue(int row, int column) const;

    /** Keeps the records ordered by this column (ascending, stable); empty for insertion order. */
    void SetSortField(const QString& name);
    const QString& SortField() const { return m_sortFieldName; }

    /** The filter sees the candidate record through the fields; return whether it is shown. */
    void SetFilter(std::function<bool(const TMemTable&)> filter);
    void SetFiltered(bool filtered);

    // Events. A handler that throws (EAbort to stay silent) cancels the action.
    void SetOnCalcFields(std::function<void(TMemTable&)> handler);
    void SetBeforePost(std::function<void(TMemTable&)> handler) { m_beforePost = std::move(handler); }
    void SetBeforeDelete(std::function<void(TMemTable&)> handler) { m_beforeDelete = std::move(handler); }
    const std::function<void(TMemTable&)>& BeforeDelete() const { return m_beforeDelete; }

    // Display updates: while disabled, listeners hear nothing and get one reset at the end.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }
    void AddListener(TMemTableListener* listener);
    void RemoveListener(TMemTableListener* listener);

    // The binary layout of saved export lists (version 1.91). Saving writes the
    // stored columns of every record in record order and replaces an existing
    // file atomically. Loading empties the table and matches the file's columns
    // by name (others are read past, missing ones stay empty, long text is cut).
    // A damaged file throws AppError; the records read before it stay.
    void SaveToBinaryFile(const QString& fileName, const std::function<void()>& eachRow = {});
    void SaveToBinaryStream(QIODevice& device, const std::function<void()>& eachRow = {});
    void LoadFromBinaryFile(const QString& fileName);
    /** eachRow, when given, runs after every record read (to keep a window responsive). */
    void LoadFromBinaryStream(QIODevice& device, const std::function<void()>& eachRow = {});
    /**
     * Copies every stored record, in record order, into image, which can
     * then write them in this layout on another thread while the table goes
     * on changing. A record being edited is taken as stored (the pending
     * edit is left alone).
     */
    void TakeImage(TableImage& image) const;
    /** The record bytes TakeImage copies (TableImage::Fits, TableImage::Reserve). */
    size_t ImageBytes() const;

    /** Stored columns: neither calculated nor internal. */
    QList<Field*> StoredFields() const;

    /**
     * Grows with every change of the records: a record added, deleted or
     * loaded, the records emptied or exchanged, an edit posted that changed a
     * stored value. An edit posted unchanged, moving, sorting and filtering
     * leave it. Two readings that differ tell that the content changed in
     * between (the window asks to save a changed export list this way).
     */
    quint64 ChangeCount() const { return m_changeCount; }

private:
    friend class TMemTableField; // reads and writes cells through the cursor
    struct Column
    {
        FieldType type;
        int size;
        int kind;     // memtable::ColumnKind
        int slot = 0; // offset of the fixed slot in a record block
    };
    using RowPtr = std::unique_ptr<char[]>;

    Field& addColumn(const QString& name, FieldType type, int size, int kind);
    void checkClosed() const;
    void checkActive() const;
    void layoutColumns();
    /** The file's identification and column descriptors, and where each stored column sits in a record. */
    void binaryLayout(QByteArray& header, std::vector<TableImage::Column>& columns) const;

    // Access for the fields.
    const char* currentRow() const;
    bool cellIsNull(int column) const;
    qint64 cellInteger(int column) const;
    double cellFloat(int column) const;
    QByteArrayView cellBytes(int column) const;
    RowBuffer& writableBuffer(int column);
    void cellChanged(int column);
    void ensureCalculated() const;

    void checkBrowseMode();
    template <typename F> auto readRow(int row, F f) const;
    void setCurrent(int viewPos);
    int viewSize() const;
    size_t rowIndex(int viewPos) const;
    void rebuildView() const;
    bool accepts(const char* row) const;
    size_t sortedInsertPos(const char* row) const;
    int compareSortKey(const char* a, const char* b) const;
    RowPtr packBuffer(int recId) const;
    void insertRow(RowPtr row, bool isAppend);
    QByteArray locateKey(int column, bool folded) const;
    void dropLocateIndex()
    {
        m_locateIndex.clear();
        m_locateIndexColumn = -1;
    }

    template <typename F> void notify(F f)
    {
        if (m_disableCount == 0) {
            for (TMemTableListener* l : m_listeners) {
                f(l);
            }
        }
    }

    std::vector<Column> m_columns; // parallel to the fields
    std::vector<int> m_nullBit;    // per column; -1 for columns not stored
    int m_nullBytes = 0;
    int m_fixedSize = 0;
    int m_varColumns = 0;

    std::deque<RowPtr> m_rows;
    QList<QVariantList> m_builtInRows;
    int m_nextRecId = 1;

    State m_state = State::Inactive;
    int m_current = -1; // view position of the current record, -1 when empty
    bool m_eof = true;
    bool m_bof = true;
    std::unique_ptr<RowBuffer> m_buffer; // edit/insert buffer
    mutable std::unique_ptr<RowBuffer> m_calc;
    mutable bool m_calcValid = false;
    mutable bool m_inCalc = false;
    const char* m_filterRow = nullptr; // the candidate while the filter runs

    QString m_sortFieldName;
    int m_sortColumn = -1;
    std::function<bool(const TMemTable&)> m_filter;
    bool m_filtered = false;
    mutable std::vector<size_t> m_view; // row indexes accepted by the filter
    mutable bool m_viewValid = false;

    std::function<void(TMemTable&)> m_onCalcFields;
    std::function<void(TMemTable&)> m_beforePost;
    std::function<void(TMemTable&)> m_beforeDelete;

    int m_disableCount = 0;
    QList<TMemTableListener*> m_listeners;
    quint64 m_changeCount = 0;

    int m_locateIndexColumn = -1;
    bool m_locateIndexFolded = false;
    QHash<QByteArray, size_t> m_locateIndex; // value key → first row index
};
