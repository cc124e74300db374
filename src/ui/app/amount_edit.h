#pragma once

#include "app/typed_number.h"

#include <QLineEdit>

/**
 * A field for a typed amount or percentage (settings pages). What is typed
 * is read by ParseTypedNumber. Enter with a refused text keeps it for a
 * correction (and does not press the dialog's default button); leaving the
 * field with it brings back the previous value. Either way the reason shows
 * below the field. An accepted value is shown again in the system's
 * notation. Value() is always the last accepted value.
 */
class TAmountEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TAmountEdit(QWidget* parent = nullptr);

    /** The rule of what the field holds; the message file for the reasons of a refusal. */
    void SetRule(const TypedNumberRule& rule, const QString& messageFile);

    double Value() const { return m_value; }
    void SetValue(double value);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool untouched() const;
    void takeTypedText();
    void showRefusal(const TypedNumber& refused);

    TypedNumberRule m_rule = TypedNumberRules::Percent;
    QString m_messageFile;
    double m_value = 0;
};
