/*
 * Measures elapsed time and fires delayed calls, either in real time through Qt or on a time line
 * moved by hand. Arming returns a shot whose lifetime is the arming itself, so ClockTimer stops
 * simply by releasing the one it keeps. The manual clock shares its mutex-guarded state with its
 * shots, and advance() takes due entries out one by one and calls them unlocked. The clock in use
 * is looked up at each start, so a running shot stays with the clock that armed it.
 */
#include "Platform/clock.h"

#include "Platform/platform.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <climits>
#include <vector>

Clock::Shot::~Shot() = default;
Clock::~Clock() = default;

// --- the system's time ------------------------------------------------------------------------

namespace {

class TimerShot final : public Clock::Shot {
public:
    TimerShot(qint64 ms, QObject *context, std::function<void()> fire) {
        timer_.setSingleShot(true);
        // As QTimer::singleShot chooses: a short delay to the millisecond, a long one may drift.
        timer_.setTimerType(ms < 2000 ? Qt::PreciseTimer : Qt::CoarseTimer);
        // With the context as receiver, Qt runs the call on its thread and drops the connection
        // when it is destroyed.
        QObject::connect(&timer_, &QTimer::timeout, context, std::move(fire));
        // QTimer takes an int: a negative delay becomes 0, and one above INT_MAX is shortened to
        // it.
        timer_.start(int(std::clamp<qint64>(ms, 0, INT_MAX)));
    }
    bool pending() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

}  // namespace

qint64 SteadyClock::now() const {
    // Started once, by the first reading, and shared by all instances, so their readings are
    // comparable.
    static const QElapsedTimer origin = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return origin.elapsed();
}

std::unique_ptr<Clock::Shot> SteadyClock::arm(qint64 ms, QObject *context, std::function<void()> fire) {
    Q_ASSERT(context && context->thread() == QThread::currentThread());
    return std::make_unique<TimerShot>(ms, context, std::move(fire));
}

// --- the tests' time --------------------------------------------------------------------------

struct ManualClock::State {
    struct Entry {
        qint64 due = 0;
        quint64 order = 0;
        QPointer<QObject> context;
        std::function<void()> fire;
        std::atomic<bool> live{true};
        // Separate from live, which is already false once advance() has claimed the entry; a
        // queued call needs this flag to see a later drop.
        std::atomic<bool> dropped{false};
    };
    mutable QMutex mutex;
    qint64 now = 0;
    quint64 armed = 0;
    std::vector<std::shared_ptr<Entry>> entries;
};

// Holds its entry by a shared pointer and the clock's state by a weak one, so either may go first.
class ManualClock::PendingShot final : public Clock::Shot {
public:
    PendingShot(std::shared_ptr<State::Entry> entry, std::weak_ptr<State> clock)
        : entry_(std::move(entry)), clock_(std::move(clock)) {}
    // Only marks the entry, without the lock; the next advance() removes it from the list.
    ~PendingShot() override {
        entry_->dropped.store(true);
        entry_->live.store(false);
    }
    bool pending() const override { return entry_->live.load() && !clock_.expired(); }

private:
    std::shared_ptr<State::Entry> entry_;
    std::weak_ptr<State> clock_;
};

ManualClock::ManualClock() : state_(std::make_shared<State>()) {}

ManualClock::~ManualClock() = default;

qint64 ManualClock::now() const {
    QMutexLocker lock(&state_->mutex);
    return state_->now;
}

std::unique_ptr<Clock::Shot> ManualClock::arm(qint64 ms, QObject *context, std::function<void()> fire) {
    Q_ASSERT(context);
    auto entry = std::make_shared<State::Entry>();
    entry->context = context;
    entry->fire = std::move(fire);
    {
        QMutexLocker lock(&state_->mutex);
        // With now at 100, a delay of 50 is due at 150. A zero or negative delay is due at 100 but
        // still waits for advance(), where advance(0) is enough.
        entry->due = state_->now + std::max<qint64>(0, ms);
        entry->order = ++state_->armed;
        state_->entries.push_back(entry);
    }
    return std::make_unique<PendingShot>(std::move(entry), state_);
}

void ManualClock::advance(qint64 ms) {
    Q_ASSERT_X(ms >= 0, "ManualClock::advance", "time does not go back");
    qint64 target = 0;
    {
        QMutexLocker lock(&state_->mutex);
        target = state_->now + std::max<qint64>(0, ms);
    }
    // From 0, advance(100) with shots due at 30 and 80 fires them at those times and ends at 100.
    // If the first arms another for 50, that is also due at 80 and follows the older one. The
    // search restarts each round because a call may change the list; a callback that keeps arming
    // zero delays would never let it end.
    for (;;) {
        std::shared_ptr<State::Entry> next;
        {
            QMutexLocker lock(&state_->mutex);
            auto &entries = state_->entries;
            std::erase_if(entries, [](const auto &e) { return !e->live.load(); });
            const auto earliest = std::min_element(entries.begin(), entries.end(), [](const auto &a, const auto &b) {
                return a->due != b->due ? a->due < b->due : a->order < b->order;
            });
            if (earliest == entries.end() || (*earliest)->due > target) {
                state_->now = target;
                return;
            }
            next = *earliest;
            entries.erase(earliest);
            state_->now = std::max(state_->now, next->due);
        }
        // Fired outside the lock: what it calls may arm or drop shots of this clock.
        if (!next->live.exchange(false)) continue;
        QObject *context = next->context.data();
        if (!context) continue;
        if (context->thread() == QThread::currentThread())
            next->fire();
        else
            QMetaObject::invokeMethod(
                context,
                [next] {
                    if (!next->dropped.load()) next->fire();
                },
                Qt::QueuedConnection);
    }
}

int ManualClock::pendingShots() const {
    QMutexLocker lock(&state_->mutex);
    // Dropped entries can linger in the list until the next advance(), so its size would count too
    // many.
    return int(
        std::count_if(state_->entries.begin(), state_->entries.end(), [](const auto &e) { return e->live.load(); }));
}

// --- the clock in use -------------------------------------------------------------------------

Clock &appClock() {
    if (Clock *installed = platform().clock.get()) return *installed;
    static SteadyClock steady;
    return steady;
}

ClockTimer::ClockTimer(int intervalMs, QObject *parent) : QObject(parent), interval_(intervalMs) {}

ClockTimer::~ClockTimer() = default;

void ClockTimer::start() {
    // Replacing the old shot disarms it, which is what makes a second start() count from now.
    shot_ = appClock().arm(interval_, this, [this] { emit timeout(); });
}

void ClockTimer::start(int intervalMs) {
    interval_ = intervalMs;
    start();
}

void ClockTimer::stop() { shot_.reset(); }

bool ClockTimer::isActive() const { return shot_ && shot_->pending(); }

void ClockTimer::singleShot(int ms, QObject *context, std::function<void()> f) {
    auto *timer = new ClockTimer(ms, context);
    connect(timer, &ClockTimer::timeout, context, [timer, f = std::move(f)] {
        // Scheduled before f runs, since f may destroy the context and this child timer with it;
        // deletion is deferred because the timer is still emitting.
        timer->deleteLater();
        f();
    });
    timer->start();
}
