/*
 * Writes BMEcat FEATURE elements for the article writers. Some are written as literal lines,
 * others through the writer's btFeatures, fsFeature, fsFeatureValue and etFeatures templates. The
 * property features parse the record's PART_PROPERTIES or CAR_PROPERTIES memo on every call, so
 * three WritePropertyFeature calls for one article parse the same memo three times.
 */
#include "export/bmecat_features.h"

#include "export/bmecat_writer.h"
#include "export/property_memo.h"
#include "export/xml_text.h"
#include "table/dataset.h"

namespace {

QString memo(const Dataset& dataset, const char* column)
{
    return dataset.FieldByName(QLatin1String(column)).AsString();
}

} // namespace

// This writes one FEATURE with one FVALUE line per list entry. An empty list still writes the
// FNAME and a closed FEATURE with no value.
void WriteFeature(TBMECat& writer, const QString& name, const QStringList& values)
{
    writer.WriteLine(QStringLiteral("<FEATURE>"));
    writer.WriteLine(QStringLiteral("<FNAME>%1</FNAME>").arg(XmlEscape(name)));
    for (const QString& value : values) {
        writer.WriteLine(QStringLiteral("<FVALUE><![CDATA[%1]]></FVALUE>").arg(CDataSafe(value)));
    }
    writer.WriteLine(QStringLiteral("</FEATURE>"));
}

void WritePropertyFeature(TBMECat& writer, const Dataset& dataset, int propertyId, const QString& featureName)
{
    const QList<PartProperty> entries = ParsePartProperties(memo(dataset, "PART_PROPERTIES"));
    bool open = false;
    for (const PartProperty& entry : entries) {
        // A negative id never matches, so it writes nothing. All entries with the matching id go
        // under one feature, even when they are not adjacent in the memo.
        if (PropertyId(entry) != propertyId || propertyId < 0) {
            continue;
        }
        // The opening templates are written only at the first match, so a record without the
        // property leaves no trace in the output.
        if (!open) {
            writer.WriteTemplate(QStringLiteral("btFeatures"));
            writer.WriteFormatted(QStringLiteral("fsFeature"), featureName);
            open = true;
        }
        writer.WriteFormatted(QStringLiteral("fsFeatureValue"), entry.value);
    }
    if (open) {
        writer.WriteTemplate(QStringLiteral("etFeatures"));
    }
}

void WritePartPropertyFeatures(TBMECat& writer, const Dataset& dataset)
{
    QList<PartProperty> entries = ParsePartProperties(memo(dataset, "PART_PROPERTIES"));
    // An entry with a damaged id belongs to no feature.
    entries.removeIf([](const PartProperty& entry) { return HasDamagedId(entry); });
    if (entries.isEmpty()) {
        return;
    }
    // Adjacent entries with the same id share one FEATURE, named after the first of them. For
    // example, ids 5, 5, 7 give two features with two values and one value. Ids 5, 7, 5 give three
    // features. i == 0 forces the first opening even when the id equals the starting previous of
    // 0.
    int previous = 0;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const int id = PropertyId(entries[i]);
        if (id != previous || i == 0) {
            if (i > 0) {
                writer.WriteLine(QStringLiteral("</FEATURE>"));
            }
            writer.WriteLine(QStringLiteral("<FEATURE>"));
            writer.WriteLine(QStringLiteral("<FNAME>%1</FNAME>").arg(XmlEscape(entries[i].name)));
        }
        writer.WriteLine(QStringLiteral("<FVALUE><![CDATA[%1]]></FVALUE>").arg(CDataSafe(entries[i].value)));
        previous = id;
    }
    // This closes the last open feature. The emptiness check above guarantees that one was opened.
    writer.WriteLine(QStringLiteral("</FEATURE>"));
}

void WriteCarPropertyFeatures(TBMECat& writer, const Dataset& dataset)
{
    // Every car property becomes a separate template-wrapped feature with exactly one value.
    // Unlike part properties, nothing is grouped by id.
    for (const CarProperty& entry : ParseCarProperties(memo(dataset, "CAR_PROPERTIES"))) {
        writer.WriteTemplate(QStringLiteral("btFeatures"));
        writer.WriteFormatted(QStringLiteral("fsFeature"), entry.name);
        writer.WriteFormatted(QStringLiteral("fsFeatureValue"), entry.value);
        writer.WriteTemplate(QStringLiteral("etFeatures"));
    }
}
