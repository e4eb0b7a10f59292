// The calendar the product dates things by: the years the closed calls offer, the first day a
// delivery can be asked for, the range of the document pickers, when a piece of field work was
// kept. Everything that needs today's date or the time of day asks the installed source, never
// the system, so a test can stand on 31 December at 23:59 and on 1 January at 00:00 and see both.
// (Delays the interface measures are the monotonic Clock's business, not this one's; a token's
// expiry is the server's time and is read against the system's.)
#pragma once

#include "core_export.h"

#include <QDate>
#include <QDateTime>

#include <memory>

class CORE_EXPORT WallClock {
public:
    virtual ~WallClock();
    // The local date and time of day.
    virtual QDateTime now() const = 0;
};

// The operating system's local date and time.
class CORE_EXPORT SystemWallClock : public WallClock {
public:
    QDateTime now() const override;
};

// A moment that stands still until set again: the tests' calendar.
class CORE_EXPORT FixedWallClock : public WallClock {
public:
    explicit FixedWallClock(QDateTime at) : at_(std::move(at)) {}
    QDateTime now() const override { return at_; }
    void set(QDateTime at) { at_ = std::move(at); }

private:
    QDateTime at_;
};

// The installed source (platform().wallClock), the system's when none is.
CORE_EXPORT const WallClock &wallClock();
// Its local date and time, and its date.
CORE_EXPORT QDateTime wallNow();
CORE_EXPORT QDate today();
