#pragma once

#include "table/field.h"

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

/**
 * A cursor over records whose columns are found by name, without regard to
 * case, in column order. Implemented by the in-memory table and by the
 * forward-only database query; writers and table operations read only this.
 */
class Dataset
{
public:
    Dataset() = default;
    virtual ~Dataset() = default;
    Dataset(const Dataset&) = delete;
    Dataset& operator=(const Dataset&) = delete;

    int FieldCount() const { return static_cast<int>(m_fields.size()); }
    Field& Fields(int index) const { return *m_fields[static_cast<size_t>(index)]; }
    /** The column of that name, or nullptr. */
    Field* FindField(const QString& name) const;
    /** The column of that name; AppError when there is none. */
    Field& FieldByName(const QString& name) const;

    virtual bool Active() const = 0;
    virtual void First() = 0;
    virtual void Next() = 0;
    virtual bool Eof() const = 0;
    /** Number of records, or -1 when the dataset cannot tell without reading them all. */
    virtual int RecordCount() const = 0;
    virtual bool IsEmpty() const { return Eof() && RecordCount() <= 0; }

protected:
    Field& addField(std::unique_ptr<Field> field);
    void removeField(int index);
    /** Removes a column and hands its field to the caller (to add it again elsewhere). */
    std::unique_ptr<Field> takeField(int index);
    void clearFields();
    static void setFieldSize(Field& field, int size) { field.m_size = size; }

private:
    void rebuildIndex();

    std::vector<std::unique_ptr<Field>> m_fields;
    QHash<QString, int> m_byName;      // lower-case name → index
    QHash<QString, int> m_byExactName; // name as the column spells it → index
};
