// The window as the layout builds it: components, places, stored order,
// first state, and scaling to the screen.

#include <ostream>
#include <string>
#include <vector>

#include "SignalFixture.h"

namespace shingo::test {
namespace {

using classlib::TControl;

TEST_F(SignalWindow, FirstViewIsTheStoredWindowWithDarkLampsAndUntouchedReadout) {
    auto& window = backend.window();
    EXPECT_EQ(window.caption(), "Form1");
    EXPECT_EQ(window.className(), "Shingo");
    EXPECT_EQ(window.clientSize(), (classlib::platform::Size{692, 249}));
    EXPECT_TRUE(window.shown());
    EXPECT_NE(window.icon(), nullptr);
    EXPECT_EQ(lamps(), kAllDark);
    // The scroll bar's settings came before its handler was bound.
    EXPECT_EQ(form->ScrollBar1->Position(), 1000);
    EXPECT_EQ(form->ScrollBar1->Min(), 1);
    EXPECT_EQ(form->ScrollBar1->Max(), 1000);
    EXPECT_EQ(form->Label3->Caption(), "Label3");
    EXPECT_EQ(form->Timer1->Interval(), 1000u);
    EXPECT_FALSE(form->Timer1->Enabled());
    EXPECT_FALSE(form->Timer1->Running());
    EXPECT_EQ(backend.runningTimers(), 0u);
    EXPECT_EQ(form->ActiveControl(), form->BtnBlue);
    EXPECT_EQ(form->BitBtn1->Caption(), "閉じる(&C)");
    EXPECT_EQ(ContinueCount, 0);
}

TEST_F(SignalWindow, ComponentsStandWhereTheLayoutPutsThem) {
    struct Place {
        const TControl* control;
        int left, top, width, height;
    };
    const std::vector<Place> places{
        {form->Shape1, 16, 16, 129, 113},      {form->Shape2, 144, 16, 129, 113},
        {form->Shape3, 272, 16, 129, 113},     {form->BtnBlue, 432, 56, 57, 33},
        {form->BtnYellow, 432, 96, 57, 33},    {form->BtnRed, 432, 136, 57, 33},
        {form->BtnReset, 416, 8, 89, 41},      {form->BitBtn1, 528, 136, 137, 49},
        {form->BtnContinue, 416, 176, 89, 41}, {form->ScrollBar1, 32, 168, 353, 25},
        {form->BtnStart, 528, 8, 137, 49},     {form->BtnStop, 528, 64, 137, 49},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.control->Name());
        EXPECT_EQ(p.control->BoundsRect(), Rect::fromBounds(p.left, p.top, p.width, p.height));
    }
}

TEST_F(SignalWindow, LabelsFitTheirTextAndKeepTheirLeftEdge) {
    // Each label keeps its stored left and top and takes the extent of its
    // caption in its font: the caption's advance, one line high (the
    // Japanese Gothic's line is its em).
    struct Fit {
        const classlib::TLabel* label;
        int left, top, lineHeight;
    };
    const std::vector<Fit> fits{
        {form->Label1, 16, 200, 24},  // 速い
        {form->Label2, 360, 200, 24},  // 遅い
        {form->Label3, 256, 203, 24},  // Label3
        {form->Label4, 88, 208, 19},
        {form->Label5, 536, 224, 12},  // the window font
    };
    for (const Fit& f : fits) {
        SCOPED_TRACE(f.label->Name());
        const int width = backend.textWidth(f.label->Font.ToFontSpec(), f.label->Caption());
        EXPECT_GT(width, 0);
        EXPECT_EQ(f.label->BoundsRect(), Rect::fromBounds(f.left, f.top, width, f.lineHeight));
    }
}

TEST_F(SignalWindow, FontsAreTheJapaneseGothicAtTheStoredHeights) {
    EXPECT_EQ(form->Font.Name(), "ＭＳ Ｐゴシック");
    EXPECT_EQ(form->Font.Height(), -12);
    EXPECT_EQ(form->Label5->Font.Height(), -12);  // follows the window font
    EXPECT_TRUE(form->Label5->ParentFont());
    for (const TControl* c : std::vector<const TControl*>{form->BtnBlue, form->BitBtn1, form->Label1, form->Label3})
        EXPECT_EQ(c->Font.Height(), -24) << c->Name();
    EXPECT_EQ(form->Label4->Font.Height(), -19);
}

TEST_F(SignalWindow, LampCirclesAreTheLargestCentredCirclesOfTheirBoxes) {
    form->Invalidate(Rect{0, 0, 692, 249});
    backend.paintPending();
    std::vector<Rect> ellipses;
    for (const auto& op : backend.frames.back().ops)
        if (op.kind == classlib::headless::DrawOp::Kind::Ellipse) ellipses.push_back(op.rect);
    EXPECT_EQ(ellipses, (std::vector<Rect>{{24, 16, 137, 129}, {152, 16, 265, 129}, {280, 16, 393, 129}}));
    for (const auto& op : backend.frames.back().ops) {
        if (op.kind != classlib::headless::DrawOp::Kind::Ellipse) continue;
        EXPECT_EQ(op.penWidth, 1);
        EXPECT_EQ(op.colour, (Rgb{0, 0, 0}));
    }
}

TEST_F(SignalWindow, FirstFramePaintsLampsOutlinesAndBackground) {
    // What the window showed when it first came up, not a later repaint.
    ASSERT_FALSE(firstFrames.empty());
    EXPECT_EQ(firstFrames.front().dirty, (Rect{0, 0, 692, 249}));
    const Rgb face{212, 208, 200};
    struct Probe {
        Point at;
        Rgb colour;
    };
    const std::vector<Probe> probes{
        {{80, 72}, {0, 0, 68}},  {{208, 72}, {85, 85, 0}}, {{336, 72}, {102, 0, 0}},  // centres
        {{80, 16}, {0, 0, 0}},   {{24, 72}, {0, 0, 0}},    {{136, 72}, {0, 0, 0}},    // outline
        {{80, 128}, {0, 0, 0}},  {{17, 17}, face},         {{143, 127}, face},        // box corners
        {{144, 72}, face},       {{272, 72}, face},                                   // shared columns
        {{600, 240}, face},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(::testing::Message() << "(" << p.at.x << "," << p.at.y << ")");
        EXPECT_EQ(firstView.at(p.at.x, p.at.y), p.colour);
    }
}

// At 120 pixels per inch the window font becomes -15; a font that then
// measures 15 pixels scales every place by 15/12.
class ScaledSignalWindow : public SignalWindow {
protected:
    ScaledSignalWindow() : SignalWindow(120, 100) {}
};

TEST_F(ScaledSignalWindow, LayoutScalesByTheMeasuredTextHeight) {
    EXPECT_EQ(form->Font.Height(), -15);
    EXPECT_EQ(backend.window().clientSize(), (classlib::platform::Size{865, 311}));
    // left 432 → 540; right 489 → 611.25 → 611; top 56 → 70; bottom 89 → 111.25 → 111
    EXPECT_EQ(form->BtnBlue->BoundsRect(), (Rect{540, 70, 611, 111}));
    EXPECT_EQ(form->Shape1->BoundsRect(), (Rect{20, 20, 181, 161}));
    EXPECT_EQ(form->BtnBlue->Font.Height(), -30);
    EXPECT_EQ(form->Label4->Font.Height(), -24);  // 19 × 15/12 = 23.75
    EXPECT_EQ(form->Label5->Font.Height(), -15);  // follows the window font
    EXPECT_EQ(form->Label3->Left(), 320);
}

// At 192 pixels per inch everything doubles, the scroll bar's arrow buttons,
// thumb and arrows included, as the platform's own scroll bars grow with
// the screen.
class DoubleScaleSignalWindow : public SignalWindow {
protected:
    DoubleScaleSignalWindow() : SignalWindow(192, 100) {}

