/*
 * Defines the stock record's column list once and derives its name list from it.
 * IsComputedStockColumn recognises the three client-side columns. SetCarFieldLabels walks
 * kCarFieldNames and kCarFieldLabels side by side, giving each vehicle field the dataset has its
 * label and tag 1. Tag 1 is what the Zedor article writer later picks up to write those fields as
 * features.
 */
#include "db/stock_record.h"

#include "app/string_utils.h"
#include "table/dataset.h"

// The order here is the order StockRecordColumnNames returns. String columns carry a third value,
// for example 60 for ETEIL_BEZ. Integer, SmallInt, Float, Memo, Date and DateTime columns give
// only a name and a type.
const QList<ColumnDef>& StockRecordColumns()
{
    using T = FieldType;
    // clang-format off
    static const QList<ColumnDef> columns = {
        {QStringLiteral("LAGER_NR"), T::Integer},          {QStringLiteral("FAHRZEUG_NR"), T::String, 10},
        {QStringLiteral("SCHWACKECODE"), T::String, 8},     {QStringLiteral("ETEIL_BEZ"), T::String, 60},
        {QStringLiteral("EINBAU_SEITE"), T::String, 3},     {QStringLiteral("VKPREIS"), T::Float},
        {QStringLiteral("ImageFileName"), T::String, 512},  {QStringLiteral("PART_CODE"), T::String, 5},
        {QStringLiteral("RABATT_SATZ"), T::SmallInt},       {QStringLiteral("UST_SATZ"), T::Float},
        {QStringLiteral("ANZAHL"), T::SmallInt},            {QStringLiteral("QUALITY"), T::String, 1},
        {QStringLiteral("FABCODE"), T::String, 3},          {QStringLiteral("FABBEZ"), T::String, 35},
        {QStringLiteral("MODELLGRPCODE"), T::String, 6},    {QStringLiteral("MODELLGRPBEZ"), T::String, 30},
        {QStringLiteral("TYPBEZ"), T::String, 50},          {QStringLiteral("KW"), T::SmallInt},
        {QStringLiteral("PS"), T::SmallInt},                {QStringLiteral("HUBRAUM"), T::SmallInt},
        {QStringLiteral("TUEREN"), T::SmallInt},            {QStringLiteral("KAT"), T::SmallInt},
        {QStringLiteral("KATART"), T::String, 3},           {QStringLiteral("MOTART"), T::String, 1},
        {QStringLiteral("BAUZEIT"), T::String, 15},         {QStringLiteral("PROD_BEGIN"), T::SmallInt},
        {QStringLiteral("PROD_END"), T::SmallInt},          {QStringLiteral("AUFBAU"), T::String, 20},
        {QStringLiteral("WERKSCODE"), T::String, 30},       {QStringLiteral("LP_KFZ"), T::SmallInt},
        {QStringLiteral("UGRPTEXT"), T::String, 60},        {QStringLiteral("VERSANDKOSTEN"), T::Float},
        {QStringLiteral("EZL"), T::DateTime},               {QStringLiteral("LAUFLEISTUNG"), T::String, 10},
        {QStringLiteral("FAHRGESTELNR"), T::String, 17},    {QStringLiteral("FARBE"), T::String, 30},
        {QStringLiteral("KBANR"), T::String, 7},            {QStringLiteral("MOTARTBEZ"), T::String, 15},
        {QStringLiteral("VKPREIS_GEW"), T::Float},          {QStringLiteral("KFZ_ID"), T::Integer},
        {QStringLiteral("PART_PROPERTIES"), T::Memo},       {QStringLiteral("CAR_PROPERTIES"), T::Memo},
        {QStringLiteral("EBAY"), T::SmallInt},              {QStringLiteral("SONDERVERSAND"), T::SmallInt},
        {QStringLiteral("BJ"), T::String, 10},              {QStringLiteral("INS_DATE"), T::DateTime},
        {QStringLiteral("UPD_DATE"), T::DateTime},          {QStringLiteral("LAST_MODIFIED"), T::Date},
    };
    // clang-format on
    return columns;
}

bool IsComputedStockColumn(const QString& name)
{
    // The comparison ignores case, so "bj" or "imagefilename" also count as computed. Every other
    // name gives false, including names that are not in the column list.
    return name.compare(QLatin1String("ImageFileName"), Qt::CaseInsensitive) == 0
           || name.compare(QLatin1String("BJ"), Qt::CaseInsensitive) == 0
           || name.compare(QLatin1String("LAST_MODIFIED"), Qt::CaseInsensitive) == 0;
}

QStringList StockRecordColumnNames()
{
    // Only the names are copied, in column order. For example, the first two entries give LAGER_NR
    // and FAHRZEUG_NR.
    QStringList names;
    for (const ColumnDef& c : StockRecordColumns()) {
        names.append(c.name);
    }
    return names;
}

void SetCarFieldLabels(Dataset& dataset)
{
    // Both constant arrays are Latin-1 text, and both hold 13 tokens separated by ';'.
    const QString names = QString::fromLatin1(kCarFieldNames);
    const QString labels = QString::fromLatin1(kCarFieldLabels);
    // Token i of the names pairs with token i of the labels: FABBEZ gets KFZ_HERST, HUBRAUM gets
    // KFZ_CCM, and KBANR gets KFZ_KBA. TokenCount is evaluated again on each pass of the loop.
    for (int i = 0; i < TokenCount(names, QLatin1Char(';')); ++i) {
        // FindField gives null for a column the dataset lacks, so that name and its label are
        // skipped without an error.
        if (Field* field = dataset.FindField(GetToken(names, QLatin1Char(';'), i))) {
            field->SetDisplayLabel(GetToken(labels, QLatin1Char(';'), i));
            // Tag 1 is the mark WriteZedorArticle checks to write the field as a feature under its
            // display label.
            field->SetTag(1);
        }
    }
}
