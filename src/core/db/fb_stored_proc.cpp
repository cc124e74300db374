/*
 * Runs a stored procedure as an EXECUTE PROCEDURE statement built from the procedure's parameter
 * list in the system tables. Prepare does the work once: it reads the input and output parameter
 * names, builds the statement with a ":name" marker for each input, and prepares the inner query.
 * ParamByName and ExecProc both call Prepare first, so either may be used before the other.
 */
#include "db/fb_stored_proc.h"

#include "app/messages.h"
#include "db/db_error.h"

#include <QRegularExpression>

TFbStoredProc::TFbStoredProc(TFbDatabase& database, const QString& procedureName)
    : m_database(database)
    , m_name(procedureName.trimmed().toUpper())
    , m_query(database)
{
}

void TFbStoredProc::Prepare()
{
    if (m_query.Prepared()) {
        return;
    }
    // The name becomes part of the statement: only a plain identifier is accepted.
    static const QRegularExpression identifier(QStringLiteral("^[A-Z][A-Z0-9_$]*$"));
    // Only a letter followed by letters, digits, "_" or "$" passes, so a name such as MY-PROC
    // raises an error naming it.
    if (!identifier.match(m_name).hasMatch()) {
        throw DbError(MessageText("msgDbProcName", m_name));
    }
    TFbQuery params(
        m_database,
        QStringLiteral("select rdb$parameter_name, rdb$parameter_type from rdb$procedure_parameters "
                       "where rdb$procedure_name = :name order by rdb$parameter_type, rdb$parameter_number"));
    params.ParamByName(QStringLiteral("name")).SetAsString(m_name);
    m_inputs.clear();
    m_outputs.clear();
    // rdb$parameter_type is 0 for inputs and 1 for outputs. Ordering by type and number keeps each
    // list in the procedure's declared order.
    for (params.Open(); !params.Eof(); params.Next()) {
        const QString param = params.Fields(0).AsString().trimmed();
        (params.Fields(1).AsInteger() == 0 ? m_inputs : m_outputs).append(param);
    }
    params.Close();

    // For inputs A and B the statement reads "execute procedure NAME(:A, :B)", and each marker
    // becomes a query parameter of that name.
    QString sql = QStringLiteral("execute procedure ") + m_name;
    if (!m_inputs.isEmpty()) {
        QStringList markers;
        for (const QString& input : m_inputs) {
            markers.append(QLatin1Char(':') + input);
        }
        sql += QLatin1Char('(') + markers.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    m_query.SetSQL(sql);
    m_query.Prepare(); // fails with the server's message when the procedure does not exist
}

Field& TFbStoredProc::ParamByName(const QString& name)
{
    Prepare();
    // Inputs are searched first, so a name that is both an input and an output gives the input.
    if (TValueField* input = m_query.FindParam(name)) {
        return *input;
    }
    if (Field* output = m_query.FindField(name)) {
        return *output;
    }
    throw DbError(MessageText("msgDbProcNoParam", QVariantList{m_name, name}));
}

void TFbStoredProc::ExecProc()
{
    Prepare();
    m_query.ExecSQL();
}
