/*
 * Holds the selection lists of the search criteria and the keys chosen from them, filling the
 * lists through TDataMod. FillStartLists loads the two root lists. Each setter with a dependent
 * list compares the new key with the held one; on a change it clears the values and lists beneath
 * it and refills the next list with the new key as a bound parameter. So choices are made from the
 * top down: maker before model, main group before sub group before part. The free-text part search
 * and the construction groups go into memory tables whose columns the Define functions set.
 */
#include "search/search_selection.h"

#include "search/search_filter.h"
#include "table/mem_table.h"

#include <tuple>

namespace {

// The dependent queries take the chosen key as a named parameter (:fabcode, :hptgrpnr, :ugrpcode,
// :searchval) instead of putting it into the text.
const QString kCarMakersSql = QStringLiteral("select fabcode, fabbez from kfz_hersteller order by fabbez");
const QString kCarModelsSql = QStringLiteral(
    "select modellgrpcode, modellgrpbez from kfz_modellgrp where (fabcode = :fabcode) order by modellgrpbez");
const QString kMainGroupsSql = QStringLiteral("select hptgrpnr, hptgrptext from part_hgrp order by hptgrptext");
const QString kSubGroupsSql = QStringLiteral(
    "select UGrpCode, ugrptext from part_ugrp where (hptgrpnr = :hptgrpnr) and (enabled = -1) order by ugrptext");
const QString kPartsSql = QStringLiteral(
    "select part_code, part_text from part_kat where (UGrpCode = :ugrpcode) and (enabled=-1) order by part_text");
const QString kPartGroupsSql = QStringLiteral("SELECT * FROM PART_BAUGRP order by baugrp_bez");
const QString kPartSearchSql = QStringLiteral("SELECT * FROM GET_PART_KAT_SEARCH(:searchval)");

// The table is closed and its fields cleared before the new ones are added, so a second call
// replaces the columns rather than adding to them.
void defineOpen(TMemTable& table, const QList<std::tuple<const char*, FieldType, int>>& columns)
{
    table.Close();
    table.ClearFields();
    for (const auto& [name, type, size] : columns) {
        table.AddField(QLatin1String(name), type, size);
    }
    table.Open();
}

} // namespace

TSearchSelection::TSearchSelection(TDataMod& data)
    : m_data(data)
{
}

void TSearchSelection::FillStartLists()
{
    m_data.FillLookupList(&m_carMakers, kCarMakersSql, true, true);
    m_data.FillLookupList(&m_mainGroups, kMainGroupsSql, true, true);
}

void TSearchSelection::FillCarNumbers(int minPrice, bool bruttoPrice)
{
    // The old numbers go first; only the text of each lookup entry is kept, the key is dropped.
    m_carNumbers.clear();
    QList<TzdLookUp> numbers;
    m_data.FillLookupList(&numbers, CarNumbersSql(minPrice, bruttoPrice), true, false);
    for (const TzdLookUp& entry : numbers) {
        m_carNumbers.append(entry.text);
    }
}

void TSearchSelection::LoadPartGroups(TMemTable& tblPartGroup)
{
    m_data.LoadQueryIntoTable(kPartGroupsSql, tblPartGroup);
}

bool TSearchSelection::SetCarMaker(const QString& code)
{
    // Choosing the held maker again returns false and keeps the chosen model and the model list.
    if (code == m_carMaker) {
        return false;
    }
    m_carMaker = code;
    // The model is cleared even for the empty maker, which leaves the model list empty.
    m_carModel.clear();
    m_carModels.clear();
    if (!code.isEmpty()) {
        m_data.FillLookupList(&m_carModels, kCarModelsSql, {{QStringLiteral("fabcode"), code}}, true, true);
    }
    return true;
}

bool TSearchSelection::SetCarModel(const QString& code)
{
    // No list depends on the model, so the result is always false.
    m_carModel = code;
    return false;
}

bool TSearchSelection::SetMainGroup(const QString& number)
{
    if (number == m_mainGroup) {
        return false;
    }
    m_mainGroup = number;
    m_subGroup.clear();
    m_subGroups.clear();
    m_partCode.clear();
    m_parts.clear();
    bool isNumber = false;
    // An empty or non-integer value such as "12a" fails toInt, so the sub groups stay empty.
    const int group = number.toInt(&isNumber);
    if (isNumber) {
        m_data.FillLookupList(&m_subGroups, kSubGroupsSql, {{QStringLiteral("hptgrpnr"), group}}, true, true);
    }
    return true;
}

bool TSearchSelection::SetSubGroup(const QString& code)
{
    if (code == m_subGroup) {
        return false;
    }
    m_subGroup = code;
    m_partCode.clear();
    m_parts.clear();
    if (!code.isEmpty()) {
        // The parts depend only on the sub group code; the main group is not bound here.
        m_data.FillLookupList(&m_parts, kPartsSql, {{QStringLiteral("ugrpcode"), code}}, true, true);
    }
    return true;
}

bool TSearchSelection::SetPartCode(const QString& code)
{
    m_partCode = code;
    return false;
}

void TSearchSelection::SearchParts(const QString& text, TMemTable& tblPartSearch)
{
    // "brems" becomes "BREMS%"; a 70-character text is cut to 59 characters plus "%", 60 in all.
    const QString pattern = text.left(kMaxSearchText).toUpper() + QLatin1Char('%');
    m_data.LoadQueryIntoTable(kPartSearchSql, {{QStringLiteral("searchval"), pattern}}, tblPartSearch);
}

void DefinePartSearchTable(TMemTable& table)
{
    defineOpen(table,
               {{"PART_CODE", FieldType::String, 5},
                {"UGRPTEXT", FieldType::String, 60},
                {"UGRPCODE", FieldType::String, 3},
                {"HPTGRPNR", FieldType::SmallInt, 0},
                {"PART_TEXT", FieldType::String, 40}});
}

void DefinePartGroupTable(TMemTable& table)
{
    defineOpen(table, {{"BAUGRP_ID", FieldType::SmallInt, 0}, {"BAUGRP_BEZ", FieldType::String, 50}});
}
