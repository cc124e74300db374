#pragma once

// Access to the Firebird client's object interface for this layer's sources.

#include "db/db_error.h"
#include "table/field_type.h"

#include <firebird/Interface.h>
#include <ibase.h>

namespace fb {

Firebird::IMaster* master();
Firebird::IUtil* util();
/** The client's dispatcher, which routes to the embedded engine or a server. */
Firebird::IProvider* provider();

/** A status object that throws Firebird::FbException on error and disposes itself. */
class Status : public Firebird::ThrowStatusWrapper
{
public:
    Status()
        : Firebird::ThrowStatusWrapper(master()->getStatus())
    {
    }
    ~Status() { dispose(); }
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;
};

/** The text of a Firebird error, lines joined, and its SQL code. */
DbError toDbError(const Firebird::FbException& e, const QString& context = QString());

/**
 * Runs f(status) and turns a Firebird error into DbError (prefixed by
 * context when given).
 */
template <typename F> auto guarded(const QString& context, F f) -> decltype(f(std::declval<Status&>()))
{
    Status status;
    try {
        return f(status);
    } catch (const Firebird::FbException& e) {
        throw toDbError(e, context);
    }
}

/**
 * The same with a status object the caller keeps for repeated calls: a
 * lookup run per record then allocates no status of its own per call.
 */
template <typename F> auto guarded(Status& status, F f) -> decltype(f(status))
{
    try {
        return f(status);
    } catch (const Firebird::FbException& e) {
        throw toDbError(e);
    }
}

/** Releases an interface pointer if set and clears it (never throws). */
template <typename T> void release(T*& p)
{
    if (p != nullptr) {
        p->release();
        p = nullptr;
    }
}

/** A Firebird date (days since 17 November 1858) and time (1/10000 s) as our time stamp, and back. */
TimeStamp fromFbDate(ISC_DATE date, ISC_TIME time);
void toFbDate(TimeStamp stamp, ISC_DATE& date, ISC_TIME& time);

} // namespace fb
