// The session's requests to end reach the loop as an event, never run
// inside the signal handler, and several signals are one request.

#include <gtest/gtest.h>

#include <csignal>

#include "classlib/backends/linux/SessionSignals.h"

namespace {

using classlib::linuxdesktop::EventLoop;
using classlib::linuxdesktop::SessionSignals;

class SessionSignalsTest : public ::testing::TestWithParam<int> {};

TEST_P(SessionSignalsTest, ASignalBecomesOneEventOfTheLoop) {
    EventLoop loop;
    int requests = 0;
    SessionSignals signals(loop, [&] { ++requests; });
    signals.displayOpened();  // before it, a signal ends the process at once
    ASSERT_EQ(std::raise(GetParam()), 0);
    ASSERT_EQ(std::raise(GetParam()), 0);
    EXPECT_EQ(requests, 0) << "the request ran inside the signal handler";
    ASSERT_TRUE(loop.turn(5000));
    EXPECT_EQ(requests, 1) << "two signals before the loop looked are one request to end";
}

INSTANTIATE_TEST_SUITE_P(Requests, SessionSignalsTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& row) {
                             switch (row.param) {
                                 case SIGTERM: return std::string("SIGTERM");
                                 case SIGINT: return std::string("SIGINT");
                                 default: return std::string("SIGHUP");
                             }
                         });

TEST(SessionSignals, TheHandlersBeforeThemComeBackWhenTheyGo) {
    struct sigaction before {};
    ::sigaction(SIGTERM, nullptr, &before);
    {
        EventLoop loop;
        SessionSignals signals(loop, [] {});
    }
    struct sigaction after {};
    ::sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
