#pragma once

#include <QList>
#include <QString>

// The property memos of a stock record. PART_PROPERTIES holds entries
// separated by "#", each "id|name|value"; CAR_PROPERTIES holds entries
// "name|value". Splitting follows the token functions: the empty memo has no
// entries, "a#" has two (the second empty), a missing field reads as empty.
// All fields are trimmed of blanks and control characters. Names and values
// are raw database text: whoever writes them into XML, HTML or CSV escapes
// them there.

/** One entry of a part property memo. */
struct PartProperty
{
    QString idText; ///< the property id as written, trimmed; may be empty or no number
    QString name;
    QString value;
};

/** One entry of a vehicle property memo. */
struct CarProperty
{
    QString name;
    QString value;
};

QList<PartProperty> ParsePartProperties(const QString& memo);
QList<CarProperty> ParseCarProperties(const QString& memo);

/**
 * The entry's property id: -1 for an empty id, which matches no configured
 * property. An id that is no whole number throws AppError (the conversion
 * error that ends an export run), so a damaged memo is not silently skipped.
 */
int PropertyId(const PartProperty& property);

/**
 * The text without leading and trailing blanks and control characters (codes
 * up to 0x20), the trimming the memo readers use. Unlike QString::trimmed it
 * keeps the no-break space, which is a character of the text here.
 */
QString trimText(const QString& text);
