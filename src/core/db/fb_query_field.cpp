/*
 * Gives each result column of a TFbQuery a Field that decodes the current row straight from the
 * query's output buffer, using the type, scale, length, offset and null offset recorded for that
 * column. No value is copied per row: each getter reads the bytes at the column's offset when it
 * is called, so the field shows whatever row the buffer holds at that moment. Values convert
 * between kinds: floats round to integers and text is parsed as a number. A null column gives 0 or
 * an empty value.
 */
#include "db/fb_query_field.h"

#include "app/app_error.h"
#include "app/unaligned.h"
#include "app/win1252.h"
#include "db/fb_api.h"
#include "db/fb_query.h"
#include "table/display_format.h"

#include <cmath>
#include <cstring>

namespace {

template <typename T> T load(const char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Turns a scaled integer into its value. A NUMERIC stored as 12345 with scale -2 gives 12345 ×
// 10^-2 = 123.45, and scale 0 skips the pow call.
double scaled(qint64 value, int scale)
{
    return scale == 0 ? static_cast<double>(value) : static_cast<double>(value) * std::pow(10.0, scale);
}

} // namespace

class TFbQueryField : public Field
{
public:
    // column indexes the query's m_columns, while index is the field's place in the dataset; the
    // two differ once columns are removed or reordered.
    TFbQueryField(TFbQuery& query, const QString& name, FieldType type, int size, int index, int column)
        : Field(name, type, size, index)
        , m_query(query)
        , m_column(column)
    {
    }

    bool IsNull() const override { return m_query.columnIsNull(m_column); }

    int AsInteger() const override
    {
        if (IsNull()) {
            return 0;
        }
        // Integer columns are read raw, without scale. A float value is rounded half away from
        // zero, so 2.5 gives 3 and -2.5 gives -3.
        if (isIntegerType(DataType())) {
            return static_cast<int>(integer());
        }
        if (DataType() == FieldType::Float) {
            return static_cast<int>(std::llround(AsFloat()));
        }
        // Text is parsed with textToInteger; any other type, such as a date or a blob, gives 0.
        if (isTextType(DataType())) {
            return static_cast<int>(textToInteger(AsString()));
        }
        return 0;
    }

    double AsFloat() const override
    {
        if (IsNull()) {
            return 0;
        }
        const auto& c = m_query.m_columns[static_cast<size_t>(m_column)];
        const char* p = m_query.m_outBuffer.constData() + c.offset;
        // The switch is on the database type, not the field type, so a scaled SQL_LONG or
        // SQL_INT64 column gets its scale applied here. Text columns fall through to parsing.
        switch (c.type) {
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            return loadUnaligned<double>(p);
        case SQL_FLOAT:
            return static_cast<double>(loadUnaligned<float>(p));
        case SQL_SHORT:
            return scaled(loadUnaligned<qint16>(p), c.scale);
        case SQL_LONG:
            return scaled(loadUnaligned<qint32>(p), c.scale);
        case SQL_INT64:
            return scaled(loadUnaligned<qint64>(p), c.scale);
        default:
            break;
        }
        if (isTextType(DataType())) {
            return textToFloat(AsString());
        }
        return 0;
    }

    TimeStamp AsTimeStamp() const override
    {
        if (IsNull()) {
            return 0;
        }
        const auto& c = m_query.m_columns[static_cast<size_t>(m_column)];
        const char* p = m_query.m_outBuffer.constData() + c.offset;
        // A timestamp is an ISC_DATE day number followed directly by an ISC_TIME. DATE and TIME
        // columns carry one part only, and the other part is passed to fromFbDate as 0; other
        // types give 0.
        switch (c.type) {
        case SQL_TIMESTAMP:
            return fb::fromFbDate(loadUnaligned<ISC_DATE>(p), loadUnaligned<ISC_TIME>(p + sizeof(ISC_DATE)));
        case SQL_TYPE_DATE:
            return fb::fromFbDate(loadUnaligned<ISC_DATE>(p), 0);
        case SQL_TYPE_TIME:
            return fb::fromFbDate(0, loadUnaligned<ISC_TIME>(p)); // a time alone is kept on Firebird's day 0
        default:
            return 0;
        }
    }

    QByteArrayView AsBytes() const override
    {
        if (IsNull()) {
            return {};
        }
        const auto& c = m_query.m_columns[static_cast<size_t>(m_column)];
        const char* p = m_query.m_outBuffer.constData() + c.offset;
        QByteArrayView bytes;
        switch (c.type) {
        case SQL_VARYING:
            // A VARCHAR value starts with a two-byte length and then the bytes. Only that many
            // bytes belong to the value, however large the declared space.
            bytes = QByteArrayView(p + 2, loadUnaligned<quint16>(p));
            break;
        case SQL_TEXT: {
            // CHAR values arrive padded with blanks to the declared length.
            qsizetype n = c.length;
            while (n > 0 && p[n - 1] == ' ') {
                --n;
            }
            bytes = QByteArrayView(p, n);
            break;
        }
        case SQL_BLOB:
            // BLOB bytes come from the query's blobValue and are returned whole, not cut to the
            // width below.
            return m_query.blobValue(m_column);
        default:
            return {};
        }
        // The declared or overridden width cuts the value. With width 10, a 14-byte value keeps
        // its first 10 bytes; a width of 0 leaves the value whole.
        if (c.width > 0 && bytes.size() > c.width) {
            bytes = bytes.first(c.width);
        }
        return bytes;
    }

private:
    // The raw integer of an integer-typed column, with no scale applied. A boolean gives 0 or 1,
    // and any other type gives 0.
    qint64 integer() const
    {
        const auto& c = m_query.m_columns[static_cast<size_t>(m_column)];
        const char* p = m_query.m_outBuffer.constData() + c.offset;
        switch (c.type) {
        case SQL_SHORT:
            return loadUnaligned<qint16>(p);
        case SQL_LONG:
            return loadUnaligned<qint32>(p);
        case SQL_INT64:
            return loadUnaligned<qint64>(p);
        case SQL_BOOLEAN:
            return loadUnaligned<quint8>(p) != 0 ? 1 : 0;
        default:
            return 0;
        }
    }

    TFbQuery& m_query;
    int m_column;
};

// Other files build the field through this function, because the class is defined only in this
// file.
std::unique_ptr<Field>
makeFbQueryField(TFbQuery& query, const QString& name, FieldType type, int size, int index, int column)
{
    return std::make_unique<TFbQueryField>(query, name, type, size, index, column);
}
