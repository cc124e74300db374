#pragma once

#include "db/fb_database.h"
#include "table/dataset.h"
#include "table/value_field.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <functional>

namespace Firebird {
class IStatement;
class IResultSet;
class IMessageMetadata;
} // namespace Firebird

class TFbQueryField;

namespace fb {
class Status;
}

/**
 * A prepared SQL statement with ":name" parameters; as a Dataset it is the
 * forward-only cursor over the result rows, with typed fields:
 * VARCHAR/CHAR → text of the declared width (CHAR without its trailing
 * blanks), SMALLINT, INTEGER, DOUBLE PRECISION (and NUMERIC, which dialect 1
 * keeps as double), TIMESTAMP/DATE → date-time, BLOB text → memo, other BLOB
 * → bytes. A statement prepared once can be opened many times with new
 * parameter values, which is what repeated per-record lookups rely on.
 */
class TFbQuery : public Dataset, public TFbStatementOwner
{
public:
    explicit TFbQuery(TFbDatabase& database, const QString& sql = QString());
    ~TFbQuery() override;

    void SetSQL(const QString& sql);
    const QString& SQL() const { return m_sql; }

    void Prepare();
    bool Prepared() const { return m_statement != nullptr; }

    int ParamCount() const { return static_cast<int>(m_params.size()); }
    TValueField& Params(int index) const { return *m_params[static_cast<size_t>(index)]; }
    /** The parameter of that name (without ":", not case-sensitive); DbError when there is none. */
    TValueField& ParamByName(const QString& name) const;
    TValueField* FindParam(const QString& name) const;

    /**
     * Result columns to leave out (the dataset does not offer them), and text
     * columns to declare narrower than the database does (values are cut).
     * Both take effect at the next Prepare.
     */
    void RemoveResultColumn(const QString& name);
    void SetResultColumnWidth(const QString& name, int width);
    /** A column the database does not deliver, computed by the OnCalcFields handler for every row read. */
    Field& AddCalculatedField(const QString& name, FieldType type, int size = 0);
    /** The order of the columns by name; columns not named follow in their own order. */
    void SetFieldOrder(const QStringList& names);
    void SetOnCalcFields(std::function<void(TFbQuery&)> handler) { m_onCalcFields = std::move(handler); }

    void Open();
    void Close();
    /** Runs a statement that returns no rows. */
    void ExecSQL();

    bool Active() const override { return m_cursor != nullptr || m_singletonRow; }
    /** Reopens when rows have been read already: the cursor only goes forward. */
    void First() override;
    void Next() override;
    bool Eof() const override { return m_eof; }
    int RecordCount() const override { return -1; }

    void releaseHandles() override;
    void closeCursors() override { closeCursor(); }
    void connectionDestroyed() override;

private:
    friend class TFbQueryField;

    void buildFields();
    void execute();
    void fillInput();
    void fetch();
    void closeCursor();
    QByteArrayView blobValue(int column) const;
    bool columnIsNull(int column) const;

    TFbDatabase& m_database;
    QString m_sql;
    QByteArray m_parsedSql;   // ":name" replaced by "?"
    QStringList m_paramOrder; // parameter name of each "?", in order
    std::vector<std::unique_ptr<TValueField>> m_params;
    QSet<QString> m_removedColumns;
    QHash<QString, int> m_widthOverrides;
    struct CalcDef
    {
        QString name;
        FieldType type;
        int size;
    };
    QStringList m_fieldOrder;
    std::vector<CalcDef> m_calcDefs;
    std::function<void(TFbQuery&)> m_onCalcFields;

    // One status object for the calls of every Open, Next and Close: repeated lookups allocate none per call.
    std::unique_ptr<fb::Status> m_status;
    Firebird::IStatement* m_statement = nullptr;
    Firebird::IMessageMetadata* m_inMeta = nullptr;
    Firebird::IMessageMetadata* m_outMeta = nullptr;
    Firebird::IResultSet* m_cursor = nullptr;
    QByteArray m_inBuffer;
    QByteArray m_outBuffer;

    struct OutColumn
    {
        unsigned type;
        int subType;
        int scale;
        unsigned length;
        unsigned offset;
        unsigned nullOffset;
        int width; // declared (or overridden) text width
        int field; // index of the dataset field, -1 when removed
    };
    std::vector<OutColumn> m_columns;
    struct InColumn
    {
        unsigned type;
        unsigned length;
        int scale;
        unsigned offset;
        unsigned nullOffset;
        int param; // index into m_params
    };
    std::vector<InColumn> m_inColumns;
    mutable std::vector<QByteArray> m_blobCache;
    mutable std::vector<bool> m_blobLoaded;

    bool m_hasCalculated = false; // whether fetch must clear and compute calculated fields
    bool m_eof = true;
    bool m_fetchedPastFirst = false;
    bool m_singletonRow = false; // EXECUTE PROCEDURE: one output row, no cursor
    bool m_isSelect = false;
    bool m_databaseAlive = true; // false once the connection object is gone
};
