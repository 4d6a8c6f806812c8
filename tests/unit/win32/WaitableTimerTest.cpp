// The Windows timer from start to destruction: it ticks through the hub,
// a stalled loop gets one tick for all it missed, and destroying it - from
// outside or from its own tick - leaves nothing behind and no tick after.
// Starting one starts no thread: the hub's one watcher serves them all.
//
// A stall is what one test is about, so it pauses the thread on purpose;
// every expectation is a count of ticks, never a time.

#include <gtest/gtest.h>

#include <windows.h>

#include <tlhelp32.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "MessageQueue.h"
#include "classlib/backends/win32/LoopState.h"
#include "classlib/backends/win32/TimerHub.h"
#include "classlib/backends/win32/TimerWatcher.h"
#include "classlib/backends/win32/WaitableTimer.h"

namespace {

using classlib::platform::SystemTimer;
using classlib::win32::LoopState;
using classlib::win32::TimerHub;
using classlib::win32::TimerWatcher;
using classlib::win32::WaitableTimer;
using shingo::test::MessageQueue;

class Timer : public ::testing::Test {
protected:
    void TearDown() override { queue.drain(); }
    LoopState loop;
    TimerHub hub{loop};
    MessageQueue queue;
};

TEST_F(Timer, TicksThroughTheHubUntilDestroyed) {
    int ticks = 0;
    auto timer = WaitableTimer::start(hub, 1, [&] { ++ticks; });
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(hub.count(), 1u);
    ASSERT_TRUE(queue.runUntil([&] { return ticks >= 3; })) << "only " << ticks << " ticks in five seconds";
    // A tick in the queue when the timer goes is dropped with it.
    ASSERT_TRUE(MessageQueue::waitForPosted());
    const int before = ticks;
    timer.reset();
    EXPECT_EQ(hub.count(), 0u);
    queue.drain();
    EXPECT_EQ(ticks, before);
}

TEST_F(Timer, AStalledLoopGetsOneCoalescedTickNotABurst) {
    int ticks = 0;
    auto timer = WaitableTimer::start(hub, 1, [&] { ++ticks; });
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(MessageQueue::waitForPosted());
    // The loop blocked for some 30 periods.
    Sleep(30);
    // Everything the queue holds, taken without running a tick (which
    // would let the watcher queue the next one).
    std::vector<MSG> waiting;
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) waiting.push_back(message);
    EXPECT_EQ(waiting.size(), 1u) << "30 missed expirations came as " << waiting.size() << " messages";
    for (const MSG& m : waiting) DispatchMessageW(&m);
    EXPECT_EQ(ticks, 1);
}

TEST_F(Timer, ATickThatDestroysItsOwnTimerEndsIt) {
    std::unique_ptr<SystemTimer> timer;
    int ticks = 0;
    timer = WaitableTimer::start(hub, 1, [&] {
        ++ticks;
        timer.reset();
    });
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(queue.runUntil([&] { return ticks >= 1; }));
    EXPECT_EQ(timer, nullptr);
    EXPECT_EQ(hub.count(), 0u);
    // A witness that ticks on: had the first timer survived, it would
    // have ticked again meanwhile.
    int witnessTicks = 0;
    auto witness = WaitableTimer::start(hub, 1, [&] { ++witnessTicks; });
    ASSERT_NE(witness, nullptr);
    ASSERT_TRUE(queue.runUntil([&] { return witnessTicks >= 10; }));
    EXPECT_EQ(ticks, 1);
}

// The hub's own turns, counted without ever dispatching a message: ticks
// that came this way cannot have been posted.
bool turnUntil(TimerHub& hub, const int& ticks, int wanted) {
    const ULONGLONG limit = GetTickCount64() + 5000;
    while (ticks < wanted) {
        if (GetTickCount64() >= limit || !hub.waitForTickOrMessage()) return false;
    }
    return true;
}

// How many ticks the messages waiting now hold. A thread descheduled for
// longer than the watcher's look may see one posted now and then on a loaded
// machine; a watcher posting every tick would give dozens.
int postedTicks(MessageQueue& queue, const int& ticks) {
    const int before = ticks;
    queue.drain();
    return ticks - before;
}

TEST_F(Timer, TheBackendsLoopRunsTheTicksAndAnyOtherLoopHearsThem) {
    int ticks = 0;
    auto timer = WaitableTimer::start(hub, 1, [&] { ++ticks; });
    ASSERT_NE(timer, nullptr);
    // The backend's loop: every tick runs inside its wait, none is posted.
    ASSERT_TRUE(turnUntil(hub, ticks, 50)) << "only " << ticks << " ticks in five seconds";
    EXPECT_LE(postedTicks(queue, ticks), 1);
    // Another loop (a message box's) holds the thread: the ticks come as
    // messages, which it dispatches.
    const int before = ticks;
    ASSERT_TRUE(queue.runUntil([&] { return ticks >= before + 20; })) << "no tick behind another loop";
    // Back in the backend's loop, the ticks go on there. The watcher may
    // post one more as it hands back; after that, it is quiet again.
    queue.drain();
    ASSERT_TRUE(turnUntil(hub, ticks, ticks + 50));
    queue.drain();
    ASSERT_TRUE(turnUntil(hub, ticks, ticks + 50));
    EXPECT_LE(postedTicks(queue, ticks), 1);
}

