#include "table/read_ahead_dataset.h"

#include "app/app_error.h"
#include "table/value_field.h"

#include <chrono>
#include <utility>

#ifdef __linux__
#include <pthread.h>
#endif

// Rows of the source's columns, values as the columns deliver them: text and
// bytes as Windows-1252 bytes, integers, doubles, time stamps. The texts of
// all rows lie back to back in one buffer, so a row's values fill a few cache
// lines that pass from the worker's core to the reader's together; the buffer
// keeps its capacity when the block is filled again.
struct ReadAheadBlock
{
    struct Cell
    {
        qint64 integer = 0; // for a text: where it begins in bytes
        double floating = 0;
        qsizetype size = 0; // of a text
        bool null = true;
    };

    ReadAheadBlock(int rowCapacity, int columns)
        : columns(columns)
        , cells(static_cast<std::size_t>(rowCapacity) * static_cast<std::size_t>(columns))
    {
    }

    const Cell& cell(int row, int column) const
    {
        return cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns)
                     + static_cast<std::size_t>(column)];
    }
    Cell& cell(int row, int column)
    {
        return cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(columns)
                     + static_cast<std::size_t>(column)];
    }

    QByteArrayView text(const Cell& c) const { return QByteArrayView(bytes.data() + c.integer, c.size); }

    int columns;
    int rows = 0;
    std::vector<Cell> cells;
    std::vector<char> bytes;
};

namespace {

constexpr std::size_t kBlockTextLimit = 4 << 20;

// Copies the source column's current value into the cell (a text to the end of text).
void storeValue(const Field& from, ReadAheadBlock::Cell& cell, std::vector<char>& text)
{
    if (from.IsNull()) {
        cell.null = true;
        return;
    }
    cell.null = false;
    const FieldType type = from.DataType();
    if (isTextType(type) || type == FieldType::Blob) {
        const QByteArrayView bytes = from.AsBytes();
        cell.integer = static_cast<qint64>(text.size());
        cell.size = bytes.size();
        text.insert(text.end(), bytes.data(), bytes.data() + bytes.size());
    } else if (isIntegerType(type)) {
        cell.integer = from.AsInteger();
    } else if (type == FieldType::Float) {
        cell.floating = from.AsFloat();
    } else if (isDateType(type)) {
        TimeStamp stamp = from.AsTimeStamp();
        if (type == FieldType::Date) {
            stamp -= stamp % 86'400'000;
        }
        cell.integer = stamp;
    }
}

// A column of the reader: the value of the current record in the current block,
// converted between kinds as the in-memory table's columns do.
class ReadAheadField : public Field
{
public:
    ReadAheadField(const TReadAheadDataset& owner, const Field& source)
        : Field(source.FieldName(), source.DataType(), source.Size(), source.Index())
        , m_owner(owner)
    {
        setCalculated(source.Calculated());
        SetDisplayLabel(source.DisplayLabel());
        SetDisplayFormat(source.DisplayFormat());
        SetTag(source.Tag());
    }

    bool IsNull() const override { return cell().null; }

    QString AsString() const override
    {
        // Writers read a text several times per record; it is decoded once.
        if (m_textRow != m_owner.rowSerial()) {
            m_text = Field::AsString();
            m_textRow = m_owner.rowSerial();
        }
        return m_text;
    }

    int AsInteger() const override
    {
        const ReadAheadBlock::Cell& c = cell();
        return c.null ? 0 : storedAsInteger(c.integer, c.floating);
    }

    double AsFloat() const override
    {
        const ReadAheadBlock::Cell& c = cell();
        return c.null ? 0 : storedAsFloat(c.integer, c.floating);
    }

    TimeStamp AsTimeStamp() const override
    {
        const ReadAheadBlock::Cell& c = cell();
        return c.null ? 0 : storedAsTimeStamp(c.integer);
    }

    QByteArrayView AsBytes() const override
    {
        const ReadAheadBlock::Cell& c = cell();
        if (c.null || !(isTextType(DataType()) || DataType() == FieldType::Blob)) {
            return {};
        }
        return m_owner.current().text(c);
    }

private:
    // Past the last record every column reads as null.
    const ReadAheadBlock::Cell& cell() const
    {
        static const ReadAheadBlock::Cell none;
        const ReadAheadBlock& block = m_owner.current();
        const int row = m_owner.currentRow();
        return row < block.rows ? block.cell(row, Index()) : none;
    }

    const TReadAheadDataset& m_owner;
    mutable QString m_text;
    mutable quint64 m_textRow = 0;
};

} // namespace

TReadAheadDataset::TReadAheadDataset(Dataset& source,
                                     std::function<void(Dataset&)> calcFields,
                                     int blockRows,
                                     int maxBlocks)
    : m_source(source)
    , m_calcFields(std::move(calcFields))
    , m_blockRows(std::max(blockRows, 1))
    , m_maxBlocks(std::max(maxBlocks, 1))
{
    for (int i = 0; i < source.FieldCount(); ++i) {
        const Field& f = source.Fields(i);
        if (m_calcFields && f.Calculated()) {
            addField(std::make_unique<TValueField>(f.FieldName(), f.DataType(), f.Size(), i, true));
        } else {
            addField(std::make_unique<ReadAheadField>(*this, f));
        }
    }
    m_current = freeBlock();
    start();
    try {
        takeBlock();
    } catch (...) {
        stop();
        throw;
    }
}

