#pragma once

#include "table/field_type.h"

#include <QString>

/** A column as a table definition names it. */
struct ColumnDef
{
    QString name;
    FieldType type;
    int size = 0; // width of text columns
};
