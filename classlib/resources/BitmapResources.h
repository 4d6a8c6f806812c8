#pragma once
// The library's own pictures, built in.

#include "classlib/platform/Backend.h"

namespace classlib::resources {

// BBCLOSE: 36 × 18, two 18 × 18 pictures side by side (normal, disabled):
// an open door under a small green exit sign. The colour of the bottom-left
// pixel (olive) stands for transparency and comes out with alpha 0.
const platform::Image& CloseGlyph();

}  // namespace classlib::resources
