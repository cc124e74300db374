/*
 * Keeps the table of title fields that the support file offers and the ordered list the user chose
 * from it. LoadAvailable fills the table (Fieldname, DisplayName, FieldValue) from the text file
 * and refuses it when no row has both names. The lookups match names against that table without
 * regard to case, and SetFromString and Add copy whole rows into the chosen list, so each item
 * carries its display name, column name and example value. ToString and Example turn the list into
 * the stored string and the sample title. Lookups find nothing until the table is open, so
 * LoadAvailable has to run before them.
 */
#include "options/title_fields.h"

#include "app/app_error.h"
#include "app/messages.h"
#include "app/string_utils.h"
#include "options/format_registry.h"
#include "table/binary_copy.h"
#include "table/table_text_file.h"

#include <QFileInfo>

namespace {

// Column positions follow the order of the AddField calls in the constructor; reordering those
// calls means changing these values too.
enum Column : int
{
    ColFieldName = 0,
    ColDisplayName = 1,
    ColFieldValue = 2,
};

} // namespace

QString TitleFieldString(const QList<TTitleField>& fields)
{
    QStringList names;
    names.reserve(fields.size());
    // Only the column names are kept: fields named "A" and "B" give "A;B".
    for (const TTitleField& field : fields) {
        names.append(field.FieldName);
    }
    return names.join(QLatin1Char(';'));
}

QString TitleExample(const QList<TTitleField>& fields)
{
    QString text;
    for (const TTitleField& field : fields) {
        // A blank goes before every value, so two values "MOTOR" and "VW" become " MOTOR VW"
        // before the case rule.
        text += QLatin1Char(' ') + field.FieldValue;
    }
    return CapitalizeWords(text, 3);
}

TTitleFieldList::TTitleFieldList()
{
    // Fieldname, DisplayName, FieldValue in this order are columns 0, 1 and 2 of the Column enum.
    m_available.AddField(QStringLiteral("Fieldname"), FieldType::String, 35);
    m_available.AddField(QStringLiteral("DisplayName"), FieldType::String, 35);
    m_available.AddField(QStringLiteral("FieldValue"), FieldType::String, 50);
    // Rows stay ordered by display name, so AvailableDisplayNames and the first match of a lookup
    // come in that order.
    m_available.SetSortField(QStringLiteral("DisplayName"));
}

void TTitleFieldList::LoadAvailable(const QString& supportFolder)
{
    // The chosen list is emptied first, so it is empty even when the load below throws.
    m_items.clear();
    const QString file = findSupportFile(supportFolder, QLatin1String(kTitleFieldsFile));
    if (!QFileInfo(file).isFile()) {
        throw AppError(MessageText("msgTitleFieldsMissing", file));
    }
    // Closing and reopening starts from an empty table, so the rows of an earlier load do not add
    // up with the new ones.
    m_available.Close();
    m_available.Open();
    try {
        LoadTableFromTextFile(m_available, file);
    } catch (const AppError& e) {
        // Closed on failure so Active() is false and every lookup returns nothing rather than a
        // half-read table.
        m_available.Close();
        throw AppError(MessageText("msgTitleFieldsNotRead", QVariantList{file, e.message()}));
    }
    // A list without usable rows (a wrong header, an empty file) would drop
    // every stored title field on the next save: refuse it instead.
    bool usable = false;
    // The loop stops at the first row that has both a column name and a display name; one such row
    // is enough.
    for (int row = 0; row < m_available.RecordCount() && !usable; ++row) {
        usable =
            !m_available.CellText(row, ColFieldName).isEmpty() && !m_available.CellText(row, ColDisplayName).isEmpty();
    }
    if (!usable) {
        m_available.Close();
        throw AppError(MessageText("msgTitleFieldsEmpty", file));
    }
    // The copy is for other tools only; a support folder without write access is normal.
    SaveBinaryCopy(m_available, file);
}

QStringList TTitleFieldList::AvailableDisplayNames() const
{
    QStringList names;
    // Before a load, or after a failed one or Release, the list of names is empty.
    if (!m_available.Active()) {
        return names;
    }
    for (int row = 0; row < m_available.RecordCount(); ++row) {
        names.append(m_available.CellText(row, ColDisplayName));
    }
    return names;
}

TTitleField TTitleFieldList::rowAt(int row) const
{
    // TTitleField starts with the display name, unlike the columns, so the cells are given in its
    // member order.
    return TTitleField{m_available.CellText(row, ColDisplayName),
                       m_available.CellText(row, ColFieldName),
                       m_available.CellText(row, ColFieldValue)};
}

std::optional<TTitleField> TTitleFieldList::findBy(int column, const QString& name) const
{
    if (!m_available.Active() || name.isEmpty()) {
        return std::nullopt;
    }
    for (int row = 0; row < m_available.RecordCount(); ++row) {
        // The comparison ignores case: "eteil_bez" finds the row "ETEIL_BEZ", and the first
        // matching row in display-name order wins.
        if (m_available.CellText(row, column).compare(name, Qt::CaseInsensitive) == 0) {
            return rowAt(row);
        }
    }
    return std::nullopt;
}

std::optional<TTitleField> TTitleFieldList::FindByFieldName(const QString& fieldName) const
{
    return findBy(ColFieldName, fieldName);
}

std::optional<TTitleField> TTitleFieldList::FindByDisplayName(const QString& displayName) const
{
    return findBy(ColDisplayName, displayName);
}

void TTitleFieldList::SetFromString(const QString& titleFields)
{
    m_items.clear();
    // Empty pieces are dropped because findBy refuses an empty name: "A;;B" gives A and B, and an
    // empty string gives an empty list.
    for (const QString& piece : titleFields.split(QLatin1Char(';'))) {
        if (const std::optional<TTitleField> field = FindByFieldName(piece)) {
            m_items.append(*field);
        }
    }
}

int TTitleFieldList::Add(const QString& displayName)
{
    // The display name is trimmed, so " Motor " finds the row "Motor".
    const std::optional<TTitleField> field = FindByDisplayName(displayName.trimmed());
    if (!field) {
        return -1;
    }
    for (const TTitleField& item : m_items) {
        // A field counts as listed when either its display name or its column name matches an
        // item, case aside.
        if (item.DisplayName.compare(field->DisplayName, Qt::CaseInsensitive) == 0
            || item.FieldName.compare(field->FieldName, Qt::CaseInsensitive) == 0) {
            return -1;
        }
    }
    m_items.append(*field);
    // The new item is last, so its position is the size minus one: the third item added returns 2.
    return static_cast<int>(m_items.size()) - 1;
}

bool TTitleFieldList::Remove(int index)
{
    if (index < 0 || index >= m_items.size()) {
        return false;
    }
    m_items.removeAt(index);
    return true;
}

bool TTitleFieldList::MoveUp(int index)
{
    // Position 0 is already at the top and cannot move up.
    if (index <= 0 || index >= m_items.size()) {
        return false;
    }
    m_items.swapItemsAt(index, index - 1);
    return true;
}

bool TTitleFieldList::MoveDown(int index)
{
    // The last position cannot move down: with three items only 0 and 1 are accepted, and with
    // none every index is refused.
    if (index < 0 || index >= m_items.size() - 1) {
        return false;
    }
    m_items.swapItemsAt(index, index + 1);
    return true;
}

void TTitleFieldList::Release()
{
    // After this the lookups return nothing until LoadAvailable runs again.
    m_items.clear();
    m_available.Close();
}
