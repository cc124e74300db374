/*
 * Wraps one Firebird statement. SQL text with :name parameters is rewritten to positional markers,
 * prepared in the connection's default transaction, and its result columns are exposed as fields.
 * SetSQL parses the text and keeps parameter objects by name. Prepare allocates the statement and
 * its metadata, ties each marker to its parameter, and calls buildFields to lay out the output
 * buffer and the field list. Open executes and fetches the first row into m_outBuffer, and Next
 * fetches the rows after it. Changing removed columns, widths, field order or calculated fields
 * frees the handles, so the next Prepare rebuilds the layout.
 */
#include "db/fb_query.h"

#include "app/messages.h"
#include "app/unaligned.h"
#include "app/win1252.h"
#include "db/fb_api.h"
#include "db/fb_query_field.h"
#include "table/display_format.h"

#include <QDate>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

using namespace Firebird;

namespace {

bool isIdentStart(QChar c)
{
    // A parameter name must begin with a letter or an underscore, so text such as ":1" stays as it
    // is.
    return c.isLetter() || c == QLatin1Char('_');
}

bool isIdentChar(QChar c)
{
    // "$" is accepted only after the first character of a name.
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Replaces ":name" by "?" outside string literals and comments; names in order of use.
QString parseParams(const QString& sql, QStringList& names)
{
    QString out;
    out.reserve(sql.size());
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Dialect 1 reads both quotes as string delimiters; a doubled quote stays inside.
            const qsizetype start = i;
            ++i;
            // Scans to the closing quote and steps over doubled quotes. For 'it''s' the loop skips
            // the "''" pair and stops at the last quote. An unclosed literal runs to the end of
            // the text and is copied whole.
            while (i < n && !(sql[i] == c && (i + 1 >= n || sql[i + 1] != c))) {
                i += (sql[i] == c) ? 2 : 1;
            }
            out += sql.mid(start, i - start + 1);
            continue;
        }
        // A line comment is copied up to the newline but not including it. The next iteration
        // copies the newline as an ordinary character.
        if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            const qsizetype stop = end < 0 ? n : end;
            out += sql.mid(i, stop - i);
            i = stop - 1;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            out += sql.mid(i, stop - i);
            i = stop - 1;
            continue;
        }
        // For "a = :Id or b = :id", names becomes ID, ID and the text gets two "?". Prepare later
        // feeds both markers from the one ID parameter.
        if (c == QLatin1Char(':') && i + 1 < n && isIdentStart(sql[i + 1])) {
            qsizetype j = i + 1;
            while (j < n && isIdentChar(sql[j])) {
                ++j;
            }
            names.append(sql.mid(i + 1, j - i - 1).toUpper());
            out += QLatin1Char('?');
            i = j - 1;
            continue;
        }
        out += c;
    }
    return out;
}

} // namespace

// ---- the query --------------------------------------------------------------

TFbQuery::TFbQuery(TFbDatabase& database, const QString& sql)
    : m_database(database)
    , m_status(std::make_unique<fb::Status>())
{
    // From here on, the connection calls releaseHandles on disconnect and connectionDestroyed when
    // it is destroyed.
    m_database.registerStatement(this);
    SetSQL(sql);
}

TFbQuery::~TFbQuery()
{
    releaseHandles();
    // After connectionDestroyed, the connection object is gone and must not be touched.
    if (m_databaseAlive) {
        m_database.unregisterStatement(this);
    }
}

void TFbQuery::connectionDestroyed()
{
    releaseHandles();
    m_databaseAlive = false;
}

void TFbQuery::SetSQL(const QString& sql)
{
    // Setting the same text again does nothing while the statement is prepared, or while the text
    // is empty. Otherwise the handles are freed and the text is parsed again.
    if (sql == m_sql && (Prepared() || sql.isEmpty())) {
        return;
    }
    releaseHandles();
    m_sql = sql;
    m_paramOrder.clear();
    m_parsedSql = encodeWin1252(parseParams(sql, m_paramOrder));
    // Parameters keep their values when the statement text changes, as long as their names stay.
    std::vector<std::unique_ptr<TValueField>> old = std::move(m_params);
    m_params.clear();
    // A name used twice gets one parameter, in the order of its first use. For ":a, :b, :a",
    // m_params holds A and B. A new name starts as an empty String parameter, and parameters whose
    // names vanished are dropped together with old.
    for (const QString& name : m_paramOrder) {
        if (FindParam(name) != nullptr) {
            continue;
        }
        auto it = std::find_if(old.begin(), old.end(), [&](const auto& p) { return p && p->FieldName() == name; });
        if (it != old.end()) {
            m_params.push_back(std::move(*it));
        } else {
            m_params.push_back(
                std::make_unique<TValueField>(name, FieldType::String, 0, static_cast<int>(m_params.size())));
        }
    }
}

