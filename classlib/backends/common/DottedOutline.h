#pragma once
// The dotted focus frame: which pixels of a rectangle's outline it keeps.
// Every backend draws the same pixels from this one walk, whether it plots
// them into a bitmap (GDI, headless) or sends them as points (X11).

#include <vector>

#include "classlib/platform/Geometry.h"

namespace classlib::backends {

// Every other pixel of the outline of `rect` (right/bottom exclusive),
// walking it clockwise from the top-left corner, which is always kept. Each
// pixel of the outline is visited once, so a rectangle one pixel wide or
// high is a dotted line. Empty for an empty rectangle.
[[nodiscard]] std::vector<platform::Point> dottedOutline(const platform::Rect& rect);

}  // namespace classlib::backends
