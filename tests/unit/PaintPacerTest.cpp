// When a form window asks for a paint: a change after a quiet frame at
// once, changes within a frame of the last paint held for its end, each
// part once, and nothing left held when the frame timer is refused.

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "classlib/backends/common/PaintPacer.h"

namespace {

using classlib::platform::Rect;
using classlib::backends::PaintPacer;
using namespace std::chrono_literals;

const PaintPacer::Clock::time_point t0{};
const Rect lamp1{10, 10, 50, 50};
const Rect lamp2{60, 10, 100, 50};

TEST(PaintPacer, AChangeWithNoPaintBeforeIsMarkedAtOnce) {
    PaintPacer pacer;
    const auto decision = pacer.changed(lamp1, t0);
    EXPECT_TRUE(decision.markNow);
    EXPECT_FALSE(decision.startTimer);
}

TEST(PaintPacer, WhenTheLastPaintWasDecidesBetweenNowAndTheFrameTimer) {
    struct Row {
        std::chrono::microseconds sincePaint;
        bool markNow;
        std::chrono::milliseconds timer;  // 0: none
    };
    const Row rows[] = {
        {0us, false, 15ms},    {1ms, false, 14ms},  {14500us, false, 1ms},
        {14999us, false, 1ms}, {15ms, true, 0ms},   {1s, true, 0ms},
    };
    for (const Row& row : rows) {
        PaintPacer pacer;
        pacer.painted(t0);
        const auto decision = pacer.changed(lamp1, t0 + row.sincePaint);
        EXPECT_EQ(decision.markNow, row.markNow) << row.sincePaint.count() << " us";
        EXPECT_EQ(decision.startTimer.value_or(0ms), row.timer) << row.sincePaint.count() << " us";
    }
}

TEST(PaintPacer, ChangesWithinAFrameAreHeldOnceEachUntilItEnds) {
    PaintPacer pacer;
    pacer.painted(t0);
    EXPECT_TRUE(pacer.changed(lamp1, t0 + 1ms).startTimer);
    // Later changes in the frame neither mark nor start a second timer.
    for (int step = 2; step < 12; ++step) {
        const auto decision = pacer.changed(step % 2 == 0 ? lamp2 : lamp1, t0 + std::chrono::milliseconds(step));
        EXPECT_FALSE(decision.markNow);
        EXPECT_FALSE(decision.startTimer);
    }
    EXPECT_FALSE(pacer.changed({20, 20, 30, 30}, t0 + 13ms).startTimer);  // inside lamp1: held already
    EXPECT_EQ(pacer.release(), (std::vector<Rect>{lamp1, lamp2}));
    // Released: nothing is held any more, and the paint that follows opens
    // the next frame.
    EXPECT_TRUE(pacer.release().empty());
    pacer.painted(t0 + 20ms);
    EXPECT_TRUE(pacer.changed(lamp2, t0 + 21ms).startTimer);
}

TEST(PaintPacer, ARefusedFrameTimerHandsBackEverythingHeld) {
    PaintPacer pacer;
    pacer.painted(t0);
    ASSERT_TRUE(pacer.changed(lamp1, t0 + 1ms).startTimer);
    EXPECT_EQ(pacer.timerRefused(), std::vector<Rect>{lamp1});
    // Not waiting for a timer any more: the next change asks again.
    EXPECT_TRUE(pacer.changed(lamp2, t0 + 2ms).startTimer);
}

TEST(PaintPacer, AnEmptyChangeAsksForNothing) {
    PaintPacer pacer;
    const auto decision = pacer.changed(Rect{}, t0);
    EXPECT_FALSE(decision.markNow);
    EXPECT_FALSE(decision.startTimer);
    EXPECT_TRUE(pacer.release().empty());
}

}  // namespace
