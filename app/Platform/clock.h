// The time the interface measures its delays by: how long a press is held, how long a notice
// stays, how far apart a scanner's keys come. Screens ask the installed clock, never the system,
// so a test can put a clock in its place that only moves when told to.
#pragma once

#include "core_export.h"

#include <QObject>

#include <functional>
#include <memory>

class CORE_EXPORT Clock {
public:
    // A shot armed on a clock; dropping it disarms it.
    class CORE_EXPORT Shot {
    public:
        virtual ~Shot();
        // Armed, and neither fired nor lost with the clock that armed it.
        virtual bool pending() const = 0;
    };

    virtual ~Clock();
    // Milliseconds on a scale that never goes back; only differences between two readings mean
    // anything.
    virtual qint64 now() const = 0;
    // Calls fire once, on the context's thread, ms milliseconds from now; never once the shot is
    // dropped or the context is gone. Called on the context's thread.
    virtual std::unique_ptr<Shot> arm(qint64 ms, QObject *context, std::function<void()> fire) = 0;
};

// The system's monotonic time and Qt's timers.
class CORE_EXPORT SteadyClock : public Clock {
public:
    qint64 now() const override;
    std::unique_ptr<Shot> arm(qint64 ms, QObject *context, std::function<void()> fire) override;
};

// Time that stands still until advance() moves it: the tests' clock.
class CORE_EXPORT ManualClock : public Clock {
public:
    ManualClock();
    ~ManualClock() override;
    qint64 now() const override;
    std::unique_ptr<Shot> arm(qint64 ms, QObject *context, std::function<void()> fire) override;

    // Moves time on by ms and fires every shot due by then, earliest first (shots due at the same
    // time in the order they were armed), each with now() at its own due time. A shot armed by one
    // that fires is fired too if it falls due within the same advance. A shot whose context lives
    // on another thread is queued to that thread instead of called.
    void advance(qint64 ms);
    // Shots armed and not yet fired or dropped.
    int pendingShots() const;

private:
    struct State;
    class PendingShot;
    std::shared_ptr<State> state_;
};

// The clock in use: the one installed in platform().clock, a SteadyClock when none is.
CORE_EXPORT Clock &appClock();

// A one-shot timer on the application clock, for QObjects: start() arms it for interval()
// milliseconds (from now again if it was already running), stop() disarms it, and timeout() is
// emitted once, on this object's thread, when the time has passed.
class CORE_EXPORT ClockTimer : public QObject {
    Q_OBJECT
public:
    explicit ClockTimer(int intervalMs, QObject *parent = nullptr);
    ~ClockTimer() override;

    void start();
    void start(int intervalMs);
    void stop();
    bool isActive() const;
    int interval() const { return interval_; }
    void setInterval(int ms) { interval_ = ms; }

    // Calls f on the context's thread after ms milliseconds of the application clock, unless the
    // context has gone by then.
    static void singleShot(int ms, QObject *context, std::function<void()> f);

signals:
    void timeout();

private:
    int interval_;
    std::unique_ptr<Clock::Shot> shot_;
};
