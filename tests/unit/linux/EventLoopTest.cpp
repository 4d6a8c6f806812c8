// The shared loop's registry and posted work, on pipes of the test's own:
// a callback that destroys its own or another watch, work posted from
// work, the hooks' deadlines, and a loop with nothing to wait for.

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "classlib/backends/linux/EventLoop.h"

namespace {

using classlib::linuxdesktop::EventLoop;
using classlib::linuxdesktop::FdReadable;
using classlib::linuxdesktop::FdWatch;

// A pipe with a byte waiting in it, so its read end is ready.
struct ReadyPipe {
    int fds[2] = {-1, -1};
    ReadyPipe() {
        EXPECT_EQ(::pipe(fds), 0);
        const char byte = 1;
        EXPECT_EQ(::write(fds[1], &byte, 1), 1);
    }
    ~ReadyPipe() {
        ::close(fds[0]);
        ::close(fds[1]);
    }
    [[nodiscard]] int readEnd() const { return fds[0]; }
};

TEST(EventLoop, ACallbackThatDestroysAnotherReadyWatchKeepsThatOneSilent) {
    EventLoop loop;
    ReadyPipe a;
    ReadyPipe b;
    int calls = 0;
    std::unique_ptr<FdWatch> first;
    std::unique_ptr<FdWatch> second;
    // Whichever runs first destroys the other, which was ready in the same
    // pass and must not be called.
    first = loop.watch(a.readEnd(), FdReadable, [&](short) {
        ++calls;
        second.reset();
    });
    second = loop.watch(b.readEnd(), FdReadable, [&](short) {
        ++calls;
        first.reset();
    });
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(loop.turn(1000));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(loop.watchCount(), 1u);
}

TEST(EventLoop, ACallbackMayDestroyItsOwnWatch) {
    EventLoop loop;
    ReadyPipe pipe;
    int calls = 0;
    std::unique_ptr<FdWatch> watch;
    watch = loop.watch(pipe.readEnd(), FdReadable, [&](short revents) {
        EXPECT_NE(revents & POLLIN, 0);
        ++calls;
        watch.reset();
    });
    EXPECT_TRUE(loop.turn(1000));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(loop.watchCount(), 0u);
    // Nothing is left to wait for, and the loop says so instead of
    // sleeping for ever.
    EXPECT_FALSE(loop.turn(-1));
}

TEST(EventLoop, TwoWatchesOnOneDescriptorBothHearIt) {
    EventLoop loop;
    ReadyPipe pipe;
    int calls = 0;
    auto one = loop.watch(pipe.readEnd(), FdReadable, [&](short) { ++calls; });
    auto two = loop.watch(pipe.readEnd(), FdReadable, [&](short) { ++calls; });
    EXPECT_TRUE(loop.turn(1000));
    EXPECT_EQ(calls, 2);
}

TEST(EventLoop, RefusesWhatCannotBeWatched) {
    EventLoop loop;
    ReadyPipe pipe;
    EXPECT_EQ(loop.watch(-1, FdReadable, [](short) {}), nullptr);
    EXPECT_EQ(loop.watch(pipe.readEnd(), 0, [](short) {}), nullptr);
}

TEST(EventLoop, PostedWorkRunsInOrderOnTheNextTurnAndWorkItPostsOnTheOneAfter) {
    EventLoop loop;
    std::vector<int> ran;
    loop.post([&] {
        ran.push_back(1);
        loop.post([&] { ran.push_back(3); });
    });
    loop.post([&] { ran.push_back(2); });
    EXPECT_TRUE(ran.empty()) << "posted work ran inside post()";
    // Posted work keeps the turn from sleeping: a -1 wait returns at once.
    EXPECT_TRUE(loop.turn(-1));
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_TRUE(loop.turn(-1));
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(loop.hasPosted());
}

TEST(EventLoop, AHookBoundsTheWaitAndAGoneHookIsNotAsked) {
    EventLoop loop;
    int asked = 0;
    auto hook = loop.beforeWait([&] {
        ++asked;
        return 0;  // do not sleep
    });
    // Without the hook this wait would never end: no descriptor, no limit.
    EXPECT_TRUE(loop.turn(-1));
    EXPECT_EQ(asked, 1);
    hook.reset();
    EXPECT_FALSE(loop.turn(-1));
    EXPECT_EQ(asked, 1);
}

TEST(EventLoop, AWatchThatOutlivesItsLoopCanStillBeDestroyed) {
    ReadyPipe pipe;
    std::unique_ptr<FdWatch> watch;
    {
        EventLoop loop;
        watch = loop.watch(pipe.readEnd(), FdReadable, [](short) {});
    }
    watch.reset();  // no crash, no report from the sanitizers
    SUCCEED();
}

}  // namespace
