#pragma once

#include <QDateTime>
#include <QString>

// Number and date texts as the user's system writes them, and the small
// pattern language of column display formats ("0.00", "#,##0.00",
// "dd.mm.yyyy", "dd.mm.yyyy hh:nn:ss").

QChar SystemDecimalSeparator();
QChar SystemThousandSeparator();

/** The shortest text that reads back as the same double, with the system's decimal separator. */
QString FloatToText(double value);
/**
 * Parses a number written with the system's decimal separator or with ".",
 * without thousands separators; false when it is none.
 */
bool TextToFloat(const QString& text, double& value);

/**
 * A number by a pattern: the digits after the "." give the decimals ("0" a
 * fixed one, "#" an optional one); a "," before the "." asks for thousands
 * grouping. Separators are the system's.
 */
QString FormatFloatPattern(const QString& pattern, double value);

/**
 * A date-time by a pattern of d, dd, m, mm, yy, yyyy, h, hh, n, nn (minutes),
 * s, ss, z, zzz; any other character is copied, text in double quotes too.
 */
QString FormatDateTimePattern(const QString& pattern, const QDateTime& value);

/** "dd.mm.yyyy", plus " hh:nn:ss" when the time is not midnight: the German short form. */
QString DateTimeToText(const QDateTime& value, bool dateOnly);
/** Reads "dd.mm.yyyy[ hh:nn[:ss]]" or ISO 8601; false when it is neither. */
bool TextToDateTime(const QString& text, QDateTime& value);
