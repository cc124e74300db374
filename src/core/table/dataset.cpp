/*
 * Keeps a dataset's columns in order and finds them by name through two hash maps, one keyed by
 * the exact spelling and one by the lower-case name, both giving the column's position. Adding a
 * column appends it and records that position. Removing or taking one out shifts every later
 * position, so both maps and each field's stored index are rebuilt from the vector afterwards.
 */
#include "table/dataset.h"

#include "app/app_error.h"
#include "app/messages.h"

Field* Dataset::FindField(const QString& name) const
{
    // Most lookups spell the name as the column does: found without building a lower-case copy.
    const auto exact = m_byExactName.constFind(name);
    if (exact != m_byExactName.constEnd()) {
        return m_fields[static_cast<size_t>(*exact)].get();
    }
    // The fallback ignores case, so "NAME" finds a column named "Name".
    const auto it = m_byName.constFind(name.toLower());
    return it == m_byName.constEnd() ? nullptr : m_fields[static_cast<size_t>(*it)].get();
}

Field& Dataset::FieldByName(const QString& name) const
{
    Field* field = FindField(name);
    if (field == nullptr) {
        throw AppError(MessageText("msgFieldNotFound", name));
    }
    return *field;
}

Field& Dataset::addField(std::unique_ptr<Field> field)
{
    const QString key = field->FieldName().toLower();
    // Duplicates are judged without regard to case: adding "id" after "ID" throws. The check comes
    // before any map or the vector is touched, so a refused add leaves the dataset unchanged.
    if (m_byName.contains(key)) {
        throw AppError(MessageText("msgFieldDuplicate", field->FieldName()));
    }
    // The count before the push is the new field's position, so its index, both map entries and
    // its place in the vector agree.
    field->m_index = FieldCount();
    m_byName.insert(key, FieldCount());
    m_byExactName.insert(field->FieldName(), FieldCount());
    m_fields.push_back(std::move(field));
    return *m_fields.back();
}

void Dataset::removeField(int index)
{
    m_fields.erase(m_fields.begin() + index);
    // Later columns move down one place, e.g. removing index 1 of three turns the old index 2 into
    // 1, so every stored position must be recomputed.
    rebuildIndex();
}

std::unique_ptr<Field> Dataset::takeField(int index)
{
    // The pointer is moved out before the erase, so the erase destroys only the emptied slot and
    // the field itself survives for the caller.
    std::unique_ptr<Field> field = std::move(m_fields[static_cast<size_t>(index)]);
    m_fields.erase(m_fields.begin() + index);
    rebuildIndex();
    return field;
}

void Dataset::clearFields()
{
    m_fields.clear();
    m_byName.clear();
    m_byExactName.clear();
}

void Dataset::rebuildIndex()
{
    m_byName.clear();
    m_byExactName.clear();
    for (size_t i = 0; i < m_fields.size(); ++i) {
        m_fields[i]->m_index = static_cast<int>(i);
        m_byName.insert(m_fields[i]->FieldName().toLower(), static_cast<int>(i));
        m_byExactName.insert(m_fields[i]->FieldName(), static_cast<int>(i));
    }
}
