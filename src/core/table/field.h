#pragma once

#include "table/field_type.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <QVariant>

/**
 * One column of a dataset, seen at the dataset's current record. Writers,
 * table operations and the grid read values through this interface, whatever
 * the dataset is (in-memory table or database query).
 *
 * Reading a null value gives the empty text, 0 or an invalid date-time.
 * Conversions follow the column kind: AsString of a number is its text,
 * AsInteger of a text parses it (AppError when it is no number).
 */
class Field
{
public:
    Field(QString name, FieldType type, int size, int index);
    virtual ~Field() = default;
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    const QString& FieldName() const { return m_name; }
    FieldType DataType() const { return m_type; }
    /** Width in characters for text columns, 0 otherwise. */
    int Size() const { return m_size; }
    /** Position in the dataset's column order. */
    int Index() const { return m_index; }

    /** Computed per record, never stored (in files) and never copied. */
    bool Calculated() const { return m_calculated; }
    /** Maintained by the dataset (the record id); never stored and never copied. */
    bool Internal() const { return m_internal; }

    const QString& DisplayLabel() const { return m_displayLabel.isEmpty() ? m_name : m_displayLabel; }
    void SetDisplayLabel(const QString& label) { m_displayLabel = label; }
    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }
    /** Format pattern for DisplayText: "0.00", "#,##0.00" for numbers, "dd.mm.yyyy" for dates. */
    const QString& DisplayFormat() const { return m_displayFormat; }
    void SetDisplayFormat(const QString& format) { m_displayFormat = format; }

    virtual bool IsNull() const = 0;
    /** The value as text: Windows-1252 text decoded, numbers and dates in the system's form. */
    virtual QString AsString() const;
    virtual int AsInteger() const = 0;
    virtual double AsFloat() const = 0;
    virtual TimeStamp AsTimeStamp() const = 0;
    /**
     * The Windows-1252 bytes of a text or memo value (the raw bytes of a blob)
     * without copying; valid until the dataset moves or changes. Empty for
     * other kinds.
     */
    virtual QByteArrayView AsBytes() const = 0;

    QDateTime AsDateTime() const;
    /** Typed value: int, double, QDateTime (UTC, naive), QString or QByteArray; invalid when null. */
    QVariant Value() const;
    /** The value as shown to the user: DisplayFormat applied, empty when null. */
    QString DisplayText() const;

    // Writing is possible only while the dataset edits or inserts a record;
    // read-only datasets throw AppError.
    virtual void Clear();
    virtual void SetAsString(const QString& value);
    virtual void SetAsInteger(int value);
    virtual void SetAsFloat(double value);
    virtual void SetAsTimeStamp(TimeStamp value);
    /** Text and memo: Windows-1252 bytes as they are (cut to the width for text). */
    virtual void SetAsBytes(QByteArrayView value);
    void SetAsDateTime(const QDateTime& value);
    /** Sets from a typed value; an invalid QVariant clears. */
    void SetValue(const QVariant& value);

protected:
    void setCalculated(bool calculated) { m_calculated = calculated; }
    void setInternal(bool internal) { m_internal = internal; }
    [[noreturn]] void readOnlyError() const;
    // Text read as the kind asked for; AppError naming the field when it is none.
    qint64 textToInteger(const QString& text) const;
    double textToFloat(const QString& text) const;
    TimeStamp textToTimeStamp(const QString& text) const;
    // A stored, not-null value of this column's kind read as another kind, the
    // way the row-holding datasets convert: integer and date kinds keep
    // integer, Float keeps floating, text kinds are parsed from AsString.
    int storedAsInteger(qint64 integer, double floating) const;
    double storedAsFloat(qint64 integer, double floating) const;
    TimeStamp storedAsTimeStamp(qint64 integer) const;

    friend class Dataset; // renumbers m_index when columns are removed

private:
    QString m_name;
    QString m_displayLabel;
    QString m_displayFormat;
    FieldType m_type;
    int m_size;
    int m_index;
    int m_tag = 0;
    bool m_calculated = false;
    bool m_internal = false;
};

/** Copies src's value into dst, converting between compatible kinds. */
void CopyFieldValue(const Field& src, Field& dst);
/** Whether a value of kind from can be copied into a column of kind to. */
bool FieldTypesCompatible(FieldType from, FieldType to);
