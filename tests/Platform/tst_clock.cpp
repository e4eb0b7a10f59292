// The clock the interface's delays run on: the manual clock the screen tests drive (order of
// firing, what falls due within one advance, shots dropped or left without their object, the
// thread a shot is called on) and the timer the screens hold, on it and on the system's clock.
#include "Platform/clock.h"
#include "testclock.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <memory>

class TestAppClock : public QObject {
    Q_OBJECT

    struct Fired {
        QString name;
        qint64 at;
        bool operator==(const Fired &) const = default;
    };

private slots:
    void shotsFireInTheOrderTheyFallDue() {
        ManualClock clock;
        QObject context;
        QList<Fired> fired;
        auto shot = [&](qint64 ms, const QString &name) {
            return clock.arm(ms, &context, [&, name] { fired.append({name, clock.now()}); });
        };
        clock.advance(100);
        const auto late = shot(30, QStringLiteral("late"));
        const auto first = shot(10, QStringLiteral("first"));
        const auto tieA = shot(20, QStringLiteral("tie a"));
        const auto tieB = shot(20, QStringLiteral("tie b"));
        QCOMPARE(clock.pendingShots(), 4);
        // A millisecond short of the first: nothing yet.
        clock.advance(9);
        QVERIFY(fired.isEmpty());
        QVERIFY(first->pending());
        // One advance past them all fires each at its own time, ties in the order armed.
        clock.advance(50);
        const QList<Fired> expected{{"first", 110}, {"tie a", 120}, {"tie b", 120}, {"late", 130}};
        QCOMPARE(fired, expected);
        QCOMPARE(clock.now(), 159);
        QVERIFY(!first->pending());
        QCOMPARE(clock.pendingShots(), 0);
    }

    void aShotArmedWhileFiringFallsDueInTheSameAdvance() {
        ManualClock clock;
        QObject context;
        QList<Fired> fired;
        std::unique_ptr<Clock::Shot> second, third;
        const auto first = clock.arm(10, &context, [&] {
            fired.append({"first", clock.now()});
            second = clock.arm(5, &context, [&] { fired.append({"second", clock.now()}); });
            third = clock.arm(11, &context, [&] { fired.append({"third", clock.now()}); });
        });
        clock.advance(20);
        QCOMPARE(fired, QList<Fired>({{"first", 10}, {"second", 15}}));
        QVERIFY(third->pending());
        clock.advance(1);
        QCOMPARE(fired.size(), 3);
        QCOMPARE(fired.last(), Fired({"third", 21}));
    }

    void droppedShotsAndGoneObjectsNeverFire() {
        ManualClock clock;
        int calls = 0;
        auto context = std::make_unique<QObject>();
        auto dropped = clock.arm(10, context.get(), [&] { ++calls; });
        dropped.reset();
        const auto orphan = clock.arm(10, context.get(), [&] { ++calls; });
        context.reset();
        clock.advance(10);
        QCOMPARE(calls, 0);
        QCOMPARE(clock.pendingShots(), 0);
    }

    void timerStartsStopsAndRestarts() {
        testsupport::TestClock clock;
        clock.install();
        ClockTimer timer(500);
        QSignalSpy timeouts(&timer, &ClockTimer::timeout);
        timer.start();
        QVERIFY(timer.isActive());
        clock.advance(300);
        // Started again, it counts from now.
        timer.start();
        clock.advance(499);
        QCOMPARE(timeouts.size(), 0);
        clock.advance(1);
        QCOMPARE(timeouts.size(), 1);
        QVERIFY(!timer.isActive());
        // Once only.
        clock.advance(5000);
        QCOMPARE(timeouts.size(), 1);
        timer.start();
        timer.stop();
        QVERIFY(!timer.isActive());
        clock.advance(5000);
        QCOMPARE(timeouts.size(), 1);
    }

    void singleShotGoesWithItsObject() {
        testsupport::TestClock clock;
        clock.install();
        int calls = 0;
        QObject kept;
        ClockTimer::singleShot(200, &kept, [&] { ++calls; });
        {
            QObject gone;
            ClockTimer::singleShot(100, &gone, [&] { calls += 10; });
        }
        clock.advance(199);
        QCOMPARE(calls, 0);
        clock.advance(1);
        QCOMPARE(calls, 1);
        QCOMPARE(clock.pendingShots(), 0);
    }

    // A timer armed on a manual clock that is then taken away is no longer running; started
    // again, it runs on the clock in place, here the system's.
    void timerOutlivesItsClock() {
        ClockTimer timer(0);
        QSignalSpy timeouts(&timer, &ClockTimer::timeout);
        {
            testsupport::TestClock clock;
            clock.install();
            timer.start();
            QVERIFY(timer.isActive());
        }
        QVERIFY(!timer.isActive());
        timer.start();
        QVERIFY(timer.isActive());
        QVERIFY(timeouts.wait(10000));
        QCOMPARE(timeouts.size(), 1);
        QVERIFY(!timer.isActive());
    }

    void shotForAnObjectOfAnotherThreadRunsThere() {
        ManualClock clock;
        QThread worker;
        auto *context = new QObject;
        context->moveToThread(&worker);
        connect(&worker, &QThread::finished, context, &QObject::deleteLater);
        worker.start();
        QThread *calledOn = nullptr;
        QObject done;
        QSignalSpy finished(&done, &QObject::objectNameChanged);
        const auto shot = clock.arm(10, context, [&] {
            calledOn = QThread::currentThread();
            QMetaObject::invokeMethod(&done, [&] { done.setObjectName(QStringLiteral("done")); });
        });
        clock.advance(10);
        QVERIFY(finished.wait(10000));
        QCOMPARE(calledOn, &worker);
        worker.quit();
        QVERIFY(worker.wait(10000));
    }
};

QTEST_MAIN(TestAppClock)
#include "tst_clock.moc"