TValueField* TFbQuery::FindParam(const QString& name) const
{
    // Names are kept upper-cased; a case-blind comparison finds them without a copy of the name per call.
    QStringView wanted(name);
    // A leading colon is accepted, so ":id" and "ID" find the same parameter.
    if (wanted.startsWith(QLatin1Char(':'))) {
        wanted = wanted.sliced(1);
    }
    for (const auto& p : m_params) {
        if (wanted.compare(p->FieldName(), Qt::CaseInsensitive) == 0) {
            return p.get();
        }
    }
    // Upper-casing can change the length ("ß" becomes "SS"): those names are found as they were stored.
    const QString upper = wanted.toString().toUpper();
    for (const auto& p : m_params) {
        if (p->FieldName() == upper) {
            return p.get();
        }
    }
    return nullptr;
}

TValueField& TFbQuery::ParamByName(const QString& name) const
{
    TValueField* p = FindParam(name);
    if (p == nullptr) {
        // An unknown name throws rather than returning null.
        throw DbError(MessageText("msgDbParamNotFound", name));
    }
    return *p;
}

void TFbQuery::RemoveResultColumn(const QString& name)
{
    // Names are upper-cased to match the names buildFields gives the fields. The handles are freed
    // so the next Prepare lays the fields out again.
    m_removedColumns.insert(name.toUpper());
    if (Prepared()) {
        releaseHandles();
    }
}

void TFbQuery::SetResultColumnWidth(const QString& name, int width)
{
    m_widthOverrides.insert(name.toUpper(), width);
    if (Prepared()) {
        releaseHandles();
    }
}

void TFbQuery::SetFieldOrder(const QStringList& names)
{
    // Fields named here come first, in this order, and all other fields follow in their previous
    // order.
    m_fieldOrder.clear();
    for (const QString& name : names) {
        m_fieldOrder.append(name.toUpper());
    }
    if (Prepared()) {
        releaseHandles();
    }
}

Field& TFbQuery::AddCalculatedField(const QString& name, FieldType type, int size)
{
    m_calcDefs.push_back({name, type, size});
    if (Prepared()) {
        releaseHandles();
    }
    // The field is appended at once so the caller can hold it. buildFields later moves this same
    // object to its final position, finding it by name.
    auto field = std::make_unique<TValueField>(name, type, size, FieldCount(), true);
    return addField(std::move(field)); // placed properly at the next Prepare
}

void TFbQuery::Prepare()
{
    if (Prepared()) {
        return;
    }
    // A query whose connection object was destroyed, or whose connection is closed, cannot
    // prepare.
    if (!m_databaseAlive || !m_database.Connected()) {
        throw DbError(MessageText("msgDbNotConnected"));
    }
    ITransaction* tra = m_database.transaction();
    fb::guarded(QString(), [&](fb::Status& status) {
        try {
            m_statement = m_database.attachment()->prepare(&status,
                                                           tra,
                                                           static_cast<unsigned>(m_parsedSql.size()),
                                                           m_parsedSql.constData(),
                                                           1,
                                                           IStatement::PREPARE_PREFETCH_METADATA);
            // Only select statements get a cursor in execute. Every other statement is executed
            // directly.
            m_isSelect = m_statement->getType(&status) == isc_info_sql_stmt_select
                         || m_statement->getType(&status) == isc_info_sql_stmt_select_for_upd;
            m_inMeta = m_statement->getInputMetadata(&status);
            IMessageMetadata* described = m_statement->getOutputMetadata(&status);
            // Coerce the results to what the fields read: scaled integers and floats become doubles.
            IMetadataBuilder* builder = described->getBuilder(&status);
            const unsigned count = described->getCount(&status);
            for (unsigned i = 0; i < count; ++i) {
                // The low bit of the type marks a nullable column and is masked off before
                // comparing.
                const unsigned type = described->getType(&status, i) & ~1U;
                const int scale = described->getScale(&status, i);
                // A NUMERIC column stored as SQL_LONG with scale -2 is described again as a
                // nullable 8-byte double with scale 0. The engine then delivers 12.34 instead of
                // the raw integer 1234.
                if (type == SQL_FLOAT || type == SQL_D_FLOAT
                    || ((type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64) && scale != 0)) {
                    builder->setType(&status, i, SQL_DOUBLE + 1);
                    builder->setLength(&status, i, sizeof(double));
                    builder->setScale(&status, i, 0);
                }
            }
            m_outMeta = builder->getMetadata(&status);
            builder->release();
            described->release();
        } catch (...) {
            // Any failure frees whatever was already allocated and leaves the query unprepared.
            releaseHandles();
            throw;
        }
    });
    // The number of markers the server sees must equal the number of names the parser found.
    // Otherwise values could not be placed, and the query is left unprepared.
    if (static_cast<int>(fb::guarded(QString(), [&](fb::Status& s) { return m_inMeta->getCount(&s); }))
        != m_paramOrder.size()) {
        releaseHandles();
        throw DbError(MessageText("msgDbParamsMismatch"));
    }
    fb::guarded(QString(), [&](fb::Status& status) {
        m_inColumns.clear();
        for (int i = 0; i < m_paramOrder.size(); ++i) {
            const auto index = static_cast<unsigned>(i);
            // Each marker records the index of its parameter in m_params, so a repeated name feeds
            // several markers from one value.
            const TValueField* param = &ParamByName(m_paramOrder[i]);
            const auto position =
                std::find_if(m_params.begin(), m_params.end(), [&](const auto& p) { return p.get() == param; });
            m_inColumns.push_back({m_inMeta->getType(&status, index) & ~1U,
                                   m_inMeta->getLength(&status, index),
                                   m_inMeta->getScale(&status, index),
                                   m_inMeta->getOffset(&status, index),
                                   m_inMeta->getNullOffset(&status, index),
                                   static_cast<int>(position - m_params.begin())});
        }
        // The input message starts zero-filled, at the length the metadata gives. Values are later
        // written at the recorded offsets.
        m_inBuffer = QByteArray(static_cast<qsizetype>(m_inMeta->getMessageLength(&status)), '\0');
    });
    buildFields();
}

