#pragma once

#include <QDateTime>
#include <QString>

/** The kinds of value a dataset column holds. */
enum class FieldType
{
    String,   ///< Windows-1252 text of at most Size characters
    SmallInt, ///< 16-bit integer
    Integer,  ///< 32-bit integer
    Float,    ///< double
    DateTime, ///< date and time of day
    Date,     ///< date only
    Memo,     ///< text of any length
    Blob      ///< bytes of any length
};

bool isIntegerType(FieldType type);
bool isTextType(FieldType type); ///< String and Memo
bool isDateType(FieldType type); ///< DateTime and Date
QString fieldTypeName(FieldType type);

// Date-times are naive wall-clock values (no time zone), counted as
// milliseconds since the start of 1 January of the year 1, that day being day
// 1: midnight of 1 January 2000 is 63,082,368,000,000. The export-list files
// store exactly this number. Outside the table they are QDateTime in UTC, so
// no daylight-saving gap ever moves a stored time.
using TimeStamp = qint64;

TimeStamp toTimeStamp(const QDateTime& dateTime);
TimeStamp toTimeStamp(const QDate& date);
QDateTime fromTimeStamp(TimeStamp stamp);
/** Whether the stamp lies in the years 1..9999 (anything else is damaged data). */
bool isValidTimeStamp(TimeStamp stamp);
