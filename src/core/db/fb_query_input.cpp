/*
 * Writes the current parameter values into the statement's input message before a run. The layout
 * comes from the per-column type, length, scale and offsets read at Prepare. A null parameter sets
 * only its null indicator. Other values are converted to the column's database type, and text is
 * encoded to Windows-1252 unless it is given as bytes. A BLOB value is first written to a new blob
 * in the database, and only that blob's id goes into the message. A value that doesn't fit, or a
 * column type with no conversion, raises DbError.
 */
#include "app/messages.h"
#include "app/unaligned.h"
#include "app/win1252.h"
#include "db/fb_api.h"
#include "db/fb_query.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// The input message of a query: parameter values written in the layout the
// statement described at Prepare.

using namespace Firebird;

void TFbQuery::fillInput()
{
    // The layout of the input message was read once at Prepare; only the values change per run.
    char* buffer = m_inBuffer.data();
    for (size_t i = 0; i < m_inColumns.size(); ++i) {
        const InColumn& in = m_inColumns[i];
        const TValueField& p = *m_params[static_cast<size_t>(in.param)];
        char* value = buffer + in.offset;
        // The null indicator is a 16-bit value, -1 for null and 0 otherwise. The buffer lives
        // across runs, so the indicator is rewritten every time, or a null from an earlier run
        // would stay in effect.
        const qint16 isNull = p.IsNull() ? -1 : 0;
        std::memcpy(buffer + in.nullOffset, &isNull, sizeof isNull);
        if (p.IsNull()) {
            continue;
        }
        const unsigned type = in.type;
        const unsigned length = in.length;
        const int scale = in.scale;
        // Scaled integer columns store the value times 10^-scale, rounded: 3.14159 into scale -2
        // becomes 314. An integer parameter with scale 0 passes unchanged, so a large 64-bit value
        // keeps the precision a double would lose.
        auto asInteger = [&]() -> qint64 {
            if (scale == 0 && p.ValueKind() == TValueField::Kind::Integer) {
                return p.Integer64();
            }
            const double v =
                p.ValueKind() == TValueField::Kind::Integer ? static_cast<double>(p.Integer64()) : p.AsFloat();
            return std::llround(v * std::pow(10.0, -scale));
        };
        switch (type) {
        case SQL_VARYING:
        case SQL_TEXT: {
            const QByteArray bytes =
                p.ValueKind() == TValueField::Kind::Bytes ? p.AsBytes().toByteArray() : encodeWin1252(p.AsString());
            // Text longer than the declared length is not cut but raises an error naming the
            // parameter and the limit. The length counts bytes of the encoded text.
            if (bytes.size() > static_cast<qsizetype>(length)) {
                throw DbError(MessageText("msgDbParamTooLong", QVariantList{p.FieldName(), QString::number(length)}));
            }
            if (type == SQL_VARYING) {
                storeUnaligned<quint16>(value, static_cast<quint16>(bytes.size()));
                std::memcpy(value + 2, bytes.constData(), static_cast<size_t>(bytes.size()));
            } else {
                // CHAR is padded with blanks to its full declared length, so no bytes from a
                // longer value of an earlier run remain after a shorter one.
                std::memset(value, ' ', length);
                std::memcpy(value, bytes.constData(), static_cast<size_t>(bytes.size()));
            }
            break;
        }
        case SQL_SHORT:
            storeUnaligned<qint16>(value, static_cast<qint16>(asInteger()));
            break;
        case SQL_LONG:
            storeUnaligned<qint32>(value, static_cast<qint32>(asInteger()));
            break;
        case SQL_INT64:
            storeUnaligned<qint64>(value, asInteger());
            break;
        case SQL_FLOAT:
            storeUnaligned<float>(value, static_cast<float>(p.AsFloat()));
            break;
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            storeUnaligned<double>(value, p.AsFloat());
            break;
        // Any nonzero integer counts as true and is stored as a single byte, 1 or 0.
        case SQL_BOOLEAN:
            storeUnaligned<quint8>(value, p.AsInteger() != 0 ? 1 : 0);
            break;
        case SQL_TIMESTAMP:
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIME: {
            // toFbDate splits the timestamp into a day number and a time of day. A DATE column
            // keeps only the day and a TIME column only the time.
            ISC_DATE date = 0;
            ISC_TIME time = 0;
            fb::toFbDate(p.AsTimeStamp(), date, time);
            if (type == SQL_TIMESTAMP) {
                storeUnaligned<ISC_DATE>(value, date);
                storeUnaligned<ISC_TIME>(value + sizeof(ISC_DATE), time);
            } else if (type == SQL_TYPE_DATE) {
                storeUnaligned<ISC_DATE>(value, date);
            } else {
                storeUnaligned<ISC_TIME>(value, time);
            }
            break;
        }
        case SQL_BLOB: {
            const QByteArray bytes =
                p.ValueKind() == TValueField::Kind::Bytes ? p.AsBytes().toByteArray() : encodeWin1252(p.AsString());
            ISC_QUAD id{};
            // The blob is created in the database's current transaction, the one whose id the
            // statement will then read.
            ITransaction* tra = m_database.transaction();
            fb::guarded(*m_status, [&](fb::Status& status) {
                IBlob* blob = m_database.attachment()->createBlob(&status, tra, &id, 0, nullptr);
                try {
                    // The value is written in segments of at most 32768 bytes, so 70000 bytes go
                    // as 32768, 32768 and 4464. An empty value writes no segment and leaves an
                    // empty blob.
                    for (qsizetype pos = 0; pos < bytes.size(); pos += 32768) {
                        const auto chunk = static_cast<unsigned>(std::min<qsizetype>(32768, bytes.size() - pos));
                        blob->putSegment(&status, chunk, bytes.constData() + pos);
                    }
                    blob->close(&status);
                } catch (...) {
                    blob->release();
                    throw;
                }
            });
            storeUnaligned<ISC_QUAD>(value, id);
            break;
        }
        default:
            // Any other column type has no conversion and raises an error naming the parameter.
            throw DbError(MessageText("msgDbParamType", p.FieldName()));
        }
    }
}
