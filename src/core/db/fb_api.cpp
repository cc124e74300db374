/*
 * Gives this layer's sources the client's master, util and dispatcher interfaces, converts between
 * Firebird's date and time pair and the program's millisecond time stamp, and turns a Firebird
 * exception into DbError. That DbError carries the formatted text and the codes read from the
 * status vector, which ClassifyDbFailure uses.
 */
#include "db/fb_api.h"

#include "app/win1252.h"

#include <QDate>

#include <ibase.h>

namespace fb {

Firebird::IMaster* master()
{
    // A function-local static is initialised on the first call only, so the interface is fetched
    // once and every later call returns the same pointer.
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
    // The stamp counts milliseconds from the day before 1 January of year 1, so that day itself is
    // day 1; the Firebird time, in ten-thousandths of a second, is divided by 10. Example: date 0
    // and time 36 000 000 give (days from 1 Jan 1 to 17 Nov 1858, plus 1) × 86 400 000 + 3 600
    // 000.
    return (static_cast<qint64>(date) + kFbEpochJulian - kYear1Julian + 1) * kMsPerDay + static_cast<qint64>(time) / 10;
}

void toFbDate(TimeStamp stamp, ISC_DATE& date, ISC_TIME& time)
{
    // The inverse of fromFbDate: whole days of the stamp less the one-day offset, shifted back to
    // Firebird's epoch; the leftover milliseconds times 10 become the time.
    date = static_cast<ISC_DATE>(stamp / kMsPerDay - 1 + kYear1Julian - kFbEpochJulian);
    time = static_cast<ISC_TIME>((stamp % kMsPerDay) * 10);
}

namespace {

// The codes of a status vector: (kind, value) pairs up to isc_arg_end, where a
// counted string takes a length and a pointer.
DbErrorCodes statusCodes(const intptr_t* vector)
{
    DbErrorCodes codes;
    // No vector: every code stays empty or 0.
    if (vector == nullptr) {
        return codes;
    }
    for (const intptr_t* p = vector; *p != isc_arg_end;) {
        const intptr_t kind = *p++;
        // A counted string occupies two slots (length and pointer) after its kind, every other
        // kind one value slot.
        if (kind == isc_arg_cstring) {
            p += 2;
            continue;
        }
        const intptr_t value = *p++;
        if (kind == isc_arg_gds) {
            codes.gds.append(static_cast<qint64>(value));
        } else if (kind == isc_arg_unix && codes.unixError == 0) {
            codes.unixError = static_cast<int>(value);
        } else if (kind == isc_arg_win32 && codes.windowsError == 0) {
            codes.windowsError = static_cast<int>(value);
        }
    }
    return codes;
}

} // namespace

DbError toDbError(const Firebird::FbException& e, const QString& context)
{
    char buffer[2048];
    // Longer texts are cut to the 2048-byte buffer; qstrlen then finds the end that formatStatus
    // wrote.
    util()->formatStatus(buffer, sizeof buffer, e.getStatus());
    // Messages quote names and values in the connection's character set.
    QString text = decodeWin1252(QByteArrayView(buffer, static_cast<qsizetype>(qstrlen(buffer)))).trimmed();
    // Multi-line status texts become a single line, e.g. for a message box or a log line.
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (!context.isEmpty()) {
        text = context + QStringLiteral(": ") + text;
    }
    return DbError(text, statusCodes(e.getStatus()->getErrors()));
}

} // namespace fb
