// A clock the case moves by hand, in place of the application's, for every delay the interface
// keeps: a long press, a notice's time on screen, the gap between a scanner's keys, a guard
// against a double trigger. Time passes only when the case says so, and every delay that falls
// due is handled before advance() returns, so "not yet" and "by now" are both definite however
// busy the machine is.
#pragma once

#include "Platform/clock.h"
#include "Platform/platform.h"

#include <memory>
#include <utility>

namespace testsupport {

class TestClock {
public:
    TestClock() = default;
    TestClock(const TestClock &) = delete;
    TestClock &operator=(const TestClock &) = delete;
    ~TestClock() { uninstall(); }

    // From init() or the start of a case, before the screens it times are made: a screen made
    // earlier may hold a time read from the clock it replaces.
    void install() {
        uninstall();
        auto manual = std::make_unique<ManualClock>();
        clock_ = manual.get();
        previous_ = std::exchange(platform().clock, std::move(manual));
    }
    // From cleanup(): the clock that was in place comes back; what was still armed on this one
    // never fires.
    void uninstall() {
        if (!clock_) return;
        platform().clock = std::move(previous_);
        clock_ = nullptr;
    }
    bool installed() const { return clock_ != nullptr; }

    // Moves time on by ms; every delay due by then has fired, in order, when this returns.
    void advance(qint64 ms) { manual().advance(ms); }
    qint64 now() const { return manual().now(); }
    int pendingShots() const { return manual().pendingShots(); }

    ManualClock &manual() const {
        if (!clock_) qFatal("TestClock used before install()");
        return *clock_;
    }

private:
    ManualClock *clock_ = nullptr;
    std::unique_ptr<Clock> previous_;
};

}  // namespace testsupport
