#pragma once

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
 * Defines the export list's columns on a closed table: the stored ones, then
 * the record id "RecId", with the vehicle columns' labels and tags and the
 * display formats of the grids. Older parts databases lack EBAY and
 * SONDERVERSAND and keep MOTARTBEZ at 15 characters.
 */
void DefineExportTable(TMemTable& table, bool withEbay = true, bool withSonderversand = true, int motartbezWidth = 30);
