#include "classlib/backends/x11/EllipseRuns.h"

#include <algorithm>

#include "classlib/backends/x11/EllipseSpans.h"

namespace classlib::x11 {
namespace {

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
    // The outline is the ring between the ellipse of the bounds and the one
    // inset by the pen width, so it lies inside the bounds; the brush fills
    // the inner ellipse. The two never share a pixel.
    const std::vector<Span> outer = ellipseSpans(bounds);
    const std::vector<Span> inner = penWidth > 0 ? ellipseSpans(bounds.inflated(-penWidth)) : std::vector<Span>{};
    std::size_t k = 0;
    for (const Span& o : outer) {
        if (penWidth <= 0) {
            addRun(out.fill, o.y, o.left, o.right);
            continue;
        }
        while (k < inner.size() && inner[k].y < o.y) ++k;
        if (k < inner.size() && inner[k].y == o.y) {
            const Span& i = inner[k];
            addRun(out.pen, o.y, o.left, i.left);
            addRun(out.fill, o.y, i.left, i.right);
            addRun(out.pen, o.y, i.right, o.right);
        } else {
            addRun(out.pen, o.y, o.left, o.right);
        }
    }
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
