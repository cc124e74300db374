/*
 * Holds the base behaviour of a column's field. It turns the stored value into a string, number,
 * date-time, variant or display text, and reports a text that will not convert as an AppError
 * naming the column. The setters here all raise the read-only error. SetAsDateTime, SetValue and
 * CopyFieldValue write only through those setters. The storedAs helpers take a raw integer and
 * floating value and read them as the column's type, parsing text columns when needed.
 * FieldTypesCompatible says which column types accept another's values.
 */
#include "table/field.h"

#include "app/app_error.h"
#include "app/messages.h"
#include "app/win1252.h"
#include "table/display_format.h"

#include <cmath>

Field::Field(QString name, FieldType type, int size, int index)
    : m_name(std::move(name))
    , m_type(type)
    , m_size(type == FieldType::String ? size : 0)
    , m_index(index)
{
}

void Field::readOnlyError() const
{
    throw AppError(MessageText("msgFieldReadOnly", m_name));
}

QString Field::AsString() const
{
    if (IsNull()) {
        return {};
    }
    switch (m_type) {
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::Blob:
        // Text and blob columns hold bytes, which are turned into a string through decodeWin1252.
        return decodeWin1252(AsBytes());
    case FieldType::SmallInt:
    case FieldType::Integer:
        return QString::number(AsInteger());
    case FieldType::Float:
        return FloatToText(AsFloat());
    case FieldType::DateTime:
    case FieldType::Date:
        // A Date column prints only "dd.mm.yyyy"; a DateTime column adds the time unless it is
        // midnight.
        return DateTimeToText(fromTimeStamp(AsTimeStamp()), m_type == FieldType::Date);
    }
    return {};
}

qint64 Field::textToInteger(const QString& text) const
{
    bool ok = false;
    // Surrounding spaces are allowed; any other stray character makes the parse fail and throw,
    // with the text and the column name.
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok) {
        throw AppError(MessageText("msgFieldNotInteger", QVariantList{text, m_name}));
    }
    return v;
}

double Field::textToFloat(const QString& text) const
{
    double v = 0;
    if (!TextToFloat(text, v)) {
        throw AppError(MessageText("msgFieldNotNumber", QVariantList{text, m_name}));
    }
    return v;
}

TimeStamp Field::textToTimeStamp(const QString& text) const
{
    QDateTime dt;
    if (!TextToDateTime(text, dt)) {
        throw AppError(MessageText("msgFieldNotDate", QVariantList{text, m_name}));
    }
    return toTimeStamp(dt);
}

QDateTime Field::AsDateTime() const
{
    // An invalid QDateTime stands for both null and a column that is not a date type.
    return IsNull() || !isDateType(m_type) ? QDateTime() : fromTimeStamp(AsTimeStamp());
}

QVariant Field::Value() const
{
    if (IsNull()) {
        return {};
    }
    switch (m_type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
        return AsInteger();
    case FieldType::Float:
        return AsFloat();
    case FieldType::DateTime:
    case FieldType::Date:
        return AsDateTime();
    case FieldType::Blob:
        return AsBytes().toByteArray();
    case FieldType::String:
    case FieldType::Memo:
        return AsString();
    }
    return {};
}

QString Field::DisplayText() const
{
    if (IsNull()) {
        return {};
    }
    if (!m_displayFormat.isEmpty()) {
        // Integer columns use the numeric pattern through their float value, so 1234 with "#,##0"
        // shows as "1,234". Text columns ignore the format.
        if (m_type == FieldType::Float || isIntegerType(m_type)) {
            return FormatFloatPattern(m_displayFormat, AsFloat());
        }
        if (isDateType(m_type)) {
            return FormatDateTimePattern(m_displayFormat, AsDateTime());
        }
    }
    return AsString();
}

void Field::Clear()
{
    // The write methods of this base refuse every write by raising the read-only error.
    readOnlyError();
}

void Field::SetAsString(const QString&)
{
    readOnlyError();
}

void Field::SetAsInteger(int)
{
    readOnlyError();
}

void Field::SetAsFloat(double)
{
    readOnlyError();
}

void Field::SetAsTimeStamp(TimeStamp)
{
    readOnlyError();
}

void Field::SetAsBytes(QByteArrayView)
{
    readOnlyError();
}

