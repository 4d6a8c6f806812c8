// The period the web backend hands the page's timer worker (the worker's
// own schedule is tested by tests/web/timer_worker.js).

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "classlib/backends/web/TimerPeriod.h"

namespace {

TEST(WebTimerPeriod, IsTheIntervalWithNoFloorAndOneForZero) {
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> cases{
        {0, 1}, {1, 1}, {2, 2}, {4, 4}, {5, 5}, {15, 15}, {16, 16}, {17, 17}, {300, 300}, {1000, 1000}};
    for (const auto& [interval, period] : cases) EXPECT_EQ(classlib::web::WorkerPeriod(interval), period) << interval;
}

}  // namespace
