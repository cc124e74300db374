/*
 * TMemTableField is the Field the table creates for each column; it holds no value itself. Reads
 * go to the table's cell accessors for its Index(), and writes go into the buffer from
 * writableBuffer and are then reported through cellChanged. The setters convert between types:
 * text columns take Win-1252 bytes, numbers are range-checked against the column width, Date
 * values drop the time of day, and blank text clears a numeric or date value. makeMemTableField is
 * the only way this class is created from outside the file.
 */
#include "table/mem_table_field.h"

#include "app/app_error.h"
#include "app/messages.h"
#include "app/win1252.h"
#include "table/display_format.h"
#include "table/mem_table.h"
#include "table/row_buffer.h"

#include <climits>
#include <cmath>

// The field of a TMemTable column: reads and writes through the table's cursor.
class TMemTableField : public Field
{
public:
    TMemTableField(TMemTable& table, const QString& name, FieldType type, int size, int index, int kind)
        : Field(name, type, size, index)
        , m_table(table)
    {
        // The column kind decides the calculated and internal flags that Field keeps.
        setCalculated(kind == memtable::Calculated);
        setInternal(kind == memtable::Internal);
    }

    bool IsNull() const override { return m_table.cellIsNull(Index()); }

    // A null cell reads as 0, not as an error.
    int AsInteger() const override { return IsNull() ? 0 : storedAsInteger(integerCell(), floatCell()); }

    double AsFloat() const override { return IsNull() ? 0 : storedAsFloat(integerCell(), floatCell()); }

    TimeStamp AsTimeStamp() const override { return IsNull() ? 0 : storedAsTimeStamp(integerCell()); }

    // The stored slot of this column's kind only: the others hold no such value.
    qint64 integerCell() const
    {
        return isIntegerType(DataType()) || isDateType(DataType()) ? m_table.cellInteger(Index()) : 0;
    }
    double floatCell() const { return DataType() == FieldType::Float ? m_table.cellFloat(Index()) : 0.0; }

    QByteArrayView AsBytes() const override
    {
        if (isTextType(DataType()) || DataType() == FieldType::Blob) {
            return m_table.cellBytes(Index());
        }
        return {};
    }

    void Clear() override
    {
        // The cleared cell is null in the edit buffer; it reaches the stored record only when the
        // table posts.
        m_table.writableBuffer(Index()).setNull(Index());
        m_table.cellChanged(Index());
    }

    void SetAsString(const QString& value) override
    {
        switch (DataType()) {
        case FieldType::String:
        case FieldType::Memo:
        case FieldType::Blob:
            setBytes(encodeWin1252(value));
            return;
        case FieldType::SmallInt:
        case FieldType::Integer:
            // Blank or whitespace-only text clears the value instead of being parsed.
            if (value.trimmed().isEmpty()) {
                Clear();
            } else {
                setInteger(textToInteger(value));
            }
            return;
        case FieldType::Float: {
            if (value.trimmed().isEmpty()) {
                Clear();
            } else {
                SetAsFloat(textToFloat(value));
            }
            return;
        }
        case FieldType::DateTime:
        case FieldType::Date: {
            if (value.trimmed().isEmpty()) {
                Clear();
            } else {
                SetAsTimeStamp(textToTimeStamp(value));
            }
            return;
        }
        }
    }

    void SetAsInteger(int value) override
    {
        if (isTextType(DataType())) {
            // Text columns store the decimal digits, so a String column still cuts them to its
            // width.
            SetAsString(QString::number(value));
        } else if (DataType() == FieldType::Float) {
            SetAsFloat(value);
        } else {
            setInteger(value);
        }
    }

    void SetAsFloat(double value) override
    {
        if (DataType() == FieldType::Float) {
            RowBuffer& buffer = m_table.writableBuffer(Index());
            buffer.setFloat(Index(), value);
            m_table.cellChanged(Index());
        } else if (isIntegerType(DataType())) {
            // The range is checked before rounding so that llround is never given an infinite, NaN
            // or out-of-range value. Example: 2.5 passes and is stored as 3.
            if (!std::isfinite(value) || value < INT_MIN || value > INT_MAX) {
                rangeError(value);
            }
            setInteger(std::llround(value));
        } else if (isTextType(DataType())) {
            SetAsString(FloatToText(value));
        } else {
            // Date, DateTime and Blob columns reach this branch, and readOnlyError is raised.
            readOnlyError();
        }
    }

    void SetAsTimeStamp(TimeStamp value) override
    {
        if (!isDateType(DataType())) {
            // A non-date column gets the timestamp as text.
            SetAsString(DateTimeToText(fromTimeStamp(value), false));
            return;
        }
        if (DataType() == FieldType::Date) {
            // The remainder modulo 86'400'000 is dropped. Example: 90'000'000 becomes 86'400'000.
            value -= value % 86'400'000;
        }
        m_table.writableBuffer(Index()).setInteger(Index(), value);
        m_table.cellChanged(Index());
    }

    void SetAsBytes(QByteArrayView value) override
    {
        if (isTextType(DataType()) || DataType() == FieldType::Blob) {
            setBytes(value);
        } else {
            SetAsString(decodeWin1252(value));
        }
    }

private:
    void setBytes(QByteArrayView value)
    {
        // The cut counts bytes after Win-1252 encoding, which for this encoding is one per
        // character.
        if (DataType() == FieldType::String && value.size() > Size()) {
            value = value.first(Size()); // text longer than the column is cut to its width
        }
        RowBuffer& buffer = m_table.writableBuffer(Index());
        // An empty String stays a non-null empty value, while an empty Memo or Blob becomes null.
        if (DataType() != FieldType::String && value.isEmpty()) {
            buffer.setNull(Index()); // an empty memo is no value
        } else {
            buffer.setBytes(Index(), value);
        }
        m_table.cellChanged(Index());
    }

    void setInteger(qint64 value)
    {
        // SmallInt takes -32768..32767 and Integer takes the int range. A value outside them
        // throws, and the buffer is left unchanged.
        const qint64 low = DataType() == FieldType::SmallInt ? -32768 : INT_MIN;
        const qint64 high = DataType() == FieldType::SmallInt ? 32767 : INT_MAX;
        if (value < low || value > high) {
            rangeError(static_cast<double>(value));
        }
        m_table.writableBuffer(Index()).setInteger(Index(), value);
        m_table.cellChanged(Index());
    }

    [[noreturn]] void rangeError(double value) const
    {
        // The message carries the rejected value as text and the field's name.
        throw AppError(MessageText("msgFieldValueOutOfRange", QVariantList{FloatToText(value), FieldName()}));
    }

    TMemTable& m_table;
};

std::unique_ptr<Field>
makeMemTableField(TMemTable& table, const QString& name, FieldType type, int size, int index, int kind)
{
    // The kind argument uses the memtable column kind values.
    return std::make_unique<TMemTableField>(table, name, type, size, index, kind);
}
