// The window's pixels as the pixel canvas paints them, which are the
// pixels a desktop shows: lamps with hard edges, the focus frame where the
// classic look puts it, captions centred in their buttons and blended as
// fontconfig says.

#include <algorithm>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "SignalFixture.h"
#include "classlib/backends/common/DottedOutline.h"
#if SHINGO_SYSTEM_FONTS
#include "classlib/backends/pixels/SystemText.h"
#endif

namespace shingo::test {
namespace {

using classlib::TControl;

constexpr Rgb kFace{212, 208, 200};
constexpr Rgb kBlack{0, 0, 0};

struct RgbOrder {
    bool operator()(const Rgb& a, const Rgb& b) const {
        return std::tie(a.r, a.g, a.b) < std::tie(b.r, b.g, b.b);
    }
};
using Colours = std::set<Rgb, RgbOrder>;

// The smallest rectangle holding every pixel of `area` that is not `ground`.
std::optional<Rect> InkIn(const classlib::headless::Raster& raster, const Rect& area, Rgb ground) {
    std::optional<Rect> ink;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            if (raster.at(x, y) == ground) continue;
            const Rect pixel{x, y, x + 1, y + 1};
            ink = ink ? ink->united(pixel) : pixel;
        }
    }
    return ink;
}

class PaintedWindow : public SignalWindow {
protected:
    void repaintAll() {
        form->Invalidate(Rect{0, 0, form->ClientWidth(), form->ClientHeight()});
        backend.paintPending();
    }
    // Every colour inside `area` as painted now.
    [[nodiscard]] Colours coloursIn(const Rect& area) const {
        Colours colours;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) colours.insert(pixel({x, y}));
        return colours;
    }
};

// A lamp is its outline, its fill and the window showing around it: no
// pixel of its edge is a blend of two of them.
TEST_F(PaintedWindow, LampsHaveHardEdgesInExactlyTheirThreeColours) {
    struct Lamp {
        const classlib::TShape* shape;
        Rgb dark, lit;
    };
    const std::vector<Lamp> all{{form->Shape1, {0, 0, 68}, {0, 0, 255}},
                                {form->Shape2, {85, 85, 0}, {255, 255, 0}},
                                {form->Shape3, {102, 0, 0}, {255, 0, 0}}};
    for (const Lamp& lamp : all) {
        SCOPED_TRACE(lamp.shape->Name());
        EXPECT_EQ(coloursIn(lamp.shape->BoundsRect()), (Colours{kFace, kBlack, lamp.dark}));
    }
    clickOn(*form->BtnRed);
    repaintAll();
    EXPECT_EQ(coloursIn(form->Shape3->BoundsRect()), (Colours{kFace, kBlack, Rgb{255, 0, 0}}));
    EXPECT_EQ(coloursIn(form->Shape1->BoundsRect()), (Colours{kFace, kBlack, Rgb{0, 0, 68}}));
}

// The focus frame of a push button is dotted four pixels inside its edges
// (inside the black frame and the two bevels), one dot at its top-left
// corner and every other pixel after; nothing else dark lies beside it.
TEST_F(PaintedWindow, TheFocusFrameIsDottedFourPixelsInsideTheFocusedButton) {
    for (int i = 0; i < 7; ++i) backend.press(Key::Tab);  // 青 → 自動：開始
    ASSERT_EQ(form->ActiveControl(), form->BtnStart);
    repaintAll();
    const Rect button = form->BtnStart->BoundsRect();
    const Rect frame = button.inflated(-4);
    const std::vector<Point> dots = classlib::backends::dottedOutline(frame);
    auto isDot = [&](Point p) { return std::find(dots.begin(), dots.end(), p) != dots.end(); };
    auto outline = [](const Rect& r) {
        std::vector<Point> points;
        for (int x = r.left; x < r.right; ++x) points.insert(points.end(), {{x, r.top}, {x, r.bottom - 1}});
        for (int y = r.top + 1; y < r.bottom - 1; ++y) points.insert(points.end(), {{r.left, y}, {r.right - 1, y}});
        return points;
    };
    ASSERT_EQ(pixel({frame.left, frame.top}), kBlack);
    for (const Point p : outline(frame)) {
        SCOPED_TRACE(::testing::Message() << "(" << p.x << "," << p.y << ")");
        EXPECT_EQ(pixel(p), isDot(p) ? kBlack : kFace);
    }
    // The rings just outside and inside the frame are the button's face.
    for (const Rect& ring : {frame.inflated(1), frame.inflated(-1)})
        for (const Point p : outline(ring)) EXPECT_EQ(pixel(p), kFace) << p.x << "," << p.y;

    // When the focus moves on, the frame goes with it.
    backend.press(Key::Tab);
    for (const Point p : outline(frame)) EXPECT_EQ(pixel(p), kFace) << p.x << "," << p.y;
    EXPECT_EQ(pixel({form->BtnStop->Left() + 4, form->BtnStop->Top() + 4}), kBlack);
}

