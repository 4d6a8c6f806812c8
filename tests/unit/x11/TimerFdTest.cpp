// The X11 backend's timers in FLTK's loop, without a display: what a
// stalled loop gets, what a tick may do to its own and other timers, and
// what an exception from a tick does to the loop, and what each timer
// hands the kernel (its period and its first expiry).
//
// A stall is what these tests are about, so they pause the thread on
// purpose; every expectation is a count of ticks, never a time.

#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "classlib/backends/x11/LoopState.h"
#include "classlib/backends/x11/TimerFd.h"

namespace {

using classlib::platform::SystemTimer;
using classlib::x11::LoopState;
using classlib::x11::TimerFd;

// The loop blocked for 30 periods of a 1 ms timer.
void stall() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }

// One pass of the loop: waits for a ready descriptor, then runs the
// callbacks of every one that is ready.
void onePass() { Fl::wait(5.0); }

class X11Timers : public ::testing::Test {
protected:
    std::shared_ptr<LoopState> loop = std::make_shared<LoopState>();
};

TEST_F(X11Timers, AStalledLoopGetsOneCoalescedTickNotABurst) {
    int ticks = 0;
    auto timer = TimerFd::start(1, [&] { ++ticks; }, loop);
    ASSERT_NE(timer, nullptr);
    stall();
    onePass();
    EXPECT_EQ(ticks, 1) << "30 missed expirations came as " << ticks << " ticks in one pass";
    stall();
    onePass();
    EXPECT_EQ(ticks, 2);
}

TEST_F(X11Timers, ATickThatDestroysItsOwnAndAnotherTimerLeavesBothSilent) {
    std::unique_ptr<SystemTimer> first;
    std::unique_ptr<SystemTimer> second;
    int firstTicks = 0;
    int secondTicks = 0;
    // Registered first, so that when both are due in one pass this one
    // runs first and the second, destroyed by it, must stay silent.
    first = TimerFd::start(1, [&] {
        ++firstTicks;
        second.reset();
        first.reset();
    }, loop);
    second = TimerFd::start(1, [&] { ++secondTicks; }, loop);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(loop->liveTimers, 2u);
    stall();
    onePass();
    EXPECT_EQ(firstTicks, 1);
    EXPECT_EQ(secondTicks, 0);
    EXPECT_EQ(loop->liveTimers, 0u);
    // A later timer may reuse the descriptor numbers; it alone ticks.
    int laterTicks = 0;
    auto later = TimerFd::start(1, [&] { ++laterTicks; }, loop);
    stall();
    onePass();
    EXPECT_EQ(laterTicks, 1);
    EXPECT_EQ(firstTicks + secondTicks, 1);
}

TEST_F(X11Timers, AnExceptionFromATickLeavesTheLoopAndStopsEveryTick) {
    auto thrower = TimerFd::start(1, [] { throw std::runtime_error("thrown from a tick"); }, loop);
    int otherTicks = 0;
    auto other = TimerFd::start(1, [&] { ++otherTicks; }, loop);
    ASSERT_TRUE(thrower && other);
    for (int pass = 0; pass < 100 && !loop->quitRequested; ++pass) onePass();
    ASSERT_TRUE(loop->quitRequested) << "the loop was never asked to end";
    const int ticksBefore = otherTicks;
    stall();
    onePass();
    EXPECT_EQ(otherTicks, ticksBefore) << "a tick ran after the failure";
    try {
        loop->rethrowFailure();
        ADD_FAILURE() << "the exception from the tick was lost";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "thrown from a tick");
    }
    EXPECT_NO_THROW(loop->rethrowFailure()) << "rethrown only once";
}

TEST_F(X11Timers, DestroyingATimerWithATickDueDropsTheTick) {
    int ticks = 0;
    auto timer = TimerFd::start(1, [&] { ++ticks; }, loop);
    ASSERT_NE(timer, nullptr);
    stall();
    timer.reset();
    // Something else to wake the loop, so that the pass ends.
    int wakes = 0;
    auto waker = TimerFd::start(1, [&] { ++wakes; }, loop);
    onePass();
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(wakes, 1);
}

