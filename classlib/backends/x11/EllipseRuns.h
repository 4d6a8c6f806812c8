#pragma once
// The X rectangles that draw an ellipse: its outline ring and its fill, each
// as horizontal runs with equal neighbouring rows merged into taller
// rectangles. The lamps repaint with the same bounds at every step, so the
// runs are worked out once per shape and kept.

#include <map>
#include <tuple>
#include <vector>

#include <X11/Xlib.h>

#include "classlib/platform/Geometry.h"

namespace classlib::x11 {

struct EllipseRuns {
    std::vector<XRectangle> pen;
    std::vector<XRectangle> fill;
};

// The runs of the ellipse inscribed in `bounds` with an outline `penWidth`
// pixels wide inside the bounds (0: fill only). Coordinates are cut to the
// range an X rectangle can hold; the server clips the rest.
[[nodiscard]] EllipseRuns ellipseRuns(const platform::Rect& bounds, int penWidth);

class EllipseCache {
public:
    [[nodiscard]] const EllipseRuns& runs(const platform::Rect& bounds, int penWidth);

private:
    // A window draws few distinct ellipses; should it draw many (a window
    // resized through many scales), the cache starts again.
    static constexpr std::size_t kLimit = 64;
    std::map<std::tuple<int, int, int, int, int>, EllipseRuns> cache_;
};

}  // namespace classlib::x11