void Field::SetAsDateTime(const QDateTime& value)
{
    // An invalid date-time clears the field instead of storing a time stamp.
    if (value.isValid()) {
        SetAsTimeStamp(toTimeStamp(value));
    } else {
        Clear();
    }
}

void Field::SetValue(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        Clear();
        return;
    }
    switch (static_cast<QMetaType::Type>(value.typeId())) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    // Bool arrives as 0 or 1.
    case QMetaType::Bool:
        SetAsInteger(value.toInt());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        // For an integer column a wide or fractional value is range-checked and then rounded: 2.5
        // gives 3, and 3e9 throws as too large.
        if (isIntegerType(m_type)) {
            const double v = value.toDouble();
            if (v < INT_MIN || v > INT_MAX) {
                throw AppError(MessageText("msgFieldValueTooLarge", QVariantList{QString::number(v), m_name}));
            }
            SetAsInteger(static_cast<int>(std::llround(v)));
        } else {
            SetAsFloat(value.toDouble());
        }
        return;
    case QMetaType::QDateTime:
        SetAsDateTime(value.toDateTime());
        return;
    case QMetaType::QDate:
        SetAsTimeStamp(toTimeStamp(value.toDate()));
        return;
    case QMetaType::QByteArray:
        SetAsBytes(value.toByteArray());
        return;
    // Strings and every other type go through the text setter, which is left to parse them.
    default:
        SetAsString(value.toString());
    }
}

bool FieldTypesCompatible(FieldType from, FieldType to)
{
    if (from == to) {
        return true;
    }
    // Integers go into integer or float columns, dates into date columns and text into text
    // columns; a float into an integer column is refused.
    if (isIntegerType(to)) {
        return isIntegerType(from);
    }
    if (to == FieldType::Float) {
        return isIntegerType(from);
    }
    if (isDateType(to)) {
        return isDateType(from);
    }
    if (isTextType(to)) {
        return isTextType(from);
    }
    return false;
}

int Field::storedAsInteger(qint64 integer, double floating) const
{
    switch (m_type) {
    case FieldType::SmallInt:
    case FieldType::Integer:
        return static_cast<int>(integer);
    case FieldType::Float:
        // Rounded to the nearest whole number, halves away from zero.
        return static_cast<int>(std::llround(floating));
    case FieldType::String:
    case FieldType::Memo:
        // Text is parsed and throws when it is no integer; date and blob columns give 0.
        return static_cast<int>(textToInteger(AsString()));
    default:
        return 0;
    }
}

double Field::storedAsFloat(qint64 integer, double floating) const
{
    switch (m_type) {
    case FieldType::Float:
        return floating;
    case FieldType::String:
    case FieldType::Memo:
        return textToFloat(AsString());
    default:
        // Integer and date columns return their raw integer as a double.
        return static_cast<double>(integer);
    }
}

TimeStamp Field::storedAsTimeStamp(qint64 integer) const
{
    if (isDateType(m_type)) {
        return integer;
    }
    if (isTextType(m_type)) {
        // Text is parsed as a date and throws when it is none; numeric and blob columns give 0.
        return textToTimeStamp(AsString());
    }
    return 0;
}

void CopyFieldValue(const Field& src, Field& dst)
{
    // A null source makes the destination null whatever the two types are.
    if (src.IsNull()) {
        dst.Clear();
        return;
    }
    const FieldType to = dst.DataType();
    const FieldType from = src.DataType();
    if (isTextType(to) || to == FieldType::Blob) {
        if (isTextType(from) || from == FieldType::Blob) {
            // Between text and blob columns the raw bytes are copied, with no decode and re-encode
            // on the way.
            dst.SetAsBytes(src.AsBytes());
        } else {
            dst.SetAsString(src.AsString());
        }
    } else if (isIntegerType(to)) {
        dst.SetAsInteger(src.AsInteger());
    } else if (to == FieldType::Float) {
        dst.SetAsFloat(src.AsFloat());
    } else if (isDateType(to)) {
        TimeStamp stamp = src.AsTimeStamp();
        if (to == FieldType::Date) {
            // A Date column keeps only the day: 1.5 days, 129,600,000 ms, becomes 86,400,000.
            stamp -= stamp % 86'400'000;
        }
        dst.SetAsTimeStamp(stamp);
    }
}
