#pragma once

#include "db/data_mod.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class TFbDatabase;

// Filling selection lists from a query. Each call prepares its own query on
// the connection and releases it when done, also when the query fails. Values
// the user chose go into params and are bound to the statement's ":name"
// parameters (names without ":"), never into the SQL text.

/**
 * Clears list first when clear is set; then runs sql, adds an empty entry
 * when emptyFirst is set, and the text of the first column of every row.
 */
void FillStringList(QStringList& list,
                    TFbDatabase& db,
                    const QString& sql,
                    const QVariantMap& params,
                    bool emptyFirst,
                    bool clear);

/**
 * Clears list first when clear is set; then runs sql and adds one entry per
 * row: the key is the first column, the text the second (the first again
 * when the query has one column).
 */
void FillLookupItems(QList<TzdLookUp>& list,
                     TFbDatabase& db,
                     const QString& sql,
                     const QVariantMap& params,
                     bool clear);