    // Black pixels inside `part` of the scroll bar, as painted.
    int blackPixelsIn(classlib::ScrollPart part) {
        form->Invalidate(Rect{0, 0, form->ClientWidth(), form->ClientHeight()});
        backend.paintPending();
        const Rect r = form->ScrollBar1->PartRect(part).offset(form->ScrollBar1->Left(), form->ScrollBar1->Top());
        int count = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) count += pixel({x, y}) == Rgb{0, 0, 0};
        return count;
    }
};

TEST_F(DoubleScaleSignalWindow, TheScrollBarsPartsScaleWithTheLayout) {
    using classlib::ScrollPart;
    const auto* bar = form->ScrollBar1;
    EXPECT_EQ(bar->BoundsRect(), Rect::fromBounds(64, 336, 706, 50));
    EXPECT_EQ(bar->PartRect(ScrollPart::LineLeft), Rect::fromBounds(0, 0, 34, 50));
    EXPECT_EQ(bar->PartRect(ScrollPart::LineRight), Rect::fromBounds(706 - 34, 0, 34, 50));
    EXPECT_EQ(bar->PartRect(ScrollPart::Thumb).width(), 34);
    // The arrow is a solid triangle twice as deep: 8 columns of 1, 3, ... 15
    // pixels, where an unscaled arrow has 4 columns (16 pixels).
    EXPECT_EQ(blackPixelsIn(ScrollPart::LineLeft), 64);
    EXPECT_EQ(blackPixelsIn(ScrollPart::LineRight), 64);
    // The bar still works end to end: the thumb travels the whole track.
    backend.click(CentreOf(*bar));
    EXPECT_EQ(bar->Position(), 900);
    EXPECT_EQ(bar->PositionForThumb(34), 1);
    EXPECT_EQ(bar->PositionForThumb(706 - 34 - 34), 1000);
}

