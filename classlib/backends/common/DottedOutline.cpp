/*
 * Walks the one-pixel border of a rectangle and keeps alternate pixels, with one flag carrying the
 * rhythm round the corners.
 */
#include "classlib/backends/common/DottedOutline.h"

namespace classlib::backends {

std::vector<platform::Point> dottedOutline(const platform::Rect& rect) {
    std::vector<platform::Point> points;
    if (rect.empty()) return points;
    const int l = rect.left;
    const int t = rect.top;
    const int r = rect.right - 1;
    const int b = rect.bottom - 1;
    bool keep = true;
    auto visit = [&](int x, int y) {
        if (keep) points.push_back({x, y});
        keep = !keep;
    };
    if (l == r) {
        for (int y = t; y <= b; ++y) visit(l, y);
    } else if (t == b) {
        for (int x = l; x <= r; ++x) visit(x, t);
    } else {
        // Each side leaves its last corner to the next: 3 by 3 pixels give 8 visits, and the four
        // corners are kept.
        for (int x = l; x < r; ++x) visit(x, t);
        for (int y = t; y < b; ++y) visit(r, y);
        for (int x = r; x > l; --x) visit(x, b);
        for (int y = b; y > t; --y) visit(l, y);
    }
    return points;
}

}  // namespace classlib::backends
