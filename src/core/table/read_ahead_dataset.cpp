#include "table/read_ahead_dataset.h"

#include "app/app_error.h"
#include "table/mem_table.h"
#include "table/value_field.h"

#include <utility>
#include <vector>

#ifdef __linux__
#include <pthread.h>
#endif

namespace {

// A column of the reader: the same column of the current block.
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

    bool IsNull() const override { return cell().IsNull(); }
    QString AsString() const override
    {
        // Writers read a text several times per record; it is decoded once.
        if (m_textRow != m_owner.rowSerial()) {
            m_text = cell().AsString();
            m_textRow = m_owner.rowSerial();
        }
        return m_text;
    }
    int AsInteger() const override { return cell().AsInteger(); }
    double AsFloat() const override { return cell().AsFloat(); }
    TimeStamp AsTimeStamp() const override { return cell().AsTimeStamp(); }
    QByteArrayView AsBytes() const override { return cell().AsBytes(); }

private:
    const Field& cell() const { return m_owner.current().Fields(Index()); }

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
    m_current = makeBlock();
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

const Dataset& TReadAheadDataset::current() const
{
    return *m_current;
}

std::unique_ptr<TMemTable> TReadAheadDataset::makeBlock() const
{
    auto block = std::make_unique<TMemTable>();
    for (int i = 0; i < m_source.FieldCount(); ++i) {
        const Field& f = m_source.Fields(i);
        block->AddField(f.FieldName(), f.DataType(), f.Size());
    }
    block->Open();
    return block;
}

void TReadAheadDataset::start()
{
    m_stop = false;
    m_done = false;
    m_failure = nullptr;
    m_worker = std::thread([this] { work(); });
}

void TReadAheadDataset::stop()
{
    m_stop = true;
    m_changed.notify_all();
    if (m_worker.joinable()) {
        m_worker.join();
    }
    m_ready.clear();
}

void TReadAheadDataset::work()
{
#ifdef __linux__
    // Named for profilers and debuggers.
    pthread_setname_np(pthread_self(), "read-ahead");
#endif
    std::unique_ptr<TMemTable> block;
    try {
        while (!m_stop) {
            block = makeBlock();
            std::vector<std::pair<const Field*, Field*>> pairs;
            for (int i = 0; i < m_source.FieldCount(); ++i) {
                if (!(m_calcFields && m_source.Fields(i).Calculated())) {
                    pairs.emplace_back(&m_source.Fields(i), &block->Fields(i));
                }
            }
            for (int rows = 0; rows < m_blockRows && !m_source.Eof() && !m_stop; ++rows) {
                block->Append();
                for (const auto& [from, to] : pairs) {
                    CopyFieldValue(*from, *to);
                }
                block->Post();
                m_source.Next();
            }
            if (block->RecordCount() == 0) {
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
        if (block) {
            if (block->CurrentState() == TMemTable::State::Insert) {
                block->Cancel();
            }
            if (block->RecordCount() > 0) {
                m_ready.push_back(std::move(block));
            }
        }
        m_failure = std::current_exception();
    }
    {
        const std::lock_guard lock(m_mutex);
        m_done = true;
    }
    m_changed.notify_all();
}

void TReadAheadDataset::takeBlock()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_ready.empty() || m_done; });
    if (!m_ready.empty()) {
        m_current = std::move(m_ready.front());
        m_ready.pop_front();
        lock.unlock();
        m_changed.notify_all();
        m_current->First();
        m_eof = m_current->Eof();
        ++m_rowSerial;
        calculate();
        return;
    }
    // The worker has ended: past the last record, or at the record that failed.
    m_current = makeBlock();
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
    m_current->Next();
    if (m_current->Eof()) {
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
    m_source.First();
    m_current = makeBlock();
    m_atFirst = true;
    start();
    takeBlock();
}
