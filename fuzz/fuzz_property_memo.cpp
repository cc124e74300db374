// Feeds arbitrary text to the property-memo readers as the database hands
// them a part's memos: the input's first half is PART_PROPERTIES, the rest
// CAR_PROPERTIES. The parsers, the id checks and every writer of the memos
// (the value look-ups of the CSV rows, the HTML description tables and
// placeholders) must take any text without crashing, hanging or reading out
// of bounds.

#include "export/export_functions.h"
#include "export/html_description.h"
#include "export/property_memo.h"
#include "fuzz_support.h"
#include "search/export_table_columns.h"
#include "table/mem_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TMemTable* record = [] {
        auto* t = new TMemTable;
        DefineExportTable(*t);
        t->Open();
        t->Append();
        t->FieldByName(QStringLiteral("LAGER_NR")).SetAsInteger(4711);
        t->FieldByName(QStringLiteral("ETEIL_BEZ")).SetAsString(QStringLiteral("Au\u00dfenspiegel"));
        t->FieldByName(QStringLiteral("KFZ_ID")).SetAsInteger(12);
        t->Post();
        return t;
    }();
    static const QStringList filter{QStringLiteral("1"), QStringLiteral("12"), QStringLiteral(" 7 "), QString()};

    const QByteArray bytes = Fuzz::Bytes(data, size);
    const qsizetype half = bytes.size() / 2;
    // Memos come as Latin-1 from the database; UTF-8 here reaches every character as well.
    const QString partMemo = QString::fromUtf8(bytes.left(half));
    const QString carMemo = QString::fromUtf8(bytes.mid(half));

    for (const PartProperty& property : ParsePartProperties(partMemo)) {
        const int id = PropertyId(property);
        const bool damaged = HasDamagedId(property);
        Fuzz::Expect(!damaged || id == -1, "a damaged id matches no property");
        Fuzz::Expect(!damaged || !property.idText.isEmpty(), "an empty id is not damaged");
        Fuzz::Expect(trimText(property.name) == property.name, "names are trimmed");
    }
    for (const CarProperty& property : ParseCarProperties(carMemo)) {
        Fuzz::Expect(trimText(property.value) == property.value, "values are trimmed");
    }
    QString value;
    PropertyValue(partMemo, 12, value);
    PropertyValues(partMemo, 1, value);

    record->Edit();
    record->FieldByName(QStringLiteral("PART_PROPERTIES")).SetAsString(partMemo);
    record->FieldByName(QStringLiteral("CAR_PROPERTIES")).SetAsString(carMemo);
    record->Post();
    (void)PartPropertyTable(*record, filter);
    (void)CarDataTable(*record, QStringLiteral("Fahrzeugdaten"), filter);
    const QHash<QString, QString> values = PlaceholderValues(*record, {QStringLiteral("Farbe")});
    (void)FillHtmlTemplate(QStringLiteral("<p>$ETEIL_BEZ $Farbe $Farbeinnen $</p>"), values);
    (void)TakeDamagedPropertyIds();
    return 0;
}
