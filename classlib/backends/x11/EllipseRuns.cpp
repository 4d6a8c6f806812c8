#include "classlib/backends/x11/EllipseRuns.h"

#include <algorithm>

#include "classlib/backends/common/EllipseSpans.h"

namespace classlib::x11 {
namespace {

using backends::Span;

// Coordinates an XRectangle holds with room for its width.
constexpr platform::Rect kDrawable{-16384, -16384, 16384, 16384};

// Adds the run [left, right) of row y, growing the previous rectangle
// downward when it covers the same columns on the row above.
void addRun(std::vector<XRectangle>& runs, int y, int left, int right) {
    if (y < kDrawable.top || y >= kDrawable.bottom) return;
    left = std::max(left, kDrawable.left);
    right = std::min(right, kDrawable.right);
    if (left >= right) return;
    const auto width = static_cast<unsigned short>(right - left);
    for (auto it = runs.rbegin(); it != runs.rend() && it->y + it->height >= y; ++it) {
        if (it->x == left && it->width == width && it->y + it->height == y) {
            ++it->height;
            return;
        }
    }
    runs.push_back(XRectangle{static_cast<short>(left), static_cast<short>(y), width, 1});
}

}  // namespace

EllipseRuns ellipseRuns(const platform::Rect& bounds, int penWidth) {
    EllipseRuns out;
    if (bounds.empty()) return out;
    const backends::EllipseSpanSet spans = backends::outlinedEllipseSpans(bounds, penWidth);
    for (const Span& s : spans.pen) addRun(out.pen, s.y, s.left, s.right);
    for (const Span& s : spans.fill) addRun(out.fill, s.y, s.left, s.right);
    return out;
}

const EllipseRuns& EllipseCache::runs(const platform::Rect& bounds, int penWidth) {
    const auto key = std::make_tuple(bounds.left, bounds.top, bounds.right, bounds.bottom, penWidth);
    auto it = cache_.find(key);
    if (it != cache_.end()) return it->second;
    if (cache_.size() >= kLimit) cache_.clear();
    return cache_.emplace(key, ellipseRuns(bounds, penWidth)).first->second;
}

}  // namespace classlib::x11
