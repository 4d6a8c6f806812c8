#pragma once
// TShape: a windowless control that draws one shape in its box, outlined
// with its pen and filled with its brush. It paints only the shape; the
// form's background shows around it.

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

private:
    TShapeType shape_ = TShapeType::stRectangle;
};

}  // namespace classlib
