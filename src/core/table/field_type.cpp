/*
 * Classifies the column kinds, names them for display, and converts between Qt dates and
 * TimeStamp, the millisecond count in which 1 January of the year 1 is day 1. A date's stamp is
 * its midnight, so 1 January of the year 1 maps to 86,400,000, not 0.
 */
#include "table/field_type.h"

#include <QTimeZone>

namespace {

constexpr qint64 kMsPerDay = 86'400'000;
// Julian day number of 1 January of the year 1 (proleptic Gregorian calendar).
const qint64 kJulianDayOfYear1 = QDate(1, 1, 1).toJulianDay();
// Day 9999-12-31 is day (jd - kJulianDayOfYear1 + 1); adding 2 instead gives the start of the
// following day, and subtracting 1 ms gives that date's last millisecond.
const qint64 kMaxStamp = (QDate(9999, 12, 31).toJulianDay() - kJulianDayOfYear1 + 2) * kMsPerDay - 1;

} // namespace

bool isIntegerType(FieldType type)
{
    return type == FieldType::SmallInt || type == FieldType::Integer;
}

bool isTextType(FieldType type)
{
    return type == FieldType::String || type == FieldType::Memo;
}

bool isDateType(FieldType type)
{
    return type == FieldType::DateTime || type == FieldType::Date;
}

QString fieldTypeName(FieldType type)
{
    switch (type) {
    case FieldType::String:
        return QStringLiteral("Text");
    case FieldType::SmallInt:
        return QStringLiteral("SmallInt");
    case FieldType::Integer:
        return QStringLiteral("Integer");
    case FieldType::Float:
        return QStringLiteral("Float");
    case FieldType::DateTime:
        return QStringLiteral("DateTime");
    case FieldType::Date:
        return QStringLiteral("Date");
    case FieldType::Memo:
        return QStringLiteral("Memo");
    case FieldType::Blob:
        return QStringLiteral("Blob");
    }
    return {};
}

TimeStamp toTimeStamp(const QDate& date)
{
    // The +1 makes the first day day 1, so stamps below kMsPerDay fall before the year 1.
    return (date.toJulianDay() - kJulianDayOfYear1 + 1) * kMsPerDay;
}

TimeStamp toTimeStamp(const QDateTime& dateTime)
{
    return toTimeStamp(dateTime.date()) + dateTime.time().msecsSinceStartOfDay();
}

QDateTime fromTimeStamp(TimeStamp stamp)
{
    // The day part counts from 1, so the Julian day is the base plus day minus 1; the remainder is
    // the time of day.
    const qint64 day = stamp / kMsPerDay;
    const qint64 ms = stamp % kMsPerDay;
    return QDateTime(QDate::fromJulianDay(kJulianDayOfYear1 + day - 1),
                     QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)),
                     QTimeZone::utc());
}

// The lower bound is the first millisecond of day 1.
bool isValidTimeStamp(TimeStamp stamp)
{
    return stamp >= kMsPerDay && stamp <= kMaxStamp;
}
