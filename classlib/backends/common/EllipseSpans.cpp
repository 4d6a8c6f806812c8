#include "classlib/backends/common/EllipseSpans.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace classlib::backends {
namespace {

// Largest s with s*s <= n; exact for all 64-bit n the callers produce.
std::uint64_t isqrt(std::uint64_t n) {
    auto s = static_cast<std::uint64_t>(std::sqrt(static_cast<long double>(n)));
    while (s > 0 && s * s > n) --s;
    while ((s + 1) * (s + 1) <= n) ++s;
    return s;
}

}  // namespace

std::vector<Span> ellipseSpans(const platform::Rect& bounds) {
    std::vector<Span> spans;
    if (bounds.empty()) return spans;
    // X coordinates are 16 bits wide, and no window is larger; bigger
    // ellipses are cut.
    constexpr int limit = 32767;
    const std::int64_t w = std::min(bounds.width(), limit);
    const std::int64_t h = std::min(bounds.height(), limit);
    spans.reserve(static_cast<std::size_t>(h));
    // In doubled coordinates relative to the centre, the pixel (left+i,
    // top+j) has its centre at X = 2i+1-w, Y = 2j+1-h, and lies inside the
    // ellipse when X²h² + Y²w² <= w²h². Integers only, so no rounding can
    // make the two halves differ.
    const std::int64_t w2 = w * w;
    const std::int64_t h2 = h * h;
    for (std::int64_t j = 0; j < h; ++j) {
        const std::int64_t y = 2 * j + 1 - h;
        const std::int64_t room = w2 * (h2 - y * y);  // X² h² <= room
        const std::uint64_t maxX = isqrt(static_cast<std::uint64_t>(room / h2));
        // |2i+1-w| <= maxX  <=>  i >= (w-1-maxX)/2, rounded up.
        const std::int64_t lowest = w - 1 - static_cast<std::int64_t>(maxX);
        std::int64_t i = lowest <= 0 ? 0 : (lowest + 1) / 2;
        // A long flat (or tall thin) ellipse touches its bounds between
        // pixel centres, so the rule alone would leave its ends short of the
        // sides. Like a window system's ellipse it must touch them: the
        // middle row(s) span the full width and every row keeps at least
        // the middle column(s). Circles and near-circles are not changed.
        if (j == (h - 1) / 2 || j == h / 2) i = 0;
        if (2 * i > w - 1) i = (w - 1) / 2;
        spans.push_back(Span{bounds.top + static_cast<int>(j), bounds.left + static_cast<int>(i),
                             bounds.left + static_cast<int>(w - i)});
    }
    return spans;
}

EllipseSpanSet outlinedEllipseSpans(const platform::Rect& bounds, int penWidth) {
    EllipseSpanSet out;
    if (bounds.empty()) return out;
    const std::vector<Span> outer = ellipseSpans(bounds);
    const std::vector<Span> inner =
        penWidth > 0 ? ellipseSpans(bounds.inflated(-penWidth)) : std::vector<Span>{};
    std::size_t k = 0;
    for (const Span& o : outer) {
        if (penWidth <= 0) {
            out.fill.push_back(o);
            continue;
        }
        while (k < inner.size() && inner[k].y < o.y) ++k;
        if (k < inner.size() && inner[k].y == o.y) {
            const Span& i = inner[k];
            out.pen.push_back(Span{o.y, o.left, i.left});
            if (i.left < i.right) out.fill.push_back(i);
            out.pen.push_back(Span{o.y, i.right, o.right});
        } else {
            out.pen.push_back(o);
        }
    }
    return out;
}

}  // namespace classlib::backends
