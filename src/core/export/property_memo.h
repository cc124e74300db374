#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The property memos of a stock record. PART_PROPERTIES holds entries
// separated by "#", each "id|name|value"; CAR_PROPERTIES holds entries
// "name|value". Splitting follows the token functions: the empty memo has no
// entries, "a#" has two (the second empty), a missing field reads as empty.
// A part property whose id is neither empty nor a whole number is damaged:
// it matches no configured property and is left out wherever an id number is
// needed, so one bad entry never ends an export. Text comparisons of ids (the
// property filter) still see it as written.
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
 * The entry's property id: -1 for an empty or damaged id, which matches no
 * configured property. A damaged id is noted for TakeDamagedPropertyIds.
 */
int PropertyId(const PartProperty& property);

/** True when the id is written but is no whole number; such an id is noted for TakeDamagedPropertyIds. */
bool HasDamagedId(const PartProperty& property);

/**
 * The damaged ids (as written, trimmed, each once) that PropertyId and
 * HasDamagedId met on this thread since the last call; the list starts empty
 * again. The export run takes them after each record to report them.
 */
QStringList TakeDamagedPropertyIds();

/**
 * The text without leading and trailing blanks and control characters (codes
 * up to 0x20), the trimming the memo readers use. Unlike QString::trimmed it
 * keeps the no-break space, which is a character of the text here.
 */
QString trimText(const QString& text);