TEST_F(ScaledSignalWindow, TheScrollBarsArrowsScaleByTheSameFactor) {
    // 17 × 15/12 = 21.25
    EXPECT_EQ(form->ScrollBar1->PartRect(classlib::ScrollPart::LineLeft).width(), 21);
    EXPECT_EQ(form->ScrollBar1->PartRect(classlib::ScrollPart::Thumb).width(), 21);
}

// A font that measures 13 at 96 dpi scales the layout too.
class TallFontSignalWindow : public SignalWindow {
protected:
    TallFontSignalWindow() : SignalWindow(96, 108) {}  // 12 px measures 13
};

TEST_F(TallFontSignalWindow, LayoutScalesAtTheReferenceResolutionToo) {
    EXPECT_EQ(form->Font.Height(), -12);
    EXPECT_EQ(backend.window().clientSize(), (classlib::platform::Size{750, 270}));  // 749.67, 269.75
    EXPECT_EQ(form->BtnBlue->Left(), 468);
}

// Where the scaling rule's products land on exact halves, each is rounded
// away from zero: at 144 dpi the window font measures 18 and every place
// is multiplied by 3/2; at 108 dpi the window font's height is -13.5 before
// rounding, and the measured 14 makes the client height 290.5.
struct HalfwayCase {
    const char* what;
    int dpi;
    // What the case reads, and what it must be.
    int (*read)(const TForm1& form, HeadlessBackend& backend);
    int expected;
};

std::ostream& operator<<(std::ostream& os, const HalfwayCase& c) { return os << c.what << " at " << c.dpi; }

class HalfwayScaling : public SignalWindow, public ::testing::WithParamInterface<HalfwayCase> {
protected:
    HalfwayScaling() : SignalWindow(GetParam().dpi, 100) {}
};

TEST_P(HalfwayScaling, RoundsHalvesAwayFromZero) {
    EXPECT_EQ(GetParam().read(*form, backend), GetParam().expected);
}

