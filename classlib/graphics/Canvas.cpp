/*
 * Moves shapes from a control's coordinates by the corner of bounds_, turns their colours into RGB
 * and forwards them to the platform canvas.
 */
#include "classlib/graphics/Canvas.h"

namespace classlib {

TCanvas::TCanvas(platform::Canvas& target, const Rect& bounds) : target_(target), bounds_(bounds) {
    // The clip lives on the shared target, so a caller that wants a narrower one, as
    // TCustomForm::paint does, sets it after constructing the canvas.
    target_.setClip(bounds_);
}

void TCanvas::FillRect(const Rect& rect, TColor colour) {
    target_.fillRect(toWindow(rect), resolve(colour));
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
    target_.ellipse(toWindow(Rect{x1, y1, x2, y2}), resolve(Pen.Color()), Pen.Width(),
                    resolve(Brush.Color()));
}

void TCanvas::Line(Point from, Point to, TColor colour) {
    target_.line(toWindow(from), toWindow(to), resolve(colour));
}

void TCanvas::DottedRect(const Rect& rect, TColor colour) {
    target_.dottedRect(toWindow(rect), resolve(colour));
}

void TCanvas::TextOut(int x, int y, std::string_view utf8) {
    target_.text(toWindow(Point{x, y}), Font.ToFontSpec(), utf8, resolve(Font.Color()));
}

void TCanvas::Draw(int x, int y, const platform::Image& image, const Rect& source) {
    target_.image(toWindow(Point{x, y}), image, source);
}

platform::Rgb TCanvas::resolve(TColor colour) const {
    // Looked up at each drawing call; without a scheme entry the colour falls through to
    // ColorToRgb.
    if (const auto system = SystemColourOf(colour)) {
        if (auto scheme = target_.systemColour(*system)) return *scheme;
    }
    return ColorToRgb(colour);
}

}  // namespace classlib
