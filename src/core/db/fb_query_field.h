#pragma once

#include "table/field.h"

#include <memory>

class TFbQuery;

/** The field of a result column of a TFbQuery: reads the current row of the output buffer. */
std::unique_ptr<Field>
makeFbQueryField(TFbQuery& query, const QString& name, FieldType type, int size, int index, int column);
