// Work the library posts to the event loop (an error report that a screen
// reader's action raised, among others): it runs from the loop as input
// does, in order and never at once, through the application's dispatch,
// and not at all once the application is gone.

#include <string>
#include <vector>

#include "SignalFixture.h"

namespace shingo::test {
namespace {

using classlib::platform::AccessibleEvent;

TEST(PostedTask, RunsFromTheLoopInOrderAndWhatATaskPostsComesAfterWhatWaitedAlready) {
    HeadlessBackend backend;
    classlib::TApplication app(backend, "Posted", MainIcon());
    std::vector<std::string> ran;
    app.PostToEventLoop([&] {
        ran.push_back("first");
        app.PostToEventLoop([&] { ran.push_back("posted by the first"); });
    });
    // The scripted input waits in the same queue.
    backend.post([&] { ran.push_back("input"); });
    app.PostToEventLoop([&] { ran.push_back("second"); });
    EXPECT_TRUE(ran.empty()) << "a task ran inside the call that posted it";
    backend.runLoop();
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "input", "second", "posted by the first"}));
    EXPECT_TRUE(backend.loopRanDry());
}

TEST(PostedTask, NeverRunsOnceTheApplicationIsGone) {
    HeadlessBackend backend;
    bool ran = false;
    {
        classlib::TApplication app(backend, "Posted", MainIcon());
        app.PostToEventLoop([&] { ran = true; });
    }
    backend.runLoop();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(backend.loopRanDry());
}

class PostedToTheSignalWindow : public SignalWindow {
protected:
    void SetUp() override {
        backend.enableAccessibility();
        SignalWindow::SetUp();
        backend.enableAccessibility().events.clear();
    }
};

// As after a handler of the user's input: what the task changed is told
// to assistive technology when it ends, and painted before the next turn.
TEST_F(PostedToTheSignalWindow, WhatATaskChangedIsPublishedAndPaintedWhenItEnds) {
    std::vector<AccessibleEvent>& events = backend.enableAccessibility().events;
    app.PostToEventLoop([&] { form->Label3->SetCaption("posted"); });
    std::vector<std::string> toldBeforeTheNextTurn;
    std::size_t framesBeforeTheNextTurn = 0;
    backend.post([&] {
        for (const AccessibleEvent& e : events)
            if (e.kind == AccessibleEvent::Kind::TextChanged) toldBeforeTheNextTurn.push_back(e.newText);
        framesBeforeTheNextTurn = backend.frames.size();
    });
    backend.runLoop();
    EXPECT_EQ(toldBeforeTheNextTurn, std::vector<std::string>{"posted"});
    EXPECT_EQ(framesBeforeTheNextTurn, 1u);
}

}  // namespace
}  // namespace shingo::test
