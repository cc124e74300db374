/*
 * Turns the current record of a dataset into export texts (part titles, vehicle descriptions,
 * property lines and values, CSV cells) and looks up part-code categories in a mapping table.
 * Every property text comes from parsing the record's PART_PROPERTIES memo with
 * ParsePartProperties. Lookups by id go through matchesId, which skips entries with no id or a
 * damaged one. The category lookups leave the mapping table's cursor on the found row, or put it
 * back where it was. The functions keep no state of their own.
 */
#include "export/export_functions.h"

#include "app/format.h"
#include "app/ini_file.h"
#include "app/settings_keys.h"
#include "export/property_memo.h"
#include "table/dataset.h"
#include "table/mem_table.h"

namespace {

// Column names of the part-code mapping table searched by FindCategory and FindCategoryBySide.
const QString kPartCode = QStringLiteral("PARTCODE");
const QString kDestCode = QStringLiteral("DESTCODE");
const QString kSide = QStringLiteral("ES");

// The column is looked up by name on every call, once per value.
QString textOf(const Dataset& dataset, const char* column)
{
    return dataset.FieldByName(QLatin1String(column)).AsString();
}

// A null value counts as 0, so a null TUEREN prints as "0 TÜREN" in the long description.
int integerOf(const Dataset& dataset, const char* column)
{
    const Field& field = dataset.FieldByName(QLatin1String(column));
    return field.IsNull() ? 0 : field.AsInteger();
}

QString partPropertiesOf(const Dataset& dataset)
{
    return textOf(dataset, "PART_PROPERTIES");
}

// An entry without id or with a damaged one matches nothing, not even a configured id of -1.
bool matchesId(const PartProperty& property, int propertyId)
{
    // The checks short-circuit in this order, so PropertyId is reached only for an entry with a
    // non-empty id that HasDamagedId does not flag.
    return !property.idText.isEmpty() && !HasDamagedId(property) && PropertyId(property) == propertyId;
}

} // namespace

int ReadPropertyId(const QString& settingsFile, const TextKey& key)
{
    return TIniFile(settingsFile).ReadInteger(kSettingsSection, key.Name(), 0);
}

QString PartTitle(const Dataset& dataset, const QString& nameColumn, const QString& groupColumn)
{
    const QString name = dataset.FieldByName(nameColumn).AsString();
    const QString group = dataset.FieldByName(groupColumn).AsString();
    // An empty group is "not found" on purpose: the title then ends in " ()",
    // which the portals have always received.
    if (!group.isEmpty() && name.contains(group)) {
        return name;
    }
    // Example: name "Door Left" with group "Door" stays "Door Left"; with group "Hood" it becomes
    // "Door Left (Hood)".
    return FormatText(QStringLiteral("%s (%s)"), {name, group});
}

bool FindCategory(TMemTable& mapping, const QString& partCode, QString& category)
{
    // Locate keeps the cursor where it was when it finds nothing, and finds
    // the first row in the table's order (the first inserted of equal codes).
    if (!mapping.Active() || !mapping.Locate(kPartCode, partCode)) {
        return false;
    }
    // The category is read from the row that Locate made current.
    category = trimText(mapping.FieldByName(kDestCode).AsString());
    return true;
}

bool FindCategoryBySide(TMemTable& mapping, const QString& partCode, const QString& side, QString& category)
{
    if (!mapping.Active()) {
        return false;
    }
    const Field& code = mapping.FieldByName(kPartCode);
    const Field& es = mapping.FieldByName(kSide);
    // Both branches move the cursor, so the record number is saved to restore it when nothing
    // matches.
    const int saved = mapping.RecNo();
    bool found = false;
    if (mapping.SortField().compare(kPartCode, Qt::CaseInsensitive) == 0) {
        // Kept ordered by the code: the rows of one code follow each other, so
        // a hash lookup of the first one and a short walk are enough.
        if (mapping.Locate(kPartCode, partCode)) {
            // On a table sorted by code, the walk ends at the first row with another code.
            // Example: rows (A,L),(A,R),(B,L); Locate "A" lands on (A,L). Side "R" is found on the
            // second row, and side "X" stops at (B,L).
            for (; !mapping.Eof() && code.AsString() == partCode; mapping.Next()) {
                if (es.AsString() == side) {
                    found = true;
                    break;
                }
            }
        }
    } else {
        // Without that order, the whole table is scanned from the first row, and the first match
        // in table order wins.
        for (mapping.First(); !mapping.Eof(); mapping.Next()) {
            if (code.AsString() == partCode && es.AsString() == side) {
                found = true;
                break;
            }
        }
    }
    if (!found) {
        mapping.SetRecNo(saved);
        return false;
    }
    // The cursor stays on the matching row.
    category = trimText(mapping.FieldByName(kDestCode).AsString());
    return true;
}