void TFbQuery::buildFields()
{
    struct Def
    {
        QString name;
        FieldType type;
        int size;
        int column; // -1: calculated
    };
    std::vector<Def> defs;
    m_columns.clear();
    fb::guarded(QString(), [&](fb::Status& status) {
        const unsigned count = m_outMeta->getCount(&status);
        // The buffer is sized to the coerced message. Every fetch writes into it, and fields read
        // at the offsets kept in m_columns.
        m_outBuffer = QByteArray(static_cast<qsizetype>(m_outMeta->getMessageLength(&status)), '\0');
        QSet<QString> used;
        for (unsigned i = 0; i < count; ++i) {
            OutColumn c{};
            c.type = m_outMeta->getType(&status, i) & ~1U;
            c.subType = m_outMeta->getSubType(&status, i);
            c.scale = m_outMeta->getScale(&status, i);
            c.length = m_outMeta->getLength(&status, i);
            c.offset = m_outMeta->getOffset(&status, i);
            c.nullOffset = m_outMeta->getNullOffset(&status, i);
            // Field names are the column aliases, trimmed and upper-cased. An unnamed third column
            // becomes F_3.
            QString name = decodeWin1252(m_outMeta->getAlias(&status, i)).trimmed().toUpper();
            if (name.isEmpty()) {
                name = QStringLiteral("F_%1").arg(i + 1);
            }
            // Joins can deliver the same name twice; the dataset needs unique names.
            for (int n = 1; used.contains(name); ++n) {
                name = QStringLiteral("%1_%2")
                           .arg(decodeWin1252(m_outMeta->getAlias(&status, i)).trimmed().toUpper())
                           .arg(n);
            }
            used.insert(name);
            FieldType type = FieldType::String;
            int size = 0;
            // Doubles here include the scaled integers and floats that Prepare coerced.
            switch (c.type) {
            case SQL_TEXT:
            case SQL_VARYING:
                type = FieldType::String;
                size = static_cast<int>(c.length);
                break;
            case SQL_SHORT:
            case SQL_BOOLEAN:
                type = FieldType::SmallInt;
                break;
            case SQL_LONG:
            case SQL_INT64:
                type = FieldType::Integer;
                break;
            case SQL_DOUBLE:
                type = FieldType::Float;
                break;
            case SQL_TIMESTAMP:
            case SQL_TYPE_TIME:
                type = FieldType::DateTime;
                break;
            case SQL_TYPE_DATE:
                type = FieldType::Date;
                break;
            case SQL_BLOB:
                // Blob subtype 1 holds text and is read as a memo. Every other subtype is read as
                // binary.
                type = c.subType == 1 ? FieldType::Memo : FieldType::Blob;
                break;
            default:
                type = FieldType::String; // unknown kinds read as empty text
                break;
            }
            c.width = 0;
            if (type == FieldType::String) {
                const auto it = m_widthOverrides.constFind(name);
                // An override only narrows a column. A width of 10 on a text column of length 40
                // gives a field of size 10 and c.width 10, while zero, negative or wider values
                // are ignored. Every text field is at least 1 wide.
                if (it != m_widthOverrides.constEnd() && *it > 0 && *it < size) {
                    size = *it;
                    c.width = *it;
                }
                size = std::max(size, 1);
            }
            // A removed column keeps its entry in m_columns, because buffer offsets are kept per
            // column, but it gets no field.
            c.field = m_removedColumns.contains(name) ? -1 : 0;
            m_columns.push_back(c);
            if (c.field >= 0) {
                defs.push_back({name, type, size, static_cast<int>(i)});
            }
        }
    });
    // Calculated fields come after the result columns unless m_fieldOrder places them elsewhere.
    for (const CalcDef& calc : m_calcDefs) {
        defs.push_back({calc.name, calc.type, calc.size, -1});
    }
    if (!m_fieldOrder.isEmpty()) {
        // A name missing from the order gets rank size(), so it sorts after every listed name.
        // stable_sort keeps such names in their existing order.
        auto rank = [this](const Def& d) {
            const qsizetype r = m_fieldOrder.indexOf(d.name.toUpper());
            return r < 0 ? m_fieldOrder.size() : r;
        };
        std::stable_sort(defs.begin(), defs.end(), [&](const Def& a, const Def& b) { return rank(a) < rank(b); });
    }
    m_hasCalculated = !m_calcDefs.empty();
    // Blob cache slots are kept per column, removed columns included, and all start unloaded.
    m_blobCache.assign(m_columns.size(), QByteArray());
    m_blobLoaded.assign(m_columns.size(), false);

    // The same columns as before keep their field objects, with their labels and tags.
    bool same = static_cast<int>(defs.size()) == FieldCount();
    // The layout counts as the same only if name, type, size and the calculated flag match at
    // every position. In that case the existing field objects stay untouched.
    for (size_t i = 0; same && i < defs.size(); ++i) {
        const Field& f = Fields(static_cast<int>(i));
        same = f.FieldName() == defs[i].name && f.DataType() == defs[i].type && f.Size() == defs[i].size
               && f.Calculated() == (defs[i].column < 0);
    }
    if (!same) {
        // Calculated fields keep their objects (callers hold them); result fields are made anew.
        std::map<QString, std::unique_ptr<Field>> calculated;
        // Fields are taken from the end backwards, so the lower indexes stay valid as fields are
        // removed.
        for (int i = FieldCount() - 1; i >= 0; --i) {
            if (Fields(i).Calculated()) {
                const QString name = Fields(i).FieldName();
                calculated[name] = takeField(i);
            }
        }
        clearFields();
        for (const Def& d : defs) {
            if (d.column < 0) {
                // This is the object taken above, the same one AddCalculatedField returned to its
                // caller.
                addField(std::move(calculated[d.name]));
            } else {
                addField(makeFbQueryField(*this, d.name, d.type, d.size, FieldCount(), d.column));
            }
        }
    }
    // Links each used column to its field index after sorting. Calculated entries still advance
    // the index.
    int fieldIndex = 0;
    for (const Def& d : defs) {
        if (d.column >= 0) {
            m_columns[static_cast<size_t>(d.column)].field = fieldIndex;
        }
        ++fieldIndex;
    }
}

