#pragma once

#include "table/dataset.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct ReadAheadBlock;

/**
 * A forward-only dataset read ahead on a worker thread: the worker walks the
 * source (fetching its rows and computing its calculated columns) and copies
 * them into blocks of rows, while the reader works through the blocks
 * already made. Blocks are used again once read, so after the first few no
 * memory is allocated per row. A whole-stock export thus fetches on one core and
 * writes on another; at most a few blocks wait, so memory stays small.
 *
 * The source belongs to the worker from construction to destruction: nobody
 * else may touch it meanwhile (other statements of the same connection may
 * run). Columns are the source's, read-only. First() at the first record does
 * nothing; later it stops the worker, calls the source's First() (a query runs
 * again) and reads ahead anew. An error of the source reaches the reader at
 * the record where it happened.
 *
 * With a calculation handler, the calculated columns are not taken from the
 * source but computed by the handler on the reading thread whenever a record
 * becomes current, which leaves the worker only the fetch.
 */
class TReadAheadDataset : public Dataset
{
public:
    /** Starts reading at the source's current record and waits for the first block. */
    explicit TReadAheadDataset(Dataset& source,
                               std::function<void(Dataset&)> calcFields = {},
                               int blockRows = 256,
                               int maxBlocks = 8);
    ~TReadAheadDataset() override;

    bool Active() const override { return true; }
    void First() override;
    void Next() override;
    bool Eof() const override { return m_eof; }
    int RecordCount() const override { return -1; }

    /** The block holding the current record, and the record's place in it. */
    const ReadAheadBlock& current() const { return *m_current; }
    int currentRow() const { return m_row; }
    /** Changes whenever another record becomes current (never 0). */
    quint64 rowSerial() const { return m_rowSerial; }

    /**
     * Called about every 20 ms while the reader waits for the worker (the
     * source reopened by First, a slow fetch), so a window stays alive. It may
     * throw; the wait then ends with that exception.
     */
    void SetWaitHook(std::function<void()> hook) { m_waitHook = std::move(hook); }

private:
    /** Starts the worker; with rewind it first moves the source to its first record (on the worker). */
    void start(bool rewind = false);
    void stop();
    void work(bool rewind);
    void takeBlock();
    void calculate();
    std::unique_ptr<ReadAheadBlock> freeBlock();
    void release(std::unique_ptr<ReadAheadBlock> block);

    Dataset& m_source;
    const std::function<void(Dataset&)> m_calcFields;
    const int m_blockRows;
    const int m_maxBlocks;
    std::function<void()> m_waitHook;

    std::thread m_worker;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::unique_ptr<ReadAheadBlock>> m_ready; // guarded by m_mutex
    std::vector<std::unique_ptr<ReadAheadBlock>> m_free; // guarded by m_mutex
    bool m_done = false;                                 // guarded by m_mutex
    std::exception_ptr m_failure;                        // guarded by m_mutex
    std::atomic<bool> m_stop{false};

    std::unique_ptr<ReadAheadBlock> m_current;
    int m_row = 0;
    bool m_eof = true;
    bool m_atFirst = true;
    quint64 m_rowSerial = 1;
};
