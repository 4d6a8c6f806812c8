// Work posted to the thread's message loop: it runs in order when a loop
// takes its message, never inside the post, what it posts comes with a
// later message, nothing runs once the backend's part is gone, and an
// exception from a task ends the loop and every later task.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "MessageQueue.h"
#include "classlib/backends/win32/LoopState.h"
#include "classlib/backends/win32/PostedWork.h"

namespace {

using classlib::win32::LoopState;
using classlib::win32::PostedWork;
using shingo::test::MessageQueue;

class Posted : public ::testing::Test {
protected:
    void TearDown() override { queue.drain(); }
    LoopState loop;
    PostedWork work{loop};
    MessageQueue queue;
};

TEST_F(Posted, TasksRunInOrderFromTheLoopAndWhatTheyPostWithALaterMessage) {
    std::vector<std::string> ran;
    bool laterMessage = false;
    work.post([&] {
        ran.push_back("first");
        work.post([&] {
            ran.push_back("posted by the first");
            laterMessage = true;
        });
    });
    work.post([&] { ran.push_back("second"); });
    EXPECT_TRUE(ran.empty()) << "a task ran inside the call that posted it";
    // One message for the two that waited; the third is not among them.
    MSG message{};
    ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
    DispatchMessageW(&message);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
    EXPECT_FALSE(laterMessage);
    queue.drain();
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "posted by the first"}));
}

TEST_F(Posted, AnExceptionFromATaskEndsTheLoopAndEveryLaterTask) {
    int later = 0;
    work.post([] { throw std::runtime_error("thrown from a task"); });
    work.post([&] { ++later; });
    queue.drain();
    EXPECT_TRUE(queue.quitSeen) << "the loop was not asked to end";
    work.post([&] { ++later; });
    queue.drain();
    EXPECT_EQ(later, 0) << "a task ran after the failure";
    try {
        loop.rethrowFailure();
        ADD_FAILURE() << "the exception from the task was lost";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "thrown from a task");
    }
}

TEST(PostedLifetime, TasksWaitingWhenTheWorkGoesAreDropped) {
    LoopState loop;
    MessageQueue queue;
    int ran = 0;
    auto work = std::make_unique<PostedWork>(loop);
    work->post([&] { ++ran; });
    work.reset();
    queue.drain();
    EXPECT_EQ(ran, 0);
    // A second one in the same thread finds its window class registered.
    PostedWork again(loop);
    again.post([&] { ++ran; });
    queue.drain();
    EXPECT_EQ(ran, 1);
}

}  // namespace
