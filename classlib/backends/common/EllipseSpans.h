#pragma once
// The pixels of an ellipse, row by row, computed here rather than by the
// window system, so that every backend draws the same pixels. X's
// PolyFillArc is exact in the protocol but not in practice: the server's arc
// code (mi, used by Xvfb and Xorg alike) fills an odd-sized circle one pixel
// short at the left and top (XFillArc(24,16,113,113) covers x 25..136, not
// 24..136), and no choice of arguments gives a 113 px disc. GDI's Ellipse
// follows rules of its own again. Horizontal runs drawn as rectangles are
// exact everywhere.

#include <vector>

#include "classlib/platform/Geometry.h"

namespace classlib::backends {

// The run of pixels [left, right) of one row y.
struct Span {
    int y = 0;
    int left = 0;
    int right = 0;
};

// The pixels whose centres lie inside (or on) the ellipse inscribed in
// `bounds` (right/bottom exclusive), one span per row of the bounds, top to
// bottom. The result is symmetric and touches all four sides (very flat or
// thin ellipses are widened at their middle row and column to make sure).
[[nodiscard]] std::vector<Span> ellipseSpans(const platform::Rect& bounds);

// What an outlined, filled ellipse paints: the outline is the ring between
// the ellipse of the bounds and the one inset by the pen width, so it lies
// inside the bounds; the brush fills the inner ellipse. The two never share
// a pixel. Rows in order, top to bottom; a row may hold up to two pen spans.
struct EllipseSpanSet {
    std::vector<Span> pen;
    std::vector<Span> fill;
};
[[nodiscard]] EllipseSpanSet outlinedEllipseSpans(const platform::Rect& bounds, int penWidth);

}  // namespace classlib::backends
