#pragma once

#include "table/mem_table.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The title line of an advertised part is composed of columns of the stock
// record. Which columns can be chosen, under which name and with which example
// value, is listed in "titlefields.dat" of the format support folder; the
// choice is stored as the column names joined by ";" (key TitleFields).

inline constexpr char kTitleFieldsFile[] = "titlefields.dat";

/** One field of the title line. */
struct TTitleField
{
    QString DisplayName;
    QString FieldName;
    QString FieldValue;

    bool operator==(const TTitleField&) const = default;
};

/** The column names of the list in order, joined by ";" (no ";" at the end; empty for an empty list). */
QString TitleFieldString(const QList<TTitleField>& fields);

/**
 * The example title: every example value preceded by one blank (so the text
 * starts with a blank), then the word-case rule of the title: a word of more
 * than 3 characters without a digit keeps its first character and has the
 * rest lower-cased. MOTOR, VW, GOLF IV give " Motor VW Golf IV".
 */
QString TitleExample(const QList<TTitleField>& fields);

/**
 * The fields that can be chosen (the table of "titlefields.dat": Fieldname,
 * DisplayName, FieldValue, kept ordered by DisplayName) and the chosen list.
 *
 * Names are compared without regard to case everywhere, as the CSV writer
 * finds the columns of a title: a stored "eteil_bez" is the row "ETEIL_BEZ".
 */
class TTitleFieldList
{
public:
    TTitleFieldList();

    /**
     * Reads "titlefields.dat" of the support folder (file name matched without
     * regard to case) and writes its binary copy beside it when the folder
     * allows; a read-only folder is passed over. A missing or damaged file, or
     * one that offers no field, throws AppError naming the file. The chosen
     * list is emptied.
     */
    void LoadAvailable(const QString& supportFolder);

    /** The fields that can be chosen, ordered by DisplayName. */
    TMemTable& Available() { return m_available; }
    QStringList AvailableDisplayNames() const;

    /** The available field of that column name, or of that display name; letter case aside. */
    std::optional<TTitleField> FindByFieldName(const QString& fieldName) const;
    std::optional<TTitleField> FindByDisplayName(const QString& displayName) const;

    const QList<TTitleField>& Items() const { return m_items; }

    /**
     * Fills the list from a stored title-field string: every ";"-separated
     * piece that names an available field adds that field, in the order of
     * the string; other pieces are dropped.
     */
    void SetFromString(const QString& titleFields);
    QString ToString() const { return TitleFieldString(m_items); }
    QString Example() const { return TitleExample(m_items); }

    /**
     * Adds the available field of that display name at the end. Returns its
     * position, or -1 when no field has that name or the field is listed
     * already (nothing changes then).
     */
    int Add(const QString& displayName);
    bool Remove(int index);
    /** Moves the item one place up (down); false at the end of the list or for a position outside it. */
    bool MoveUp(int index);
    bool MoveDown(int index);

    /** Empties the list and closes the table of available fields. */
    void Release();

private:
    std::optional<TTitleField> findBy(int column, const QString& name) const;
    TTitleField rowAt(int row) const;

    TMemTable m_available;
    QList<TTitleField> m_items;
};
