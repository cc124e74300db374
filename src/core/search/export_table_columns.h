#pragma once

#include "db/db_version_rules.h"
#include "table/column_def.h"

#include <QList>
#include <QString>

class TMemTable;

/**
 * The stored columns of the export list in their order: the stock record's
 * columns plus HasImages and the derived ones, as saved export lists hold them.
 */
const QList<ColumnDef>& ExportTableColumns();

/**
 * How a table of stock rows keeps LAST_MODIFIED: stored as it was copied or
 * loaded (the export list), or computed whenever a row is read (the search
 * result).
 */
enum class LastModifiedKind
{
    Stored,
    Computed
};

/**
 * Defines the export list's columns on a closed table: the stored ones, then
 * the record id "RecId", with the vehicle columns' labels and tags and the
 * display formats of the grids. Older parts databases lack EBAY and
 * SONDERVERSAND and keep MOTARTBEZ at 15 characters (DbFeatures).
 */
void DefineExportTable(TMemTable& table,
                       const DbFeatures& features = DbFeatures(),
                       LastModifiedKind lastModified = LastModifiedKind::Stored);
