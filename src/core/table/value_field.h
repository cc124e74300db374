#pragma once

#include "table/field.h"

#include <QByteArray>

/**
 * A field that holds its own single value: the parameters of a statement, the
 * inputs and outputs of a procedure call, the computed columns of a query.
 * Always writable; conversions follow the kind of value last set.
 */
class TValueField : public Field
{
public:
    TValueField(const QString& name, FieldType type, int size, int index, bool calculated = false);

    bool IsNull() const override { return m_kind == Kind::Null; }
    QString AsString() const override;
    int AsInteger() const override;
    double AsFloat() const override;
    TimeStamp AsTimeStamp() const override;
    QByteArrayView AsBytes() const override;

    void Clear() override;
    void SetAsString(const QString& value) override;
    void SetAsInteger(int value) override;
    void SetAsFloat(double value) override;
    void SetAsTimeStamp(TimeStamp value) override;
    void SetAsBytes(QByteArrayView value) override;

    enum class Kind
    {
        Null,
        Integer,
        Float,
        TimeStamp,
        Bytes
    };
    Kind ValueKind() const { return m_kind; }
    qint64 Integer64() const { return m_integer; }

private:
    Kind m_kind = Kind::Null;
    qint64 m_integer = 0;
    double m_float = 0;
    QByteArray m_bytes;
};
