#pragma once
// How often a form window asks the system for a paint: at most once a
// frame. Each paint costs the system more than a step of the program does
// (under Wine a paint is a copy to the X server besides several requests to
// the Wine server), and a timer at 1 ms would otherwise repaint the window
// a thousand times a second, for a screen that shows some sixty of them.
// A change after a quiet spell is painted at once; changes that follow a
// paint within the frame are held, merged, and marked for painting when the
// frame is over. The window always ends up showing the current state: the
// paint reads the state as it is then.

#include <chrono>
#include <optional>
#include <vector>

#include "classlib/platform/Geometry.h"

namespace classlib::backends {

class PaintPacer {
public:
    using Clock = std::chrono::steady_clock;
    // A little under a 60 Hz screen's refresh interval.
    static constexpr std::chrono::milliseconds kFrame{15};

    // What the window does with a change it was asked to show.
    struct Decision {
        // Mark the rectangle for the system's next paint now.
        bool markNow = false;
        // Start the frame timer for this long; the held changes are
        // released when it fires (release()).
        std::optional<std::chrono::milliseconds> startTimer;
    };

    Decision changed(const platform::Rect& rect, Clock::time_point now);
    // The frame timer fired: the changes to mark now. The timer is to be
    // stopped.
    std::vector<platform::Rect> release();
    // The window began a paint, whoever asked for it.
    void painted(Clock::time_point now) { lastPaint_ = now; }
    // The frame timer could not be started: nothing may stay held.
    std::vector<platform::Rect> timerRefused() { return release(); }

private:
    std::optional<Clock::time_point> lastPaint_;
    std::vector<platform::Rect> held_;
    bool waiting_ = false;
};

}  // namespace classlib::backends
