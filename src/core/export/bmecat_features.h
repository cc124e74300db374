#pragma once

#include <QString>
#include <QStringList>

class Dataset;
class TBMECat;

// Property features of a BMEcat article, from the record's property memos.
// Names stand outside CDATA and are escaped; values go into CDATA safely.

/** One feature with every value of a configured property id (nothing when the memo has none). */
void WritePropertyFeature(TBMECat& writer, const Dataset& dataset, int propertyId, const QString& featureName);
/** The part property memo as features: consecutive entries of one id form one feature. */
void WritePartPropertyFeatures(TBMECat& writer, const Dataset& dataset);
/** The vehicle property memo as features, one per entry. */
void WriteCarPropertyFeatures(TBMECat& writer, const Dataset& dataset);

/** A feature with one value per entry of values, written with literal tags. */
void WriteFeature(TBMECat& writer, const QString& name, const QStringList& values);
inline void WriteFeature(TBMECat& writer, const QString& name, const QString& value)
{
    WriteFeature(writer, name, QStringList{value});
}
