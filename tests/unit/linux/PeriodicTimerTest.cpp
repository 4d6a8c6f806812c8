// The timerfd timers in the shared loop: the first tick one whole period
// after the start, one tick for a stalled loop, and a tick that destroys
// its own and another timer.
//
// A stall is what these tests are about, so they pause the thread on
// purpose; the expectations are counts of ticks and a lower bound on when
// the first came, never an upper bound on time.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "classlib/backends/linux/PeriodicTimer.h"

namespace {

using classlib::linuxdesktop::EventLoop;
using classlib::linuxdesktop::PeriodicTimer;
using Clock = std::chrono::steady_clock;

TEST(PeriodicTimer, TheFirstTickComesNoSoonerThanOneWholePeriod) {
    EventLoop loop;
    Clock::time_point firstTick{};
    const Clock::time_point started = Clock::now();
    auto timer = PeriodicTimer::start(loop, 40, [&] {
        if (firstTick == Clock::time_point{}) firstTick = Clock::now();
    });
    ASSERT_NE(timer, nullptr);
    while (firstTick == Clock::time_point{}) ASSERT_TRUE(loop.turn(5000));
    EXPECT_GE(firstTick - started, std::chrono::milliseconds(40));
}

TEST(PeriodicTimer, AStalledLoopGetsOneTickNotABurst) {
    EventLoop loop;
    int ticks = 0;
    auto timer = PeriodicTimer::start(loop, 1, [&] { ++ticks; });
    ASSERT_NE(timer, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ASSERT_TRUE(loop.turn(5000));
    EXPECT_EQ(ticks, 1) << "30 missed periods came as " << ticks << " ticks in one turn";
}

TEST(PeriodicTimer, ATickThatDestroysItsOwnAndAnotherTimerLeavesBothSilent) {
    EventLoop loop;
    std::unique_ptr<PeriodicTimer> first;
    std::unique_ptr<PeriodicTimer> second;
    int ticks = 0;
    auto stopBoth = [&] {
        ++ticks;
        first.reset();
        second.reset();
    };
    first = PeriodicTimer::start(loop, 1, stopBoth);
    second = PeriodicTimer::start(loop, 1, stopBoth);
    ASSERT_TRUE(first && second);
    // Both are due in the same turn; the one that runs stops the other.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(loop.turn(5000));
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(loop.watchCount(), 0u);
}

}  // namespace
