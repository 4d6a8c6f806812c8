// Where timer ticks arrive on the GUI thread: posted ticks coalesce, a tick
// for a timer that is gone is dropped, a tick may end its own timer, and an
// exception from a tick ends the loop and every later tick.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "MessageQueue.h"
#include "classlib/backends/win32/LoopState.h"
#include "classlib/backends/win32/TimerHub.h"

namespace {

using classlib::win32::LoopState;
using classlib::win32::TimerHub;
using shingo::test::MessageQueue;

class Hub : public ::testing::Test {
protected:
    void TearDown() override { queue.drain(); }
    LoopState loop;
    TimerHub hub{loop};
    MessageQueue queue;
};

TEST_F(Hub, ExpirationsWhileATickWaitsComeAsThatOneTick) {
    int ticks = 0;
    const auto channel = hub.add([&] { ++ticks; });
    for (int i = 0; i < 5; ++i) channel->post();
    queue.drain();
    EXPECT_EQ(ticks, 1);
    channel->post();
    channel->post();
    queue.drain();
    EXPECT_EQ(ticks, 2);
}

TEST_F(Hub, AnExpirationDuringATickQueuesTheNextOne) {
    int ticks = 0;
    std::shared_ptr<TimerHub::Channel> channel;
    channel = hub.add([&] {
        if (++ticks == 1) channel->post();
    });
    channel->post();
    queue.drain();
    EXPECT_EQ(ticks, 2);
}

TEST_F(Hub, EachTimersTicksReachItsOwnFunction) {
    int first = 0;
    int second = 0;
    const auto a = hub.add([&] { ++first; });
    const auto b = hub.add([&] { ++second; });
    EXPECT_NE(a->id, b->id);
    b->post();
    queue.drain();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    a->post();
    b->post();
    queue.drain();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
}

TEST_F(Hub, ATickQueuedBeforeRemoveIsDropped) {
    int ticks = 0;
    const auto channel = hub.add([&] { ++ticks; });
    ASSERT_EQ(hub.count(), 1u);
    channel->post();
    hub.remove(channel->id);
    EXPECT_EQ(hub.count(), 0u);
    queue.drain();
    EXPECT_EQ(ticks, 0);
    // The watcher may still post on the channel it holds: nothing runs.
    channel->post();
    queue.drain();
    EXPECT_EQ(ticks, 0);
}

TEST_F(Hub, ATickThatRemovesItsOwnTimerRunsToItsEnd) {
    struct State {
        TimerHub& hub;
        std::uintptr_t id = 0;
        std::weak_ptr<int> token;
        int ticks = 0;
        bool aliveAfterRemove = false;
    };
    State state{hub, 0, {}, 0, false};
    auto token = std::make_shared<int>(7);
    state.token = token;
    // The function owns the only other reference to the token: were it
    // destroyed by its own remove, the token would go with it.
    const auto channel = hub.add([&state, token] {
        State& s = state;
        ++s.ticks;
        s.hub.remove(s.id);
        s.aliveAfterRemove = !s.token.expired();
    });
    token.reset();
    state.id = channel->id;
    channel->post();
    queue.drain();
    EXPECT_EQ(state.ticks, 1);
    EXPECT_TRUE(state.aliveAfterRemove) << "the tick's function was destroyed while it ran";
    EXPECT_TRUE(state.token.expired()) << "the function outlived its timer";
    EXPECT_EQ(hub.count(), 0u);
    channel->post();
    queue.drain();
    EXPECT_EQ(state.ticks, 1);
}

TEST_F(Hub, AnExceptionFromATickEndsTheLoopAndEveryLaterTick) {
    int otherTicks = 0;
    const auto thrower = hub.add([] { throw std::runtime_error("thrown from a tick"); });
    const auto other = hub.add([&] { ++otherTicks; });
    thrower->post();
    queue.drain();
    EXPECT_TRUE(queue.quitSeen) << "the loop was not asked to end";
    other->post();
    queue.drain();
    EXPECT_EQ(otherTicks, 0) << "a tick ran after the failure";
    try {
        loop.rethrowFailure();
        ADD_FAILURE() << "the exception from the tick was lost";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "thrown from a tick");
    }
    EXPECT_NO_THROW(loop.rethrowFailure()) << "rethrown only once";
}

TEST(HubLifetime, TicksQueuedWhenTheHubGoesAreDropped) {
    LoopState loop;
    MessageQueue queue;
    int ticks = 0;
    auto hub = std::make_unique<TimerHub>(loop);
    const auto channel = hub->add([&] { ++ticks; });
    channel->post();
    hub.reset();
    queue.drain();
    EXPECT_EQ(ticks, 0);
    // A second hub in the same thread finds its window class registered.
    TimerHub again(loop);
    const auto next = again.add([&] { ++ticks; });
    next->post();
    queue.drain();
    EXPECT_EQ(ticks, 1);
}

}  // namespace
