#pragma once

#include "table/field_type.h"

#include <QByteArray>

#include <cstddef>
#include <memory>
#include <vector>

class QIODevice;

/**
 * The stored records of a table taken in one pass (TMemTable::TakeImage),
 * to be written in the export-list file layout elsewhere — on another
 * thread — while the table goes on changing. The image keeps its memory
 * from one taking to the next: a long list is copied into pages the process
 * already uses instead of fresh ones, which is most of what taking it costs.
 */
class TableImage
{
public:
    TableImage();
    ~TableImage();
    TableImage(const TableImage&) = delete;
    TableImage& operator=(const TableImage&) = delete;

    int RecordCount() const { return m_count; }
    /** Writes the records as TMemTable::SaveToBinaryStream wrote the table when the image was taken. */
    void SaveToBinaryStream(QIODevice& device) const;
    /** Gives the memory back; the image is empty afterwards. */
    void Release();
    /** Whether a table of that many record bytes (TMemTable::ImageBytes) is taken without fresh memory. */
    bool Fits(size_t bytes) const { return bytes <= m_capacity; }
    /**
     * Makes room for that many record bytes and a quarter more, and touches
     * every page of it, so the next taking copies into memory the system has
     * already handed over. May run on another thread while the image is not
     * otherwise in use.
     */
    void Reserve(size_t bytes);

    /** Where a stored column's value sits in a record block. */
    struct Column
    {
        FieldType type;
        int slot;
        int nullBit;
    };

private:
    friend class TMemTable;

    QByteArray m_header;            // identification, version and column descriptors
    std::vector<Column> m_columns;  // the stored columns in file order
    std::unique_ptr<char[]> m_rows; // the record blocks one after another
    size_t m_size = 0;
    size_t m_capacity = 0;
    int m_count = 0;
};
