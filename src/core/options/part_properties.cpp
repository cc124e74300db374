/*
 * Keeps one format's criteria choice in a memory table whose MARKIERT column marks the chosen
 * rows. Either Load fills the rows from the database or from a list read earlier. Both then mark
 * them from the stored KritList through MarkKritList. The page reads and changes rows by index,
 * and Save writes ComposeKritList of the table back. The table stays filled until Release, and
 * Save does nothing while it is closed.
 */
#include "options/part_properties.h"

#include "app/ini_file.h"
#include "db/data_mod.h"
#include "options/format_registry.h"
#include "options/general_settings.h"

#include <QSet>

namespace {

const QString kId = QStringLiteral("KRIT_ID");
const QString kName = QStringLiteral("KRIT_BEZ");
const QString kChosen = QStringLiteral("MARKIERT");

// Works on the current record. Edit and Post are skipped when MARKIERT already holds the wanted
// value. A null cell, as on a freshly loaded row, is always written.
void setChosenHere(TMemTable& criteria, bool chosen)
{
    Field& field = criteria.FieldByName(kChosen);
    if (!field.IsNull() && (field.AsInteger() != 0) == chosen) {
        return;
    }
    criteria.Edit();
    field.SetAsInteger(chosen ? 1 : 0);
    criteria.Post();
}

// The column position of name, for the cell reads that take no current record.
int column(const TMemTable& criteria, const QString& name)
{
    return criteria.FieldByName(name).Index();
}

} // namespace

const QString TPartProperties::kCriteriaSql = QStringLiteral("select * from view_part_krit order by krit_bez");

// The columns are defined once, but the table is not opened here, so Loaded stays false until a
// Load.
TPartProperties::TPartProperties()
{
    m_criteria.AddField(kId, FieldType::Integer);
    m_criteria.AddField(kName, FieldType::String, 50);
    m_criteria.AddField(kChosen, FieldType::SmallInt);
}

void TPartProperties::Load(TDataMod& data, const TIniFile& ini, const QString& section)
{
    // The rows come in kCriteriaSql order (by name), which is also the order KritList is composed
    // in.
    data.LoadQueryIntoTable(kCriteriaSql, m_criteria);
    MarkKritList(m_criteria, ReadKey(ini, section, FormatKeys::KritList));
}

void TPartProperties::Load(const QList<Criterion>& criteria, const TIniFile& ini, const QString& section)
{
    // Close and Open empty the table before the rows are appended. MARKIERT is set afterwards by
    // MarkKritList.
    m_criteria.Close();
    m_criteria.Open();
    Field& id = m_criteria.FieldByName(kId);
    Field& name = m_criteria.FieldByName(kName);
    m_criteria.DisableControls();
    for (const Criterion& c : criteria) {
        m_criteria.Append();
        id.SetAsInteger(c.id);
        name.SetAsString(c.name);
        m_criteria.Post();
    }
    m_criteria.EnableControls();
    m_criteria.First();
    MarkKritList(m_criteria, ReadKey(ini, section, FormatKeys::KritList));
}

void TPartProperties::Save(TIniBatch& batch, const QString& section) const
{
    // A table that was never loaded holds no choice; the stored one stays.
    if (!Loaded()) {
        return;
    }
    WriteKey(batch, section, FormatKeys::KritList, KritList());
}

void TPartProperties::Release()
{
    m_criteria.Close();
}

int TPartProperties::Count() const
{
    // Zero while unloaded, so the page shows no rows instead of reading a closed table.
    return Loaded() ? m_criteria.RecordCount() : 0;
}

QString TPartProperties::Name(int row) const
{
    // Name, Id and Chosen read cells by 0-based row without moving the current record.
    return m_criteria.CellText(row, column(m_criteria, kName));
}

int TPartProperties::Id(int row) const
{
    return m_criteria.CellValue(row, column(m_criteria, kId)).toInt();
}

bool TPartProperties::Chosen(int row) const
{
    return m_criteria.CellValue(row, column(m_criteria, kChosen)).toInt() != 0;
}

void TPartProperties::SetChosen(int row, bool chosen)
{
    // SetRecNo counts from 1, hence row + 1. When it returns false, nothing is changed.
    if (m_criteria.SetRecNo(row + 1)) {
        setChosenHere(m_criteria, chosen);
    }
}

void TPartProperties::SetAllChosen(bool chosen)
{
    // The loop leaves the table at its end, so the first row is made current again at the end.
    if (!Loaded()) {
        return;
    }
    m_criteria.DisableControls();
    for (m_criteria.First(); !m_criteria.Eof(); m_criteria.Next()) {
        setChosenHere(m_criteria, chosen);
    }
    m_criteria.EnableControls();
    m_criteria.First();
}

QString TPartProperties::KritList() const
{
    return ComposeKritList(m_criteria);
}

void MarkKritList(TMemTable& criteria, const QString& kritList)
{
    // The text is split at commas, empty pieces are skipped and each piece is trimmed.
    // Non-integers are dropped, and duplicates collapse in the set. For example, "3, 7,,x,7" gives
    // {3, 7}. An id with no row in the table simply marks nothing.
    QSet<int> ids;
    for (const QString& piece : kritList.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = piece.trimmed().toInt(&ok);
        if (ok) {
            ids.insert(id);
        }
    }
    criteria.DisableControls();
    for (criteria.First(); !criteria.Eof(); criteria.Next()) {
        setChosenHere(criteria, ids.contains(criteria.FieldByName(kId).AsInteger()));
    }
    criteria.EnableControls();
    criteria.First();
}

// A closed table gives an empty list. For example, rows (7 chosen), (3 not), (5 chosen) give
// "7,5".
QString ComposeKritList(const TMemTable& criteria)
{
    QStringList ids;
    if (!criteria.Active()) {
        return QString();
    }
    const int idColumn = column(criteria, kId);
    const int chosenColumn = column(criteria, kChosen);
    const int count = criteria.RecordCount();
    for (int row = 0; row < count; ++row) {
        if (criteria.CellValue(row, chosenColumn).toInt() != 0) {
            ids.append(QString::number(criteria.CellValue(row, idColumn).toInt()));
        }
    }
    return ids.join(QLatin1Char(','));
}
