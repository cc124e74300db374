#pragma once

#include "db/fb_database.h"
#include "db/fb_query.h"
#include "db/fb_stored_proc.h"

#include <QString>
#include <QStringList>

#include <memory>

/**
 * Questions about a database's metadata, answered from the Firebird system
 * tables. Names are the database's own identifiers as the system tables store
 * them (upper case for everything created without quotes); the blanks that
 * pad the stored names are ignored. Every question runs its own prepared
 * query and frees it before returning; database errors propagate as DbError.
 *
 * Names never become part of the SQL text of a metadata lookup: they are bound
 * as parameters, so any text may be asked about (it simply does not exist).
 *
 * The questions are virtual so that a caller's decision logic (HasNewConfig)
 * can be watched by a subclass that forwards to the real answers.
 */
class TFBMetaInfo
{
public:
    /** Kinds 0 and 1 share the relation tables; views answer as tables. */
    enum class ObjectKind
    {
        Table = 0,
        View = 1,
        Procedure = 2
    };

    /** The connection stays the caller's and must outlive this object. */
    explicit TFBMetaInfo(TFbDatabase& database);
    virtual ~TFBMetaInfo() = default;
    TFBMetaInfo(const TFBMetaInfo&) = delete;
    TFBMetaInfo& operator=(const TFBMetaInfo&) = delete;

    virtual bool ObjectExists(const QString& name, ObjectKind kind);
    virtual bool TableExists(const QString& name);
    virtual bool ProcedureExists(const QString& name);
    /**
     * The column names of a table or view, or the parameter names of a
     * procedure, without their padding; empty when there is no such object.
     * Columns come in their defined order; procedure inputs before outputs.
     */
    virtual QStringList GetColumnNames(const QString& name, ObjectKind kind);
    /** Whether the object has that column or parameter; the column name is compared without regard to case. */
    virtual bool HasColumn(const QString& name, const QString& column, ObjectKind kind);
    virtual bool ColumnExists(const QString& table, const QString& column);
    /**
     * Whether the table holds a row whose column has that value. False
     * without querying the table when the table or the column does not exist.
     * Table and column must be written into the statement, and SQL dialect 1
     * has no quoted identifiers: a table or column that exists but is no plain
     * identifier (letters A–Z, digits, "_", "$"; the column in any case) cannot
     * be asked about and gives DbError.
     */
    virtual bool ValueExists(const QString& table, const QString& column, int value);

private:
    TFbDatabase& m_database;
};

/** A query on the connection with the statement text set and prepared (DbError when it does not prepare). */
std::unique_ptr<TFbQuery> CreateQuery(TFbDatabase& database, const QString& sql);
/** A call of the procedure, prepared; DbError when the procedure does not exist. */
std::unique_ptr<TFbStoredProc> CreateStoredProc(TFbDatabase& database, const QString& procedureName);

// The older configuration mechanism: one procedure per value kind, run once per read.
int ReadCfgIntValue(TFbDatabase& database, int entry, int defaultValue);
QString ReadCfgStrValue(TFbDatabase& database, int entry, const QString& defaultValue);
/** The procedure takes -1 for true and 0 for false; any value but 0 reads as true. */
bool ReadCfgBoolValue(TFbDatabase& database, int entry, bool defaultValue);

/**
 * Whether the database offers the newer configuration mechanism: the table
 * SYS_CONFIG exists, holds the version entry 10100 in CFG_ID, and the
 * procedure READ_CONFIG exists — asked in that order, stopping at the first no.
 */
bool HasNewConfig(TFbDatabase& database);
bool HasNewConfig(TFBMetaInfo& meta);
