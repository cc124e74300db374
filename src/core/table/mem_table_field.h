#pragma once

#include "table/field.h"

#include <memory>

class TMemTable;

/** The field of a TMemTable column; kind is memtable::ColumnKind. */
std::unique_ptr<Field>
makeMemTableField(TMemTable& table, const QString& name, FieldType type, int size, int index, int kind);