std::string halfwayCaseName(const ::testing::TestParamInfo<HalfwayCase>& info) {
    std::string name;
    for (const char* c = info.param.what; *c != '\0'; ++c)
        if ((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9')) name += *c;
    return name + "At" + std::to_string(info.param.dpi) + "Dpi";
}

INSTANTIATE_TEST_SUITE_P(
    Products, HalfwayScaling,
    ::testing::Values(
        // 129 × 3/2 = 193.5
        HalfwayCase{"Shape1's bottom", 144, [](const TForm1& f, HeadlessBackend&) { return f.Shape1->BoundsRect().bottom; }, 194},
        // 145 × 3/2 = 217.5
        HalfwayCase{"Shape1's right", 144, [](const TForm1& f, HeadlessBackend&) { return f.Shape1->BoundsRect().right; }, 218},
        // 489 × 3/2 = 733.5
        HalfwayCase{"BtnBlue's right (青)", 144, [](const TForm1& f, HeadlessBackend&) { return f.BtnBlue->BoundsRect().right; }, 734},
        // 89 × 3/2 = 133.5
        HalfwayCase{"BtnBlue's bottom (青)", 144, [](const TForm1& f, HeadlessBackend&) { return f.BtnBlue->BoundsRect().bottom; }, 134},
        // 249 × 3/2 = 373.5
        HalfwayCase{"the client height", 144, [](const TForm1&, HeadlessBackend& b) { return b.window().clientSize().height; }, 374},
        HalfwayCase{"the client width", 144, [](const TForm1&, HeadlessBackend& b) { return b.window().clientSize().width; }, 1038},
        // -19 × 3/2 = -28.5
        HalfwayCase{"Label4's font height", 144, [](const TForm1& f, HeadlessBackend&) { return f.Label4->Font.Height(); }, -29},
        HalfwayCase{"the window font height", 144, [](const TForm1& f, HeadlessBackend&) { return f.Font.Height(); }, -18},
        // -12 × 108/96 = -13.5
        HalfwayCase{"the window font height", 108, [](const TForm1& f, HeadlessBackend&) { return f.Font.Height(); }, -14},
        // 249 × 14/12 = 290.5
        HalfwayCase{"the client height", 108, [](const TForm1&, HeadlessBackend& b) { return b.window().clientSize().height; }, 291},
        // 692 × 14/12 = 807.33
        HalfwayCase{"the client width", 108, [](const TForm1&, HeadlessBackend& b) { return b.window().clientSize().width; }, 807},
        // The edges are scaled, not the sizes: 145 × 14/12 = 169.17, where
        // the left edge (16 → 18.67 → 19) plus the scaled width (129 →
        // 150.5 → 151) would put the blue lamp's right edge at 170.
        HalfwayCase{"Shape1's right", 108, [](const TForm1& f, HeadlessBackend&) { return f.Shape1->BoundsRect().right; }, 169},
        HalfwayCase{"Shape1's width", 108, [](const TForm1& f, HeadlessBackend&) { return f.Shape1->Width(); }, 150}),
    halfwayCaseName);

// A new resolution under the running program (a page moved to a screen of
// another scale) lays the window out exactly as a start at that resolution
// does, and going back gives the first layout back, pixel for pixel: the
// places come from the layout as read, not from the rounded ones.
struct Placed {
    std::vector<Rect> bounds;
    std::vector<int> fontHeights;
    classlib::platform::Size client;
    int scrollArrow;
    friend bool operator==(const Placed&, const Placed&) = default;
};

Placed placesOf(TForm1& form, HeadlessBackend& backend) {
    Placed p;
    for (classlib::TControl* c : form.Controls()) {
        p.bounds.push_back(c->BoundsRect());
        p.fontHeights.push_back(c->Font.Height());
    }
    p.client = backend.window().clientSize();
    p.scrollArrow = form.ScrollBar1->PartRect(classlib::ScrollPart::LineLeft).width();
    return p;
}

Placed startedAt(int dpi) {
    HeadlessBackend backend(dpi, 100);
    classlib::TApplication app(backend, "Shingo", MainIcon());
    TForm1* form = nullptr;
    app.CreateForm(form);
    form->Show();
    return placesOf(*form, backend);
}

TEST_F(SignalWindow, ANewResolutionLaysTheWindowOutAsAStartThereWould) {
    const Placed first = placesOf(*form, backend);
    for (const int dpi : {120, 144, 168, 192, 144, 96}) {
        SCOPED_TRACE(dpi);
        backend.frames.clear();
        backend.changeScreenDpi(dpi);
        EXPECT_EQ(placesOf(*form, backend), startedAt(dpi));
        EXPECT_FALSE(backend.frames.empty()) << "the window is painted again";
    }
    EXPECT_EQ(placesOf(*form, backend), first);
    // The window still works: the lamps light, the state was kept.
    clickOn(*form->BtnRed);
    EXPECT_EQ(lamps(), kRedLit);
}

TEST_F(SignalWindow, TheReadoutKeepsItsTextAndFitsItAtTheNewResolution) {
    for (int i = 0; i < 6; ++i) backend.press(Key::Tab);  // to the scroll bar
    backend.press(Key::Home);
    ASSERT_EQ(form->Label3->Caption(), "1");
    const int narrow = form->Label3->Width();
    backend.changeScreenDpi(192);
    EXPECT_EQ(form->Label3->Caption(), "1");
    EXPECT_EQ(form->Label3->Left(), 512);
    EXPECT_EQ(form->Label3->Width(), backend.textWidth(form->Label3->Font.ToFontSpec(), "1"));
    EXPECT_GT(form->Label3->Width(), narrow);
}

}  // namespace
}  // namespace shingo::test
