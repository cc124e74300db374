#include "db/fb_meta_info.h"

#include "app/messages.h"
#include "db/db_error.h"
#include "db/fb_query.h"
#include "db/fb_stored_proc.h"

#include <QRegularExpression>

namespace {

// The longest identifier any Firebird version allows; the system tables can hold no longer name.
constexpr qsizetype kMaxNameLength = 63;

// The name is always bound to this parameter, never written into the statement. Its declared width is ours,
// not the system column's (31 characters up to Firebird 3), so the statement suits every server version.
const QString kNameParam = QStringLiteral("cast(:name as varchar(%1))").arg(kMaxNameLength);

// Where the system tables keep the objects of a kind and their columns (or parameters).
struct KindTables
{
    QString table;
    QString nameColumn;
    QString listTable;
    QString listColumn;
    QString listOrder;
};

KindTables tablesOf(TFBMetaInfo::ObjectKind kind)
{
    switch (kind) {
    case TFBMetaInfo::ObjectKind::Table:
    case TFBMetaInfo::ObjectKind::View:
        break;
    case TFBMetaInfo::ObjectKind::Procedure:
        return {QStringLiteral("rdb$procedures"),
                QStringLiteral("rdb$procedure_name"),
                QStringLiteral("rdb$procedure_parameters"),
                QStringLiteral("rdb$parameter_name"),
                QStringLiteral("rdb$parameter_type, rdb$parameter_number")};
    }
    return {QStringLiteral("rdb$relations"),
            QStringLiteral("rdb$relation_name"),
            QStringLiteral("rdb$relation_fields"),
            QStringLiteral("rdb$field_name"),
            QStringLiteral("rdb$field_position")};
}

// The system tables keep names in CHAR columns, padded with blanks.
QString withoutTrailingBlanks(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == QLatin1Char(' ')) {
        --end;
    }
    return text.left(end);
}

// Blanks after a name are insignificant in the comparison with the padded stored names; binding the name
// without them keeps a padded name within the parameter's width. False: no object can have that name.
bool bindName(TFbQuery& query, const QString& name)
{
    const QString bound = withoutTrailingBlanks(name);
    if (bound.size() > kMaxNameLength) {
        return false;
    }
    query.ParamByName(QStringLiteral("name")).SetAsString(bound);
    return true;
}

int countOf(TFbQuery& query)
{
    query.Open();
    const int count = query.Eof() ? 0 : query.Fields(0).AsInteger();
    query.Close();
    return count;
}

} // namespace

TFBMetaInfo::TFBMetaInfo(TFbDatabase& database)
    : m_database(database)
{
}

bool TFBMetaInfo::ObjectExists(const QString& name, ObjectKind kind)
{
    const KindTables t = tablesOf(kind);
    TFbQuery query(m_database,
                   QStringLiteral("select count(*) from %1 where %2 = %3").arg(t.table, t.nameColumn, kNameParam));
    return bindName(query, name) && countOf(query) > 0;
}

bool TFBMetaInfo::TableExists(const QString& name)
{
    return ObjectExists(name, ObjectKind::Table);
}

bool TFBMetaInfo::ProcedureExists(const QString& name)
{
    return ObjectExists(name, ObjectKind::Procedure);
}

QStringList TFBMetaInfo::GetColumnNames(const QString& name, ObjectKind kind)
{
    const KindTables t = tablesOf(kind);
    TFbQuery query(m_database,
                   QStringLiteral("select %1 from %2 where %3 = %4 order by %5")
                       .arg(t.listColumn, t.listTable, t.nameColumn, kNameParam, t.listOrder));
    QStringList names;
    if (!bindName(query, name)) {
        return names;
    }
    for (query.Open(); !query.Eof(); query.Next()) {
        names.append(withoutTrailingBlanks(query.Fields(0).AsString()));
    }
    query.Close();
    return names;
}

bool TFBMetaInfo::HasColumn(const QString& name, const QString& column, ObjectKind kind)
{
    return GetColumnNames(name, kind).contains(column, Qt::CaseInsensitive);
}

