#pragma once
// TCanvas: what a control draws with. It works in the control's own
// coordinates (origin at its top-left corner) and clips to its box, then
// passes resolved colours and window coordinates on to the backend.

#include <string_view>

#include "classlib/graphics/Font.h"
#include "classlib/platform/Backend.h"

namespace classlib {

using platform::Point;
using platform::Rect;

class TCanvas {
public:
    // `bounds` is the control's box in window coordinates.
    TCanvas(platform::Canvas& target, const Rect& bounds);

    TFont Font;
    TPen Pen;
    TBrush Brush;

    void FillRect(const Rect& rect, TColor colour);
    // An ellipse in the rectangle (x1, y1)-(x2, y2), right and bottom
    // exclusive, outlined with Pen and filled with Brush.
    void Ellipse(int x1, int y1, int x2, int y2);
    void Line(Point from, Point to, TColor colour);
    void DottedRect(const Rect& rect, TColor colour);
    void TextOut(int x, int y, std::string_view utf8);
    void Draw(int x, int y, const platform::Image& image, const Rect& source);

private:
    [[nodiscard]] Rect toWindow(const Rect& r) const { return r.offset(bounds_.left, bounds_.top); }
    [[nodiscard]] Point toWindow(Point p) const { return {p.x + bounds_.left, p.y + bounds_.top}; }
    // A colour as drawn now: system colours from the user's scheme where
    // the window system has one.
    [[nodiscard]] platform::Rgb resolve(TColor colour) const;

    platform::Canvas& target_;
    Rect bounds_;
};

}  // namespace classlib
