/*
 * Fills string lists and key-and-text lookup lists from a query. Each fill builds a TFbQuery on
 * the caller's connection, binds params through openQuery, then reads rows until Eof. A query that
 * throws leaves the list cleared if clear was set, with no rows added.
 */
#include "db/combo_utils.h"

#include "db/fb_query.h"

namespace {

// Prepared, parameters bound, opened. The query object lives on the caller's
// stack, so its handles are released whichever way the caller leaves.
void openQuery(TFbQuery& query, const QVariantMap& params)
{
    query.Prepare();
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        query.ParamByName(it.key()).SetValue(it.value());
    }
    query.Open();
}

} // namespace

void FillStringList(QStringList& list,
                    TFbDatabase& db,
                    const QString& sql,
                    const QVariantMap& params,
                    bool emptyFirst,
                    bool clear)
{
    if (clear) {
        list.clear();
    }
    TFbQuery query(db, sql);
    openQuery(query, params);
    // Added only after the query opened, so a failing query adds no empty entry either.
    if (emptyFirst) {
        list.append(QString());
    }
    for (; !query.Eof(); query.Next()) {
        list.append(query.Fields(0).AsString());
    }
}

void FillLookupItems(QList<TzdLookUp>& list,
                     TFbDatabase& db,
                     const QString& sql,
                     const QVariantMap& params,
                     bool clear)
{
    if (clear) {
        list.clear();
    }
    TFbQuery query(db, sql);
    openQuery(query, params);
    // Decided once before the loop: a single-column query uses its first column as both key and
    // text.
    const int textColumn = query.FieldCount() > 1 ? 1 : 0;
    for (; !query.Eof(); query.Next()) {
        list.append({query.Fields(0).Value(), query.Fields(textColumn).AsString()});
    }
}
