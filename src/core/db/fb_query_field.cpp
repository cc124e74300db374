#include "db/fb_query_field.h"

#include "app/app_error.h"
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

const qint64 kFbEpochJulian = QDate(1858, 11, 17).toJulianDay();
const qint64 kYear1Julian = QDate(1, 1, 1).toJulianDay();

double scaled(qint64 value, int scale)
{
    return scale == 0 ? static_cast<double>(value) : static_cast<double>(value) * std::pow(10.0, scale);
}

} // namespace

class TFbQueryField : public Field
{
public:
    TFbQueryField(TFbQuery& query, const QString& name, FieldType type, int size, int index, int column)
        : Field(name, type, size, index)
        , m_query(query)
        , m_column(column)
    {
    }

    bool IsNull() const override { return m_query.columnIsNull(m_column); }

    QString AsString() const override
    {
        if (IsNull()) {
            return {};
        }
        switch (DataType()) {
        case FieldType::String:
        case FieldType::Memo:
        case FieldType::Blob:
            return decodeWin1252(AsBytes());
        case FieldType::SmallInt:
        case FieldType::Integer:
            return QString::number(integer());
        case FieldType::Float:
            return FloatToText(AsFloat());
        case FieldType::DateTime:
        case FieldType::Date:
            return DateTimeToText(fromTimeStamp(AsTimeStamp()), DataType() == FieldType::Date);
        }
        return {};
    }

    int AsInteger() const override
    {
        if (IsNull()) {
            return 0;
        }
        if (isIntegerType(DataType())) {
            return static_cast<int>(integer());
        }
        if (DataType() == FieldType::Float) {
            return static_cast<int>(std::llround(AsFloat()));
        }
        if (isTextType(DataType())) {
            bool ok = false;
            const int v = AsString().trimmed().toInt(&ok);
            if (!ok) {
                throw AppError(QStringLiteral("'%1' ist kein gültiger Ganzzahlwert für das Feld '%2'")
                                   .arg(AsString(), FieldName()));
            }
            return v;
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
        switch (c.type) {
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            return load<double>(p);
        case SQL_FLOAT:
            return static_cast<double>(load<float>(p));
        case SQL_SHORT:
            return scaled(load<qint16>(p), c.scale);
        case SQL_LONG:
            return scaled(load<qint32>(p), c.scale);
        case SQL_INT64:
            return scaled(load<qint64>(p), c.scale);
        default:
            break;
        }
        if (isTextType(DataType())) {
            double v = 0;
            if (!TextToFloat(AsString(), v)) {
                throw AppError(
                    QStringLiteral("'%1' ist kein gültiger Zahlwert für das Feld '%2'").arg(AsString(), FieldName()));
            }
            return v;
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
        qint64 day = 0;
        qint64 ms = 0;
        switch (c.type) {
        case SQL_TIMESTAMP:
            day = load<ISC_DATE>(p);
            ms = load<ISC_TIME>(p + sizeof(ISC_DATE)) / 10;
            break;
        case SQL_TYPE_DATE:
            day = load<ISC_DATE>(p);
            break;
        case SQL_TYPE_TIME:
            return 86'400'000 * (kFbEpochJulian - kYear1Julian + 1) + load<ISC_TIME>(p) / 10;
        default:
            return 0;
        }
        return (day + kFbEpochJulian - kYear1Julian + 1) * 86'400'000 + ms;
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
            bytes = QByteArrayView(p + 2, load<quint16>(p));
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
            return m_query.blobValue(m_column);
        default:
            return {};
        }
        if (c.width > 0 && bytes.size() > c.width) {
            bytes = bytes.first(c.width);
        }
        return bytes;
    }

private:
    qint64 integer() const
    {
        const auto& c = m_query.m_columns[static_cast<size_t>(m_column)];
        const char* p = m_query.m_outBuffer.constData() + c.offset;
        switch (c.type) {
        case SQL_SHORT:
            return load<qint16>(p);
        case SQL_LONG:
            return load<qint32>(p);
        case SQL_INT64:
            return load<qint64>(p);
        case SQL_BOOLEAN:
            return load<quint8>(p) != 0 ? 1 : 0;
        default:
            return 0;
        }
    }

    TFbQuery& m_query;
    int m_column;
};

std::unique_ptr<Field>
makeFbQueryField(TFbQuery& query, const QString& name, FieldType type, int size, int index, int column)
{
    return std::make_unique<TFbQueryField>(query, name, type, size, index, column);
}
