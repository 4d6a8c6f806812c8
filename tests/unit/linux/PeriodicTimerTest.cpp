// The timerfd timers in the shared loop: the first tick one whole period
// after the start, one tick for a stalled loop, a tick that destroys its own
// and another timer, and what each timer hands the kernel (its period with
// no floor, its first expiry one period away), read back from the kernel.
//
// A stall is what these tests are about, so they pause the thread on
// purpose; the expectations are counts of ticks and a lower bound on when
// the first came, never an upper bound on time.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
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

// What a timer hands the kernel, read back from its descriptor's entry in
// /proc/self/fdinfo: the period, the time left to the first expiry and the
// expirations so far. A floor in the timer (a 10 or 16 ms tick) or a first
// expiry armed at 1 ms shows here, whatever the loop does with the ticks.
struct Armed {
    std::int64_t periodNs = -1;
    std::int64_t firstDueInNs = -1;
    std::int64_t expirations = -1;
};

std::set<int> openTimerDescriptors() {
    std::set<int> fds;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const auto target = std::filesystem::read_symlink(entry.path(), error);
        if (!error && target.string() == "anon_inode:[timerfd]") fds.insert(std::atoi(entry.path().filename().c_str()));
    }
    return fds;
}

Armed readArmed(int fd) {
    std::ifstream info("/proc/self/fdinfo/" + std::to_string(fd));
    Armed armed;
    std::string line;
    while (std::getline(info, line)) {
        long long sec = 0;
        long long nsec = 0;
        long long ticks = 0;
        if (std::sscanf(line.c_str(), "it_value: (%lld, %lld)", &sec, &nsec) == 2) armed.firstDueInNs = sec * 1'000'000'000LL + nsec;
        if (std::sscanf(line.c_str(), "it_interval: (%lld, %lld)", &sec, &nsec) == 2) armed.periodNs = sec * 1'000'000'000LL + nsec;
        if (std::sscanf(line.c_str(), "ticks: %lld", &ticks) == 1) armed.expirations = ticks;
    }
    return armed;
}

// Starts a timer, kept in `keep`, and reads what it armed.
Armed armedFor(EventLoop& loop, std::uint32_t intervalMs, std::unique_ptr<PeriodicTimer>& keep) {
    const std::set<int> before = openTimerDescriptors();
    keep = PeriodicTimer::start(loop, intervalMs, [] {});
    if (!keep) return {};
    for (int fd : openTimerDescriptors())
        if (before.count(fd) == 0) return readArmed(fd);
    return {};
}

class PeriodicTimerPeriod : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(PeriodicTimerPeriod, IsTheIntervalAskedForWithNoFloor) {
    EventLoop loop;
    const std::uint32_t ms = GetParam();
    std::unique_ptr<PeriodicTimer> timer;
    const Armed armed = armedFor(loop, ms, timer);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(armed.periodNs, static_cast<std::int64_t>(ms) * 1'000'000);
}

INSTANTIATE_TEST_SUITE_P(Intervals, PeriodicTimerPeriod,
                         ::testing::Values(1u, 2u, 5u, 15u, 16u, 17u, 300u, 1000u, 60000u));

TEST(PeriodicTimer, AZeroIntervalIsOneMillisecondNotADisarmedTimer) {
    EventLoop loop;
    std::unique_ptr<PeriodicTimer> timer;
    const Armed armed = armedFor(loop, 0, timer);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(armed.periodNs, 1'000'000);
}

TEST(PeriodicTimer, TheKernelHoldsTheFirstExpiryOnePeriodAway) {
    // Long periods, so that the time between arming and reading cannot
    // matter: a first expiry armed at 1 ms would be all but due, or past.
    EventLoop loop;
    for (std::uint32_t ms : {1000u, 60000u}) {
        SCOPED_TRACE(ms);
        std::unique_ptr<PeriodicTimer> timer;
        const Armed armed = armedFor(loop, ms, timer);
        ASSERT_NE(timer, nullptr);
        EXPECT_EQ(armed.expirations, 0) << "the timer expired before one period";
        EXPECT_GT(armed.firstDueInNs, static_cast<std::int64_t>(ms) * 1'000'000 / 2);
        EXPECT_LE(armed.firstDueInNs, static_cast<std::int64_t>(ms) * 1'000'000);
    }
}

}  // namespace
