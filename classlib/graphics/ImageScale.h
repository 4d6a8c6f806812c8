#pragma once
// Pictures at a larger size for a scaled layout. Small pixel art (a button's
// glyph) scaled by a fraction blurs or loses lines, so it grows by whole
// factors only, each pixel becoming a square block.

#include "classlib/platform/Backend.h"

namespace classlib {

// The whole factor nearest to m / d (halves round up), at least 1: the size
// a picture takes in a layout scaled by m / d.
[[nodiscard]] int WholeScaleFactor(int m, int d);

// `image` with each pixel repeated `factor` times across and down
// (nearest neighbour); `image` itself for a factor of 1 or less.
[[nodiscard]] platform::Image ScaleImage(const platform::Image& image, int factor);

}  // namespace classlib
