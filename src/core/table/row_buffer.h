#pragma once

#include "app/unaligned.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstring>
#include <vector>

// Internals of TMemTable shared by the table and its fields.

namespace memtable {

enum ColumnKind
{
    Stored = 0,
    Calculated = 1,
    Internal = 2
};

// A record block: [u32 size][i32 recId][null bits][fixed slots][text bytes].
// Integers take 2 or 4 bytes, doubles and time stamps 8, text an offset and a
// length (u32 each) into the text bytes.
constexpr int kHeaderSize = 8;

template <typename T> T load(const char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <typename T> void store(char* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}

} // namespace memtable

/**
 * The unpacked values of one record: the edit buffer while a record is edited
 * or inserted, and the computed values of the current record. Reused from
 * record to record, so its text buffers keep their capacity.
 */
class RowBuffer
{
public:
    void reset(size_t columns)
    {
        m_cells.resize(columns);
        for (Cell& cell : m_cells) {
            cell.null = true;
        }
    }

    bool isNull(int c) const { return m_cells[static_cast<size_t>(c)].null; }
    qint64 integer(int c) const { return m_cells[static_cast<size_t>(c)].i; }
    double floating(int c) const { return m_cells[static_cast<size_t>(c)].f; }
    QByteArrayView bytes(int c) const { return m_cells[static_cast<size_t>(c)].bytes; }

    void setNull(int c) { m_cells[static_cast<size_t>(c)].null = true; }
    void setInteger(int c, qint64 v)
    {
        Cell& cell = m_cells[static_cast<size_t>(c)];
        cell.null = false;
        cell.i = v;
    }
    void setFloat(int c, double v)
    {
        Cell& cell = m_cells[static_cast<size_t>(c)];
        cell.null = false;
        cell.f = v;
    }
    void setBytes(int c, QByteArrayView v)
    {
        Cell& cell = m_cells[static_cast<size_t>(c)];
        cell.null = false;
        cell.bytes.resize(v.size());
        if (!v.isEmpty()) {
            std::memcpy(cell.bytes.data(), v.data(), static_cast<size_t>(v.size()));
        }
    }

private:
    struct Cell
    {
        bool null = true;
        qint64 i = 0;
        double f = 0;
        QByteArray bytes;
    };
    std::vector<Cell> m_cells;
};
