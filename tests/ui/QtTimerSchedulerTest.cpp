// The poll timer on Qt's event loop.

#include "QtTimerScheduler.h"

#include "EventLoop.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <vector>

namespace larchwell {
namespace {

using testing::runEventsFor;

TEST(QtTimerScheduler, TicksFromOneIntervalOnUntilATickInvalidatesIt) {
    QtTimerScheduler scheduler;
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> ticks;
    // Declared ahead of the call because the callback reaches the timer through this variable in
    // order to stop it.
    std::unique_ptr<Timer> timer;
    timer = scheduler.scheduleRepeating(0.1, [&] {
        ticks.push_back(clock.elapsed());
        // As the controller does when a tick finds the network gone.
        if (ticks.size() == 3)
            timer->invalidate();
    });
    // Up to 500 turns of 20 ms allow a slow machine 10 seconds; a normal run leaves after the
    // third tick.
    for (int i = 0; i < 500 && ticks.size() < 3; ++i)
        runEventsFor(20);
    ASSERT_EQ(ticks.size(), 3u);
    // The bound is 90 and not 100 because Qt's coarse timers may fire slightly early.
    EXPECT_GE(ticks.front(), 90) << "the first tick came before one interval";

    // Three more intervals would fit into this time.
    runEventsFor(350);
    EXPECT_EQ(ticks.size(), 3u) << "ticks went on after invalidate";
    timer.reset();
}

TEST(QtTimerScheduler, ReleasingTheTimerStopsIt) {
    QtTimerScheduler scheduler;
    int ticks = 0;
    auto timer = scheduler.scheduleRepeating(0.05, [&] { ++ticks; });
    for (int i = 0; i < 500 && ticks == 0; ++i)
        runEventsFor(20);
    ASSERT_EQ(ticks, 1);
    timer.reset();
    runEventsFor(200);
    EXPECT_EQ(ticks, 1);
}

} // namespace
} // namespace larchwell