void TFbQuery::closeCursor()
{
    // If closing fails, the handle is only released. In both cases the query ends at Eof with no
    // one-row result.
    if (m_cursor != nullptr) {
        try {
            m_cursor->close(m_status.get());
            m_cursor = nullptr;
        } catch (const FbException&) {
            fb::release(m_cursor);
        }
    }
    m_singletonRow = false;
    m_eof = true;
}

void TFbQuery::releaseHandles()
{
    // Frees the cursor first, then the statement, then both metadata objects. The next execute
    // prepares again.
    closeCursor();
    if (m_statement != nullptr) {
        fb::Status status;
        try {
            m_statement->free(&status);
            m_statement = nullptr;
        } catch (const FbException&) {
            fb::release(m_statement);
        }
    }
    fb::release(m_inMeta);
    fb::release(m_outMeta);
}

void TFbQuery::execute()
{
    // Prepares when needed, closes any earlier cursor, and then copies the parameter values into
    // m_inBuffer.
    Prepare();
    closeCursor();
    fillInput();
    ITransaction* tra = m_database.transaction();
    fb::guarded(*m_status, [&](fb::Status& status) {
        if (m_isSelect) {
            m_cursor = m_statement->openCursor(&status, tra, m_inMeta, m_inBuffer.data(), m_outMeta, 0);
        } else {
            // A statement without a cursor that has outputs fills m_outBuffer directly and counts
            // as a one-row result.
            const bool hasOutput = m_outMeta->getCount(&status) > 0;
            m_statement->execute(&status,
                                 tra,
                                 m_inMeta,
                                 m_inBuffer.data(),
                                 hasOutput ? m_outMeta : nullptr,
                                 hasOutput ? m_outBuffer.data() : nullptr);
            m_singletonRow = hasOutput;
        }
    });
}

