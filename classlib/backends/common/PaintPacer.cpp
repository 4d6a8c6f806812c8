/*
 * Decides for each change whether it is marked at once or held until the frame is over. From the
 * first held change until release(), waiting_ keeps further changes from starting a second timer.
 */
#include "classlib/backends/common/PaintPacer.h"

#include <algorithm>
#include <utility>

namespace classlib::backends {

PaintPacer::Decision PaintPacer::changed(const platform::Rect& rect, Clock::time_point now) {
    if (rect.empty()) return {};
    if (waiting_) {
        // The same part changing again a thousand times a second is
        // held once.
        const bool known = std::any_of(held_.begin(), held_.end(), [&](const platform::Rect& held) {
            return held.intersected(rect) == rect;
        });
        if (!known) held_.push_back(rect);
        return {};
    }
    if (!lastPaint_ || now - *lastPaint_ >= kFrame) return {true, std::nullopt};
    waiting_ = true;
    held_.push_back(rect);
    // Rounded up so that the wait covers the rest of the frame: a paint 4.2 ms ago leaves 10.8 ms,
    // which becomes 11.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(kFrame - (now - *lastPaint_));
    return {false, std::max(left, std::chrono::milliseconds{1})};
}

std::vector<platform::Rect> PaintPacer::release() {
    waiting_ = false;
    return std::exchange(held_, {});
}

}  // namespace classlib::backends
