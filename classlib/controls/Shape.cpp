/*
 * Draws a rectangle, square, ellipse or circle with its own pen and brush, and gives a screen
 * reader words for the fill colour. ShapeRect supplies the outline to both Paint and the
 * accessible bounds, so they match. The words are looked up by the brush's current colour among
 * the pairs DescribeFill stored.
 */
#include "classlib/controls/Shape.h"

#include <algorithm>

namespace classlib {

TShape::TShape(TComponent* owner) : TControl(owner) {
    SetBounds(0, 0, 65, 65);
    // The shape uses both OnChange handlers itself; replacing one would stop its repainting.
    Pen.OnChange = [this] { Invalidate(); };
    Brush.OnChange = [this] {
        Invalidate();
        AccessibleChanged();
    };
}

void TShape::DescribeFill(TColor colour, const std::string& words) {
    // Describing a colour again replaces its words, so each colour has one entry.
    for (auto& [known, text] : fillWords_) {
        if (known == colour) {
            text = words;
            AccessibleChanged();
            return;
        }
    }
    fillWords_.emplace_back(colour, words);
    AccessibleChanged();
}

std::string TShape::FillDescription() const {
    for (const auto& [colour, words] : fillWords_) {
        if (colour == Brush.Color()) return words;
    }
    return {};
}

void TShape::SetShape(TShapeType shape) {
    if (shape == shape_) return;
    shape_ = shape;
    Invalidate();
}

Rect TShape::ShapeRect() const {
    const int p = Pen.Width();
    int x = p / 2;
    int y = p / 2;
    int w = Width() - p + 1;
    int h = Height() - p + 1;
    // Without a pen the extra 1 would reach past the box: a side of 65 would become 66.
    if (p == 0) {
        --w;
        --h;
    }
    if (shape_ == TShapeType::stSquare || shape_ == TShapeType::stCircle) {
        // A 100 by 60 area gives a side of 60, moved 20 to the right.
        const int s = std::min(w, h);
        x += (w - s) / 2;
        y += (h - s) / 2;
        w = s;
        h = s;
    }
    return {x, y, x + w, y + h};
}

void TShape::Paint(TCanvas& canvas) {
    canvas.Pen.SetColor(Pen.Color());
    canvas.Pen.SetWidth(Pen.Width());
    canvas.Brush.SetColor(Brush.Color());
    const Rect r = ShapeRect();
    switch (shape_) {
        case TShapeType::stEllipse:
        case TShapeType::stCircle:
            canvas.Ellipse(r.left, r.top, r.right, r.bottom);
            break;
        case TShapeType::stRectangle:
        case TShapeType::stSquare: {
            // The pen colour fills the whole box, then the brush covers the inside, leaving a
            // border as wide as the pen.
            canvas.FillRect(r, Pen.Width() > 0 ? Pen.Color() : Brush.Color());
            const int p = Pen.Width();
            canvas.FillRect({r.left + p, r.top + p, r.right - p, r.bottom - p}, Brush.Color());
            break;
        }
    }
}

platform::AccessibleRole TShape::AccessibilityRole() const { return platform::AccessibleRole::Image; }
std::string TShape::AccessibleDescription() const { return FillDescription(); }
std::optional<Rect> TShape::AccessibleImageBounds() const { return ShapeRect().offset(Left(), Top()); }

}  // namespace classlib