bool TFBMetaInfo::ColumnExists(const QString& table, const QString& column)
{
    return HasColumn(table, column, ObjectKind::Table);
}

bool TFBMetaInfo::ValueExists(const QString& table, const QString& column, int value)
{
    if (!TableExists(table) || !ColumnExists(table, column)) {
        return false;
    }
    // Both names exist. They still have to be written into the statement, and dialect 1 reads double quotes
    // as a string, so only names that need no quoting can be used. The table name matched a stored name
    // exactly. The column matched without regard to case; written unquoted it means its upper-case form, which
    // is how names created without quotes are stored (a column stored otherwise is unknown to the server).
    static const QRegularExpression plainTable(QStringLiteral("^[A-Z][A-Z0-9_$]*$"));
    static const QRegularExpression plainColumn(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    const QString tableName = withoutTrailingBlanks(table);
    if (!plainTable.match(tableName).hasMatch()) {
        throw DbError(MessageText("msgDbTableNameNotPlain", tableName));
    }
    if (!plainColumn.match(column).hasMatch()) {
        throw DbError(MessageText("msgDbColumnNameNotPlain", column));
    }
    TFbQuery query(m_database,
                   QStringLiteral("select count(*) from %1 where %2 = :wert").arg(tableName, column.toUpper()));
    query.ParamByName(QStringLiteral("wert")).SetAsInteger(value);
    return countOf(query) > 0;
}

std::unique_ptr<TFbQuery> CreateQuery(TFbDatabase& database, const QString& sql)
{
    auto query = std::make_unique<TFbQuery>(database, sql);
    query->Prepare();
    return query;
}

std::unique_ptr<TFbStoredProc> CreateStoredProc(TFbDatabase& database, const QString& procedureName)
{
    auto proc = std::make_unique<TFbStoredProc>(database, procedureName);
    proc->Prepare();
    return proc;
}

int ReadCfgIntValue(TFbDatabase& database, int entry, int defaultValue)
{
    const std::unique_ptr<TFbStoredProc> proc = CreateStoredProc(database, QStringLiteral("READ_CFGINTVALUE"));
    proc->ParamByName(QStringLiteral("ID")).SetAsInteger(entry);
    proc->ParamByName(QStringLiteral("DEFVAL")).SetAsInteger(defaultValue);
    proc->ExecProc();
    return proc->ParamByName(QStringLiteral("INTVAL")).AsInteger();
}

QString ReadCfgStrValue(TFbDatabase& database, int entry, const QString& defaultValue)
{
    const std::unique_ptr<TFbStoredProc> proc = CreateStoredProc(database, QStringLiteral("READ_CFGSTRVALUE"));
    proc->ParamByName(QStringLiteral("ID")).SetAsInteger(entry);
    proc->ParamByName(QStringLiteral("DEFVAL")).SetAsString(defaultValue);
    proc->ExecProc();
    return proc->ParamByName(QStringLiteral("STRVAL")).AsString();
}

bool ReadCfgBoolValue(TFbDatabase& database, int entry, bool defaultValue)
{
    const std::unique_ptr<TFbStoredProc> proc = CreateStoredProc(database, QStringLiteral("READ_CFGBOOLVALUE"));
    proc->ParamByName(QStringLiteral("ID")).SetAsInteger(entry);
    proc->ParamByName(QStringLiteral("DEFVAL")).SetAsInteger(defaultValue ? -1 : 0);
    proc->ExecProc();
    return proc->ParamByName(QStringLiteral("BOOLVAL")).AsInteger() != 0;
}

bool HasNewConfig(TFbDatabase& database)
{
    TFBMetaInfo meta(database);
    return HasNewConfig(meta);
}

bool HasNewConfig(TFBMetaInfo& meta)
{
    const QString table = QStringLiteral("SYS_CONFIG");
    return meta.TableExists(table) && meta.ValueExists(table, QStringLiteral("CFG_ID"), 10100)
           && meta.ProcedureExists(QStringLiteral("READ_CONFIG"));
}
