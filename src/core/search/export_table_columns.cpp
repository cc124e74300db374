/*
 * Holds one list of the stored export-list columns and builds a memory table's field definitions
 * from it. ExportTableColumns returns a function-local static list, so every caller sees the same
 * columns in the same order. DefineExportTable walks that list and leaves out or resizes columns
 * according to the database features. It then appends the record id and applies labels and display
 * formats. The field definitions are cleared first, so each call replaces any earlier definition.
 */
#include "search/export_table_columns.h"

#include "db/data_mod.h"
#include "db/stock_record.h"
#include "table/mem_table.h"

// The list is built once, on the first call, and is returned by reference. Entries without a third
// value take the size ColumnDef holds when none is given.
const QList<ColumnDef>& ExportTableColumns()
{
    using T = FieldType;
    // clang-format off
    static const QList<ColumnDef> columns = {
        {QStringLiteral("LAGER_NR"), T::Integer},          {QStringLiteral("FAHRZEUG_NR"), T::String, 10},
        {QStringLiteral("SCHWACKECODE"), T::String, 8},     {QStringLiteral("ETEIL_BEZ"), T::String, 60},
        {QStringLiteral("EINBAU_SEITE"), T::String, 3},     {QStringLiteral("VKPREIS"), T::Float},
        {QStringLiteral("RABATT_SATZ"), T::SmallInt},       {QStringLiteral("VKPREIS_GEW"), T::Float},
        {QStringLiteral("ANZAHL"), T::SmallInt},            {QStringLiteral("QUALITY"), T::String, 1},
        {QStringLiteral("FABBEZ"), T::String, 35},          {QStringLiteral("MODELLGRPBEZ"), T::String, 30},
        {QStringLiteral("TYPBEZ"), T::String, 50},          {QStringLiteral("KW"), T::SmallInt},
        {QStringLiteral("PS"), T::SmallInt},                {QStringLiteral("HUBRAUM"), T::SmallInt},
        {QStringLiteral("TUEREN"), T::SmallInt},            {QStringLiteral("KAT"), T::SmallInt},
        {QStringLiteral("KATART"), T::String, 3},           {QStringLiteral("MOTART"), T::String, 1},
        {QStringLiteral("MOTARTBEZ"), T::String, 30},       {QStringLiteral("BAUZEIT"), T::String, 15},
        {QStringLiteral("PROD_BEGIN"), T::SmallInt},        {QStringLiteral("PROD_END"), T::SmallInt},
        {QStringLiteral("AUFBAU"), T::String, 20},          {QStringLiteral("WERKSCODE"), T::String, 30},
        {QStringLiteral("KBANR"), T::String, 7},            {QStringLiteral("PART_CODE"), T::String, 5},
        {QStringLiteral("UST_SATZ"), T::Float},             {QStringLiteral("LP_KFZ"), T::SmallInt},
        {QStringLiteral("FABCODE"), T::String, 3},          {QStringLiteral("UGRPTEXT"), T::String, 60},
        {QStringLiteral("VERSANDKOSTEN"), T::Float},        {QStringLiteral("MODELLGRPCODE"), T::String, 6},
        {QStringLiteral("EZL"), T::DateTime},               {QStringLiteral("LAUFLEISTUNG"), T::String, 10},
        {QStringLiteral("FAHRGESTELNR"), T::String, 17},    {QStringLiteral("FARBE"), T::String, 30},
        {QStringLiteral("KFZ_ID"), T::Integer},             {QStringLiteral("PART_PROPERTIES"), T::Memo},
        {QStringLiteral("CAR_PROPERTIES"), T::Memo},        {QStringLiteral("HasImages"), T::SmallInt},
        {QStringLiteral("EBAY"), T::SmallInt},              {QStringLiteral("SONDERVERSAND"), T::SmallInt},
        {QStringLiteral("BJ"), T::String, 10},              {QStringLiteral("ImageFileName"), T::String, 512},
        {QStringLiteral("INS_DATE"), T::DateTime},          {QStringLiteral("UPD_DATE"), T::DateTime},
        {QStringLiteral("LAST_MODIFIED"), T::DateTime},
    };
    // clang-format on
    return columns;
}

void DefineExportTable(TMemTable& table, const DbFeatures& features, LastModifiedKind lastModified)
{
    // Dropping the earlier definitions keeps a second call from adding every column twice.
    table.ClearFields();
    for (const ColumnDef& c : ExportTableColumns()) {
        // EBAY and SONDERVERSAND are left out entirely when the database lacks them, so such a
        // table has neither field. The names are matched case-sensitively against the list's
        // spelling.
        if ((!features.HasEBay() && c.name == QLatin1String("EBAY"))
            || (!features.HasSpecialShipping() && c.name == QLatin1String("SONDERVERSAND"))) {
            continue;
        }
        // MOTARTBEZ takes its width from the features instead of the listed 30; the header gives
        // 15 characters for older databases. Every other column keeps its listed size.
        const int size = c.name == QLatin1String("MOTARTBEZ") ? features.ModelNameWidth() : c.size;
        // With Computed, LAST_MODIFIED becomes a calculated field that is filled when a row is
        // read. With Stored it is an ordinary field like the rest.
        if (lastModified == LastModifiedKind::Computed && c.name == QLatin1String("LAST_MODIFIED")) {
            table.AddCalculatedField(c.name, c.type, size);
        } else {
            table.AddField(c.name, c.type, size);
        }
    }
    // The record id comes after all stored columns, so it is never part of ExportTableColumns
    // itself.
    table.AddRecIdField();
    // Every search table and export list carries the vehicle labels (the Zedor
    // features are written from them) and the display formats of the grids:
    // set here, so no table of stock rows can be made without them.
    SetCarFieldLabels(table);
    // Display formats are applied last, once every field, RecId included, exists.
    TDataMod::SetFieldDisplayFormats(table);
}
