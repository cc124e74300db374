/*
 * Keeps a numeric line edit in step with its last accepted value. SetValue stores the number and
 * shows it through TypedNumberText. untouched compares the shown text with that rendering to tell
 * whether anything was typed. Enter and leaving the field both parse the text under the current
 * rule and accept or refuse it.
 */
#include "app/amount_edit.h"

#include "app/enter_key.h"
#include "app/input_message.h"

TAmountEdit::TAmountEdit(QWidget* parent)
    : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setMaxLength(20);
    // The field shows 0 under the default Percent rule until SetRule replaces the rule.
    SetValue(0);
    connect(this, &QLineEdit::editingFinished, this, &TAmountEdit::takeTypedText);
}

void TAmountEdit::SetRule(const TypedNumberRule& rule, const QString& messageFile)
{
    m_rule = rule;
    m_messageFile = messageFile;
    // The stored value is shown again under the new rule, so a value set before SetRule takes the
    // new notation.
    SetValue(m_value);
}

void TAmountEdit::SetValue(double value)
{
    m_value = value;
    setText(TypedNumberText(value, m_rule, false));
}

void TAmountEdit::keyPressEvent(QKeyEvent* event)
{
    if (IsEnterKey(*event) && !untouched()) {
        const TypedNumber typed = ParseTypedNumber(text(), m_rule);
        if (!typed.Accepted()) {
            showRefusal(typed);
            selectAll();
            // Accepting the event stops it here, so it does not travel on to the parent dialog.
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

bool TAmountEdit::untouched() const
{
    // A stored value is kept as it is (all its decimals) until something else is typed.
    return text() == TypedNumberText(m_value, m_rule, false);
}

void TAmountEdit::takeTypedText()
{
    if (untouched()) {
        return;
    }
    const TypedNumber typed = ParseTypedNumber(text(), m_rule);
    if (typed.Accepted()) {
        SetValue(*typed.value);
        return;
    }
    // The previous text comes back first, so the message appears under a field that already holds
    // the old value.
    SetValue(m_value);
    showRefusal(typed);
}

void TAmountEdit::showRefusal(const TypedNumber& refused)
{
    ShowInputMessage(this, QRect(), TypedNumberMessage(refused, m_messageFile));
}
