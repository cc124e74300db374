#pragma once

#include <QString>

#include <optional>

/**
 * What a field that takes a typed amount (a price, a percentage, a minimum
 * price) holds: how many digits may follow the decimal separator, the
 * largest value, and whether a leading "-" is allowed.
 */
struct TypedNumberRule
{
    int decimals = 2;
    double maximum = 0;
    bool negative = false;
};

namespace TypedNumberRules {

/** Prices and shipping costs of the stock grid: cents, below a hundred million. */
inline constexpr TypedNumberRule Price{2, 99'999'999.99, false};
/** Percentages of the shipping choices: two decimals, at most 1000 %. */
inline constexpr TypedNumberRule Percent{2, 1000, false};
/** The minimum price of the search: whole euros, as the setting stores it. */
inline constexpr TypedNumberRule WholeAmount{0, 999'999'999, false};

} // namespace TypedNumberRules

/** The outcome of reading a typed amount: the value, or why it was refused. */
struct TypedNumber
{
    std::optional<double> value;
    QString messageKey;   // the refusal's message, when there is no value
    QString messageValue; // what goes into that message's "%s" (may be empty)

    bool Accepted() const { return value.has_value(); }
};

/**
 * Reads an amount as people type it, the same under every locale: digits
 * with at most one decimal separator, "," and "." alike, and at most the
 * rule's decimals; surrounding blanks are ignored. A thousands separator
 * cannot be told from a decimal separator, so none is accepted: "1.234,56"
 * (two separators) and "1.234" (three decimals where two are allowed) are
 * refused rather than guessed. Also refused: an empty text, any other
 * character, a "-" unless the rule allows it, a value above the rule's
 * maximum.
 */
TypedNumber ParseTypedNumber(const QString& text, const TypedNumberRule& rule);

/** The German text of a refusal, from the message file. */
QString TypedNumberMessage(const TypedNumber& refused, const QString& messageFile);

/**
 * A value as a field of that rule shows it for editing: the system's decimal
 * separator, no thousands separator, rounded to the rule's decimals; with
 * allDecimals every decimal is written ("29,90"), else trailing zeros go ("2,5").
 * What it gives reads back through ParseTypedNumber.
 */
QString TypedNumberText(double value, const TypedNumberRule& rule, bool allDecimals);
