#pragma once
// A solid fill held back until something is drawn over it. The form fills
// the damaged region with its colour and then draws the lamps on top, so
// most of that fill is painted over at once. Held back, the fill lets a
// drawing that covers part of it opaquely take that part (it is never
// filled), and is sent only where the next drawing lands, or at the end:
// every pixel still gets the fill before anything drawn over it, which
// keeps the picture the same.

#include <optional>
#include <vector>

#include "classlib/platform/Geometry.h"

namespace classlib::backends {

class PendingFill {
public:
    // Holds a fill of `colour` over `area`, disjoint rectangles (a clipped
    // fill's pieces). The caller has sent any fill held before.
    void hold(std::vector<platform::Rect> area, platform::Rgb colour);
    [[nodiscard]] bool empty() const { return area_.empty(); }
    [[nodiscard]] platform::Rgb colour() const { return colour_; }

    // True if every pixel of `rect` is still to be filled: a drawing that
    // covers `rect` opaquely may then stand in for the fill there.
    [[nodiscard]] bool covers(const platform::Rect& rect) const;
    // The held piece that holds all of `rect`, if one does: an opaque
    // drawing of `rect` may stand in for the fill over any part of it.
    [[nodiscard]] std::optional<platform::Rect> pieceHolding(const platform::Rect& rect) const;
    // Leaves `rect` out of what is still to be filled: something opaque
    // has been drawn there.
    void drop(const platform::Rect& rect);
    // The part of the fill inside `rect`, to be sent now (before a drawing
    // there); the rest stays held.
    [[nodiscard]] std::vector<platform::Rect> takeWithin(const platform::Rect& rect);
    // All that is still held, to be sent now.
    [[nodiscard]] std::vector<platform::Rect> takeAll();

private:
    std::vector<platform::Rect> area_;
    platform::Rgb colour_{};
};

}  // namespace classlib::backends
