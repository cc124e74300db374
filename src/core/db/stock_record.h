#pragma once

#include "table/column_def.h"

#include <QList>
#include <QStringList>

class Dataset;

/**
 * The stock record: the columns of the stock query in their order. Three of
 * them are computed on the client (ImageFileName, BJ, LAST_MODIFIED); the
 * stock procedure delivers the others.
 */
const QList<ColumnDef>& StockRecordColumns();
bool IsComputedStockColumn(const QString& name);
QStringList StockRecordColumnNames();

/** The vehicle columns and their labels, paired by position. */
inline constexpr char kCarFieldNames[] =
    "FABBEZ;MODELLGRPBEZ;TYPBEZ;KW;PS;HUBRAUM;TUEREN;KATART;BAUZEIT;AUFBAU;WERKSCODE;MOTARTBEZ;KBANR";
inline constexpr char kCarFieldLabels[] = "KFZ_HERST;KFZ_MODELL;KFZ_TYP;KFZ_KW;KFZ_PS;KFZ_CCM;KFZ_TUEREN;KFZ_KATART;"
                                          "KFZ_BAUZEIT;KFZ_AUFBAU;KFZ_WERKSCODE;KFZ_MOTORART;KFZ_KBA";

/** Marks every vehicle column the dataset has with tag 1 and gives it its label. */
void SetCarFieldLabels(Dataset& dataset);
