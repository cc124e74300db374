#pragma once

#include "db/fb_query.h"

#include <QStringList>

/**
 * A call of a stored procedure with named inputs and outputs, prepared once
 * and run as often as needed: set the inputs with ParamByName, ExecProc, then
 * read the outputs (ParamByName finds them too, as the callers are used to).
 */
class TFbStoredProc
{
public:
    TFbStoredProc(TFbDatabase& database, const QString& procedureName);

    /** Looks up the parameters and prepares the call; DbError when the procedure does not exist. */
    void Prepare();
    bool Prepared() const { return m_query.Prepared(); }

    /** An input parameter, or after ExecProc an output value; DbError when there is neither. */
    Field& ParamByName(const QString& name);
    const QStringList& InputNames() const { return m_inputs; }
    const QStringList& OutputNames() const { return m_outputs; }

    void ExecProc();

private:
    TFbDatabase& m_database;
    QString m_name;
    QStringList m_inputs;
    QStringList m_outputs;
    TFbQuery m_query;
};