void TFbQuery::Open()
{
    execute();
    // The flag is reset so that a First right after Open does not execute again while still on the
    // first row.
    m_fetchedPastFirst = false;
    if (m_cursor != nullptr) {
        fetch();
    } else {
        // A statement without a cursor (EXECUTE PROCEDURE) has at most its one output row.
        m_eof = !m_singletonRow;
        // Blobs loaded for an earlier row no longer apply, because the buffer now holds new blob
        // ids.
        std::fill(m_blobLoaded.begin(), m_blobLoaded.end(), false);
        if (m_singletonRow && m_onCalcFields) {
            m_onCalcFields(*this);
        }
    }
}

void TFbQuery::ExecSQL()
{
    // ExecSQL is the same as Open. A select run this way keeps its cursor open until Close.
    Open();
}

void TFbQuery::Close()
{
    closeCursor();
}

void TFbQuery::First()
{
    // First executes again only when the query is not active or Next has moved past the first row.
    if (!Active() || m_fetchedPastFirst) {
        Open();
    }
}

void TFbQuery::Next()
{
    // Without a cursor, as after a one-row result or a Close, the single row is used up and Eof
    // becomes true.
    if (m_cursor == nullptr) {
        m_eof = true;
        return;
    }
    m_fetchedPastFirst = true;
    fetch();
}

void TFbQuery::fetch()
{
    const int result =
        fb::guarded(*m_status, [&](fb::Status& status) { return m_cursor->fetchNext(&status, m_outBuffer.data()); });
    // Every fetch drops the loaded blobs, because the blob ids in the buffer now belong to the new
    // row.
    std::fill(m_blobLoaded.begin(), m_blobLoaded.end(), false);
    if (result == IStatus::RESULT_OK) {
        m_eof = false;
        // Calculated fields are cleared before the handler runs, so no value from the previous row
        // shows through.
        for (int i = 0; m_hasCalculated && i < FieldCount(); ++i) {
            if (Fields(i).Calculated()) {
                Fields(i).Clear();
            }
        }
        if (m_onCalcFields) {
            m_onCalcFields(*this);
        }
    } else {
        // Any result other than OK, end of data included, sets Eof. The cursor stays open until
        // Close.
        m_eof = true;
    }
}

bool TFbQuery::columnIsNull(int column) const
{
    // At Eof every column reads as null, so callers need no separate row check.
    if (m_eof) {
        return true;
    }
    const OutColumn& c = m_columns[static_cast<size_t>(column)];
    // The null indicator is a 16-bit value at its own offset. The offsets need not be aligned,
    // which is why the load is unaligned.
    return loadUnaligned<qint16>(m_outBuffer.constData() + c.nullOffset) != 0;
}

QByteArrayView TFbQuery::blobValue(int column) const
{
    const auto index = static_cast<size_t>(column);
    // A column's blob is read at most once per row. The blob id from the row buffer is opened in
    // the default transaction and read in 32 KB chunks until the result is neither OK nor a
    // partial segment. The returned view points into m_blobCache.
    if (!m_blobLoaded[index]) {
        QByteArray& data = m_blobCache[index];
        data.resize(0);
        const OutColumn& c = m_columns[index];
        ISC_QUAD id = loadUnaligned<ISC_QUAD>(m_outBuffer.constData() + c.offset);
        ITransaction* tra = m_database.transaction();
        fb::guarded(QString(), [&](fb::Status& status) {
            IBlob* blob = m_database.attachment()->openBlob(&status, tra, &id, 0, nullptr);
            try {
                char chunk[32768];
                for (;;) {
                    unsigned got = 0;
                    const int r = blob->getSegment(&status, sizeof chunk, chunk, &got);
                    if (r == IStatus::RESULT_OK || r == IStatus::RESULT_SEGMENT) {
                        data.append(chunk, got);
                    } else {
                        break;
                    }
                }
                blob->close(&status);
            } catch (...) {
                // On failure the blob handle is released instead of closed. The column stays
                // marked unloaded, so the next read tries again.
                blob->release();
                throw;
            }
        });
        m_blobLoaded[index] = true;
    }
    return m_blobCache[index];
}
