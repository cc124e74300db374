#include "db/fb_api.h"

#include "app/win1252.h"

#include <QDate>

#include <ibase.h>

namespace fb {

Firebird::IMaster* master()
{
    static Firebird::IMaster* const m = Firebird::fb_get_master_interface();
    return m;
}

Firebird::IUtil* util()
{
    static Firebird::IUtil* const u = master()->getUtilInterface();
    return u;
}

Firebird::IProvider* provider()
{
    static Firebird::IProvider* const p = master()->getDispatcher();
    return p;
}

namespace {

const qint64 kFbEpochJulian = QDate(1858, 11, 17).toJulianDay();
const qint64 kYear1Julian = QDate(1, 1, 1).toJulianDay();
constexpr qint64 kMsPerDay = 86'400'000;

} // namespace

TimeStamp fromFbDate(ISC_DATE date, ISC_TIME time)
{
    return (static_cast<qint64>(date) + kFbEpochJulian - kYear1Julian + 1) * kMsPerDay + static_cast<qint64>(time) / 10;
}

void toFbDate(TimeStamp stamp, ISC_DATE& date, ISC_TIME& time)
{
    date = static_cast<ISC_DATE>(stamp / kMsPerDay - 1 + kYear1Julian - kFbEpochJulian);
    time = static_cast<ISC_TIME>((stamp % kMsPerDay) * 10);
}

DbError toDbError(const Firebird::FbException& e, const QString& context)
{
    char buffer[2048];
    util()->formatStatus(buffer, sizeof buffer, e.getStatus());
    // Messages quote names and values in the connection's character set.
    QString text = decodeWin1252(QByteArrayView(buffer, static_cast<qsizetype>(qstrlen(buffer)))).trimmed();
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const int sqlCode = static_cast<int>(isc_sqlcode(e.getStatus()->getErrors()));
    if (!context.isEmpty()) {
        text = context + QStringLiteral(": ") + text;
    }
    return DbError(text, sqlCode);
}

} // namespace fb