TEST_F(Timer, ManyTimersComeAndGo) {
    int ticks = 0;
    for (int round = 0; round < 20; ++round) {
        auto a = WaitableTimer::start(hub, 1, [&] { ++ticks; });
        auto b = WaitableTimer::start(hub, 2, [&] { ++ticks; });
        ASSERT_TRUE(a && b);
        EXPECT_EQ(hub.count(), 2u);
    }
    EXPECT_EQ(hub.count(), 0u);
    queue.drain();
    EXPECT_EQ(ticks, 0) << "ticks of destroyed timers were delivered";
}

// The threads of this process now, as the system lists them.
int threadsOfThisProcess() {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    int count = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
    CloseHandle(snapshot);
    return count;
}

TEST_F(Timer, StartingTimersStartsNoThreadAndEachTicksBehindAnotherLoop) {
    const int threadsBefore = threadsOfThisProcess();
    ASSERT_GT(threadsBefore, 0);
    int ticks[3] = {};
    std::vector<std::unique_ptr<WaitableTimer>> timers;
    for (int i = 0; i < 3; ++i) {
        timers.push_back(WaitableTimer::start(hub, static_cast<std::uint32_t>(i + 1), [&ticks, i] { ++ticks[i]; }));
        ASSERT_NE(timers.back(), nullptr);
    }
    EXPECT_EQ(threadsOfThisProcess(), threadsBefore);
    // The test's loop is not the backend's: the one watcher posts the
    // ticks of all three.
    ASSERT_TRUE(queue.runUntil([&] { return ticks[0] >= 10 && ticks[1] >= 10 && ticks[2] >= 10; }))
        << ticks[0] << ", " << ticks[1] << " and " << ticks[2] << " ticks in five seconds";
    timers.clear();
    EXPECT_EQ(threadsOfThisProcess(), threadsBefore);
}

TEST_F(Timer, TheHubTakesAsManyTimersAsItsWatcherCanWaitOn) {
    std::vector<std::unique_ptr<WaitableTimer>> timers;
    for (std::size_t i = 0; i < TimerWatcher::kMostTimers; ++i) {
        timers.push_back(WaitableTimer::start(hub, 1000, [] {}));
        ASSERT_NE(timers.back(), nullptr) << "refused timer " << i + 1;
    }
    EXPECT_EQ(WaitableTimer::start(hub, 1000, [] {}), nullptr);
    timers.pop_back();
    EXPECT_NE(WaitableTimer::start(hub, 1000, [] {}), nullptr) << "a place that came free was not taken";
}

// Before a paint, a timer's first tick due within a frame runs first; one
// that has ticked, or is due later, is not waited for.
TEST_F(Timer, AFirstTickDueSoonRunsBeforeThePaint) {
    int fast = 0;
    int slow = 0;
    auto soon = WaitableTimer::start(hub, 2, [&] { ++fast; });
    auto later = WaitableTimer::start(hub, 1000, [&] { ++slow; });
    ASSERT_TRUE(soon && later);
    hub.tickBeforeFirstPaint();
    EXPECT_EQ(fast, 1);
    hub.tickBeforeFirstPaint();
    EXPECT_EQ(fast, 1) << "a timer that had ticked was waited for again";
    EXPECT_EQ(slow, 0);
}

// What each timer asks the system for: the period it was given, with no
// floor (the message timer's 10 ms and the system clock's 15.6 ms are what
// this timer is there to avoid), and a first expiry one period from now.
struct Asked {
    std::uint32_t intervalMs;
    LONG periodMs;
    LONGLONG firstDue;  // 100 ns units, negative: relative to now
};

class Schedule : public ::testing::TestWithParam<Asked> {};

TEST_P(Schedule, IsThePeriodAskedForAndTheFirstExpiryOnePeriodAway) {
    const auto schedule = classlib::win32::ScheduleFor(GetParam().intervalMs);
    EXPECT_EQ(schedule.periodMs, GetParam().periodMs);
    EXPECT_EQ(schedule.firstDue, GetParam().firstDue);
}

INSTANTIATE_TEST_SUITE_P(Intervals, Schedule,
                         ::testing::Values(Asked{1, 1, -10'000}, Asked{2, 2, -20'000}, Asked{5, 5, -50'000},
                                           Asked{15, 15, -150'000}, Asked{16, 16, -160'000},
                                           Asked{300, 300, -3'000'000}, Asked{1000, 1000, -10'000'000},
                                           // A zero period would fire once and stop.
                                           Asked{0, 1, -10'000},
                                           // SetWaitableTimer's period is a LONG.
                                           Asked{0xFFFFFFFFu, 0x7FFFFFFF, -0x7FFFFFFFLL * 10'000}));

}  // namespace