TReadAheadDataset::~TReadAheadDataset()
{
    stop();
}

std::unique_ptr<ReadAheadBlock> TReadAheadDataset::freeBlock()
{
    {
        const std::lock_guard lock(m_mutex);
        if (!m_free.empty()) {
            std::unique_ptr<ReadAheadBlock> block = std::move(m_free.back());
            m_free.pop_back();
            block->rows = 0;
            block->bytes.clear();
            return block;
        }
    }
    return std::make_unique<ReadAheadBlock>(m_blockRows, m_source.FieldCount());
}

void TReadAheadDataset::release(std::unique_ptr<ReadAheadBlock> block)
{
    if (block) {
        const std::lock_guard lock(m_mutex);
        m_free.push_back(std::move(block));
    }
}

void TReadAheadDataset::start(bool rewind)
{
    m_stop = false;
    m_done = false;
    m_failure = nullptr;
    m_worker = std::thread([this, rewind] { work(rewind); });
}

void TReadAheadDataset::stop()
{
    m_stop = true;
    m_changed.notify_all();
    if (m_worker.joinable()) {
        m_worker.join();
    }
    while (!m_ready.empty()) {
        m_free.push_back(std::move(m_ready.front()));
        m_ready.pop_front();
    }
}

void TReadAheadDataset::work(bool rewind)
{
#ifdef __linux__
    // Named for profilers and debuggers.
    pthread_setname_np(pthread_self(), "read-ahead");
#endif
    // The columns to copy; calculated ones are computed by the reader when it has a handler.
    std::vector<int> columns;
    for (int i = 0; i < m_source.FieldCount(); ++i) {
        if (!(m_calcFields && m_source.Fields(i).Calculated())) {
            columns.push_back(i);
        }
    }
    std::unique_ptr<ReadAheadBlock> block;
    try {
        // Reopening a query runs it again in the database: that wait is the worker's, not the reader's.
        if (rewind) {
            m_source.First();
        }
        while (!m_stop) {
            block = freeBlock();
            // Large memos end a block early, so the blocks waiting stay small.
            while (block->rows < m_blockRows && block->bytes.size() < kBlockTextLimit && !m_source.Eof() && !m_stop) {
                for (const int c : columns) {
                    storeValue(m_source.Fields(c), block->cell(block->rows, c), block->bytes);
                }
                ++block->rows;
                m_source.Next();
            }
            if (block->rows == 0) {
                break;
            }
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return int(m_ready.size()) < m_maxBlocks || m_stop; });
            if (m_stop) {
                break;
            }
            m_ready.push_back(std::move(block));
            lock.unlock();
            m_changed.notify_all();
        }
    } catch (...) {
        // The rows copied before the failure still reach the reader, then the error.
        const std::lock_guard lock(m_mutex);
        if (block && block->rows > 0) {
            m_ready.push_back(std::move(block));
        }
        m_failure = std::current_exception();
    }
    {
        const std::lock_guard lock(m_mutex);
        if (block) {
            m_free.push_back(std::move(block));
        }
        m_done = true;
    }
    m_changed.notify_all();
}

void TReadAheadDataset::takeBlock()
{
    std::unique_lock lock(m_mutex);
    const auto arrived = [this] { return !m_ready.empty() || m_done; };
    if (m_waitHook) {
        using namespace std::chrono_literals;
        while (!m_changed.wait_for(lock, 20ms, arrived)) {
            lock.unlock();
            m_waitHook();
            lock.lock();
        }
    } else {
        m_changed.wait(lock, arrived);
    }
    if (!m_ready.empty()) {
        std::unique_ptr<ReadAheadBlock> next = std::move(m_ready.front());
        m_ready.pop_front();
        if (m_current) {
            m_free.push_back(std::move(m_current));
        }
        m_current = std::move(next);
        lock.unlock();
        m_changed.notify_all();
        m_row = 0;
        m_eof = m_current->rows == 0;
        ++m_rowSerial;
        calculate();
        return;
    }
    // The worker has ended: past the last record, or at the record that failed.
    m_eof = true;
    ++m_rowSerial;
    if (m_failure) {
        std::exception_ptr failure = std::exchange(m_failure, nullptr);
        std::rethrow_exception(failure);
    }
}

void TReadAheadDataset::Next()
{
    if (m_eof) {
        return;
    }
    m_atFirst = false;
    if (++m_row >= m_current->rows) {
        takeBlock();
    } else {
        ++m_rowSerial;
        calculate();
    }
}

void TReadAheadDataset::calculate()
{
    if (m_calcFields && !m_eof) {
        m_calcFields(*this);
    }
}

void TReadAheadDataset::First()
{
    if (m_atFirst) {
        return;
    }
    stop();
    m_atFirst = true;
    start(true);
    takeBlock();
}