#if SHINGO_SYSTEM_FONTS

// Each caption's ink stands centred in its button, across and down, to
// within the glyphs' own side bearings, and never reaches the bevels.
TEST_F(PaintedWindow, CaptionsStandCentredInTheirButtons) {
    for (const classlib::TButton* button :
         {form->BtnBlue, form->BtnYellow, form->BtnRed, form->BtnReset, form->BtnContinue, form->BtnStart,
          form->BtnStop}) {
        SCOPED_TRACE(button->Name());
        const Rect box = button->BoundsRect();
        // Inside the focus frame, which the first button shows.
        const std::optional<Rect> ink = InkIn(backend.raster(), box.inflated(-5), kFace);
        ASSERT_TRUE(ink.has_value());
        EXPECT_LE(std::abs((ink->left + ink->right) - (box.left + box.right)), 4) << ink->left << ".." << ink->right;
        EXPECT_LE(std::abs((ink->top + ink->bottom) - (box.top + box.bottom)), 4) << ink->top << ".." << ink->bottom;
        // A caption of several characters fills most of its line.
        EXPECT_GE(ink->height(), 16);
    }
}

// A label's text is drawn in its box, from its left edge, and the box is
// where the layout put it.
TEST_F(PaintedWindow, LabelTextLiesInsideTheLabelFromItsLeftEdge) {
    for (const classlib::TLabel* label : {form->Label1, form->Label2, form->Label3, form->Label4, form->Label5}) {
        SCOPED_TRACE(label->Name());
        const Rect box = label->BoundsRect();
        const std::optional<Rect> ink = InkIn(backend.raster(), box, kFace);
        ASSERT_TRUE(ink.has_value());
        EXPECT_LE(ink->left - box.left, 3);
        // Around the box the window shows nothing of the text.
        EXPECT_FALSE(InkIn(backend.raster(), {box.left - 3, box.top - 3, box.right + 3, box.top}, kFace));
        EXPECT_FALSE(InkIn(backend.raster(), {box.left - 3, box.bottom, box.right + 3, box.bottom + 3}, kFace));
    }
    // The readout follows its caption: four digits, then one.
    form->ScrollBar1->SetPosition(5);
    backend.paintPending();
    const Rect one = form->Label3->BoundsRect();
    const std::optional<Rect> ink = InkIn(backend.raster(), one, kFace);
    ASSERT_TRUE(ink.has_value());
    EXPECT_LT(ink->width(), 24);
    EXPECT_FALSE(InkIn(backend.raster(), {one.right, one.top, one.right + 60, one.bottom}, kFace));
}

// Black text on the face is blended through its glyphs' coverage where
// fontconfig asks for antialiasing: every pixel lies between the two
// colours, and some lie strictly between; without antialiasing there are
// only the two.
TEST_F(PaintedWindow, CaptionsAreBlendedAsFontconfigSays) {
    auto& text = dynamic_cast<classlib::pixels::SystemText&>(backend.text());
    const auto settings = text.renderingFor(form->BtnStart->Font.ToFontSpec(), "自動：開始");
    const Rect inside = form->BtnStart->BoundsRect().inflated(-5);
    bool between = false;
    for (const Rgb c : coloursIn(inside)) {
        SCOPED_TRACE(::testing::Message() << int(c.r) << "," << int(c.g) << "," << int(c.b));
        EXPECT_LE(c.r, kFace.r);
        EXPECT_LE(c.g, kFace.g);
        EXPECT_LE(c.b, kFace.b);
        between = between || (c != kFace && c != kBlack);
    }
    EXPECT_EQ(between, settings.antialias);
}

#endif

}  // namespace
}  // namespace shingo::test