// Holds the process's descriptor limit down for one test and puts it back.
class LowDescriptorLimit {
public:
    explicit LowDescriptorLimit(rlim_t limit) {
        getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit low = saved_;
        low.rlim_cur = limit;
        lowered_ = setrlimit(RLIMIT_NOFILE, &low) == 0;
    }
    ~LowDescriptorLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }
    LowDescriptorLimit(const LowDescriptorLimit&) = delete;
    LowDescriptorLimit& operator=(const LowDescriptorLimit&) = delete;
    [[nodiscard]] bool lowered() const { return lowered_; }

private:
    rlimit saved_{};
    bool lowered_ = false;
};

// The highest descriptor number the process has open.
int highestOpenDescriptor() {
    int highest = 2;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        highest = std::max(highest, std::atoi(entry.path().filename().c_str()));
    return highest;
}

TEST_F(X11Timers, NoDescriptorLeftMeansNoTimerUntilOneIsFree) {
    // A timer while descriptors are free. This also lets the undefined
    // behaviour checker of a sanitized build meet the timer's types while
    // it can still check them: it opens a pipe to read an object's type
    // the first time it sees it, and with no descriptor left it would call
    // a sound object one of no known type.
    ASSERT_NE(TimerFd::start(1000, [] {}, loop), nullptr);
    EXPECT_EQ(loop->liveTimers, 0u);
    LowDescriptorLimit limit(static_cast<rlim_t>(highestOpenDescriptor() + 4));
    ASSERT_TRUE(limit.lowered());
    // Every number under the limit taken.
    std::vector<int> fillers;
    for (int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC); fd >= 0; fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC))
        fillers.push_back(fd);
    ASSERT_FALSE(fillers.empty());
    EXPECT_EQ(TimerFd::start(1000, [] {}, loop), nullptr);
    EXPECT_EQ(loop->liveTimers, 0u);
    ::close(fillers.back());
    fillers.pop_back();
    auto timer = TimerFd::start(1000, [] {}, loop);
    EXPECT_NE(timer, nullptr) << "no timer once a descriptor was free";
    EXPECT_EQ(TimerFd::start(1000, [] {}, loop), nullptr);
    timer.reset();
    for (int fd : fillers) ::close(fd);
    EXPECT_EQ(loop->liveTimers, 0u);
}

// What the timer hands the kernel, read back from the descriptor's entry
// in /proc/self/fdinfo: the period, the time left to the first expiry and
// the expirations so far.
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

// Starts a timer and reads what it armed.
Armed armedFor(std::uint32_t intervalMs, const std::shared_ptr<LoopState>& loop, std::unique_ptr<TimerFd>& keep) {
    const std::set<int> before = openTimerDescriptors();
    keep = TimerFd::start(intervalMs, [] {}, loop);
    if (!keep) return {};
    for (int fd : openTimerDescriptors())
        if (before.count(fd) == 0) return readArmed(fd);
    return {};
}

class X11TimerPeriod : public X11Timers, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(X11TimerPeriod, IsTheIntervalAskedForWithNoFloor) {
    const std::uint32_t ms = GetParam();
    std::unique_ptr<TimerFd> timer;
    const Armed armed = armedFor(ms, loop, timer);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(armed.periodNs, static_cast<std::int64_t>(ms) * 1'000'000);
}

INSTANTIATE_TEST_SUITE_P(Intervals, X11TimerPeriod, ::testing::Values(1u, 2u, 5u, 15u, 16u, 17u, 300u, 1000u, 60000u));

TEST_F(X11Timers, AZeroIntervalIsOneMillisecondNotADisarmedTimer) {
    std::unique_ptr<TimerFd> timer;
    const Armed armed = armedFor(0, loop, timer);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(armed.periodNs, 1'000'000);
}

TEST_F(X11Timers, TheFirstExpiryIsOnePeriodAfterStarting) {
    // A long period, so that the time between arming and reading cannot
    // matter: a first expiry one millisecond after arming would either be
    // still due within a millisecond or have expired already.
    for (std::uint32_t ms : {1000u, 60000u}) {
        SCOPED_TRACE(ms);
        std::unique_ptr<TimerFd> timer;
        const Armed armed = armedFor(ms, loop, timer);
        ASSERT_NE(timer, nullptr);
        EXPECT_EQ(armed.expirations, 0) << "the timer expired before one period";
        EXPECT_GT(armed.firstDueInNs, static_cast<std::int64_t>(ms) * 1'000'000 / 2);
        EXPECT_LE(armed.firstDueInNs, static_cast<std::int64_t>(ms) * 1'000'000);
    }
}

}  // namespace
