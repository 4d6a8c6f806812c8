#pragma once
// TShape: a windowless control that draws one shape in its box, outlined
// with its pen and filled with its brush. It paints only the shape; the
// form's background shows around it.

#include <string>
#include <utility>
#include <vector>

#include "classlib/controls/Control.h"

namespace classlib {

enum class TShapeType { stRectangle, stSquare, stEllipse, stCircle };

class TShape : public TControl {
public:
    explicit TShape(TComponent* owner);

    TPen Pen;
    TBrush Brush;

    [[nodiscard]] TShapeType Shape() const { return shape_; }
    void SetShape(TShapeType shape);

    // The rectangle (in the shape's own coordinates, right/bottom exclusive)
    // that the outline is drawn in.
    [[nodiscard]] Rect ShapeRect() const;

    void Paint(TCanvas& canvas) override;

    // Words for what a fill colour means, for those who cannot see it: a
    // lamp's "lit" and "dark". The words of the current fill are the shape's
    // accessible description; a fill with no words gives none.
    void DescribeFill(TColor colour, const std::string& words);
    [[nodiscard]] std::string FillDescription() const;

    // A picture, described by the words of its fill.
    [[nodiscard]] platform::AccessibleRole AccessibilityRole() const override;
    [[nodiscard]] std::string AccessibleDescription() const override;
    [[nodiscard]] std::optional<Rect> AccessibleImageBounds() const override;

private:
    TShapeType shape_ = TShapeType::stRectangle;
    std::vector<std::pair<TColor, std::string>> fillWords_;
};

}  // namespace classlib