bool CarDescription(QString& text, const Dataset& dataset, bool longForm)
{
    if (longForm) {
        text = FormatText(QStringLiteral("Hersteller: %s<br>Baureihe: %s (%s)<br>Typausführung: %s<br>"
                                         "Aufbau: %s %d TÜREN<br>Motor: %s %d PS / %d KW / %d ccm<br>"
                                         "Bauzeit: %s<br><br>"),
                          {textOf(dataset, "FABBEZ"),
                           textOf(dataset, "MODELLGRPBEZ"),
                           textOf(dataset, "WERKSCODE"),
                           textOf(dataset, "TYPBEZ"),
                           textOf(dataset, "AUFBAU"),
                           integerOf(dataset, "TUEREN"),
                           textOf(dataset, "MOTARTBEZ"),
                           integerOf(dataset, "PS"),
                           integerOf(dataset, "KW"),
                           integerOf(dataset, "HUBRAUM"),
                           textOf(dataset, "BAUZEIT")});
        // Every property, unfiltered: "name value<br>".
        for (const PartProperty& property : ParsePartProperties(partPropertiesOf(dataset))) {
            text += property.name + u' ' + property.value + QLatin1String("<br>");
        }
    } else {
        // Example: FABBEZ "VW", MODELLGRPBEZ "Golf", MOTARTBEZ "1.6", WERKSCODE "1J", HUBRAUM
        // 1595, KW 74, BAUZEIT "1998-2004" give "VW Golf 1.6 (1J) 1595 ccm 74 KW 1998-2004".
        text = FormatText(QStringLiteral("%s %s %s"),
                          {textOf(dataset, "FABBEZ"), textOf(dataset, "MODELLGRPBEZ"), textOf(dataset, "MOTARTBEZ")});
        const Field& worksCode = dataset.FieldByName(QStringLiteral("WERKSCODE"));
        if (!worksCode.IsNull() && !worksCode.AsString().isEmpty()) {
            text = FormatText(QStringLiteral("%s (%s)"), {text, worksCode.AsString()});
        }
        text = FormatText(QStringLiteral("%s %d ccm %d KW %s"),
                          {text, integerOf(dataset, "HUBRAUM"), integerOf(dataset, "KW"), textOf(dataset, "BAUZEIT")});
    }
    return !text.isEmpty();
}

void PropertyLines(const Dataset& dataset,
                   const QString& separator,
                   const QString& lineEnd,
                   QString& text,
                   const QStringList& propertyFilter)
{
    // Cleared first, so an empty filter leaves empty text rather than the caller's old text.
    text.clear();
    QStringList wanted;
    // Filter items are trimmed and empty ones dropped; e.g. {"12", " 7", ""} becomes {"12", "7"}.
    for (const QString& id : propertyFilter) {
        const QString trimmed = trimText(id);
        if (!trimmed.isEmpty()) {
            wanted.append(trimmed);
        }
    }
    if (wanted.isEmpty()) {
        return;
    }
    for (const PartProperty& property : ParsePartProperties(partPropertiesOf(dataset))) {
        // The entry's own id is compared as stored, without trimming, but without regard to case.
        if (!property.idText.isEmpty() && wanted.contains(property.idText, Qt::CaseInsensitive)) {
            // Example: name "Colour", separator ":", value "red", lineEnd "<br>" give "Colour :
            // red<br>".
            text += property.name + u' ' + separator + u' ' + property.value + lineEnd;
        }
    }
}

void PropertyValue(const QString& memo, int propertyId, QString& value)
{
    // Cleared first, so no match leaves an empty value. The loop stops at the first match.
    value.clear();
    for (const PartProperty& property : ParsePartProperties(memo)) {
        if (matchesId(property, propertyId)) {
            value = property.value;
            return;
        }
    }
}

void PropertyValues(const QString& memo, int propertyId, QString& value)
{
    QStringList values;
    for (const PartProperty& property : ParsePartProperties(memo)) {
        // Every matching entry is collected, in memo order.
        if (matchesId(property, propertyId)) {
            values.append(property.value);
        }
    }
    // Example: values "red" and "blue" give "red, blue".
    value = values.join(QLatin1String(", "));
}

bool FieldHasValue(const Dataset& dataset, const QString& column)
{
    const Field* field = dataset.FindField(column);
    // FindField lets a missing column count as having no value.
    return field != nullptr && !field->IsNull() && !field->AsString().isEmpty();
}

void CsvQuote(const QString& text, QString& out)
{
    // Every cell of every row comes through here: one pass over the text, one
    // allocation, written in place.
    qsizetype quotes = 0;
    // Quotes are counted to size the cell exactly: length plus one per quote plus the two outer
    // quotes. Example: ab"c gives 4 + 1 + 2 = 7 characters, "ab""c". A CR or LF becomes one blank,
    // so it does not change the count.
    for (const QChar c : text) {
        quotes += c == u'"' ? 1 : 0;
    }
    QString cell(text.size() + quotes + 2, Qt::Uninitialized);
    QChar* dst = cell.data();
    *dst++ = u'"';
    for (const QChar c : text) {
        if (c == u'"') {
            *dst++ = u'"';
            *dst++ = u'"';
        } else if (c == u'\r' || c == u'\n') {
            *dst++ = u' ';
        } else {
            *dst++ = c;
        }
    }
    *dst = u'"';
    // The built cell replaces out's previous content.
    out = std::move(cell);
}
