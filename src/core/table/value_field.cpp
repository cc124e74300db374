/*
 * Holds one value tagged with the kind its last setter gave it and converts on each read. Bytes
 * are read as numbers or stamps by decoding and parsing them as text; a float becomes an integer
 * by rounding; any other mismatch reads as 0 or empty. Setters change only the kind and the slot
 * they write, so slots left from earlier values are ignored by the kind check.
 */
#include "table/value_field.h"

#include "app/app_error.h"
#include "app/win1252.h"
#include "table/display_format.h"

#include <cmath>
#include <cstring>

TValueField::TValueField(const QString& name, FieldType type, int size, int index, bool calculated)
    : Field(name, type, size, index)
{
    setCalculated(calculated);
}

QString TValueField::AsString() const
{
    switch (m_kind) {
    case Kind::Null:
        return {};
    case Kind::Integer:
        return QString::number(m_integer);
    case Kind::Float:
        return FloatToText(m_float);
    case Kind::TimeStamp:
        return DateTimeToText(fromTimeStamp(m_integer), DataType() == FieldType::Date);
    case Kind::Bytes:
        return decodeWin1252(m_bytes);
    }
    return {};
}

int TValueField::AsInteger() const
{
    switch (m_kind) {
    case Kind::Integer:
        return static_cast<int>(m_integer);
    case Kind::Float:
        // llround rounds halves away from zero: 2.5 gives 3, -2.5 gives -3.
        return static_cast<int>(std::llround(m_float));
    case Kind::Bytes:
        return static_cast<int>(textToInteger(AsString()));
    default:
        return 0;
    }
}

double TValueField::AsFloat() const
{
    switch (m_kind) {
    case Kind::Integer:
        return static_cast<double>(m_integer);
    case Kind::Float:
        return m_float;
    case Kind::Bytes:
        return textToFloat(AsString());
    default:
        return 0;
    }
}

TimeStamp TValueField::AsTimeStamp() const
{
    // An Integer kind reads as 0 here although it shares m_integer; only a TimeStamp kind is taken
    // as a stamp.
    if (m_kind == Kind::TimeStamp) {
        return m_integer;
    }
    if (m_kind == Kind::Bytes) {
        return textToTimeStamp(AsString());
    }
    return 0;
}

QByteArrayView TValueField::AsBytes() const
{
    return m_kind == Kind::Bytes ? QByteArrayView(m_bytes) : QByteArrayView();
}

void TValueField::Clear()
{
    // Only the kind changes; m_bytes keeps its capacity for the next SetAsBytes.
    m_kind = Kind::Null;
}

void TValueField::SetAsString(const QString& value)
{
    SetAsBytes(encodeWin1252(value));
}

void TValueField::SetAsInteger(int value)
{
    m_kind = Kind::Integer;
    m_integer = value;
}

void TValueField::SetAsFloat(double value)
{
    m_kind = Kind::Float;
    m_float = value;
}

void TValueField::SetAsTimeStamp(TimeStamp value)
{
    m_kind = Kind::TimeStamp;
    m_integer = value;
}

void TValueField::SetAsBytes(QByteArrayView value)
{
    // An empty value still sets the Bytes kind, so IsNull is false after an empty string is set.
    m_kind = Kind::Bytes;
    m_bytes.resize(value.size());
    if (!value.isEmpty()) {
        std::memcpy(m_bytes.data(), value.data(), static_cast<size_t>(value.size()));
    }
}
