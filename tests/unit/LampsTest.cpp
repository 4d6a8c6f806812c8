// The four lamp operations, driven through clicks as a user gives them, and
// how their changes reach the screen.

#include <ostream>
#include <vector>

#include "SignalFixture.h"

namespace shingo::test {
namespace {

enum class Press { Blue, Yellow, Red, Reset };

struct LampCase {
    const char* name;
    std::vector<Press> presses;
    Lamps expected;
};

void PrintTo(const LampCase& lampCase, std::ostream* out) { *out << lampCase.name; }

class LampOperations : public SignalWindow, public ::testing::WithParamInterface<LampCase> {};

TEST_P(LampOperations, EachSequenceLeavesAtMostOneLampLit) {
    for (Press p : GetParam().presses) {
        switch (p) {
            case Press::Blue: clickOn(*form->BtnBlue); break;
            case Press::Yellow: clickOn(*form->BtnYellow); break;
            case Press::Red: clickOn(*form->BtnRed); break;
            case Press::Reset: clickOn(*form->BtnReset); break;
        }
    }
    EXPECT_EQ(lamps(), GetParam().expected);
    EXPECT_EQ(ContinueCount, 0) << "lamp buttons never move the step counter";
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, LampOperations,
    ::testing::Values(LampCase{"Blue", {Press::Blue}, kBlueLit}, LampCase{"Yellow", {Press::Yellow}, kYellowLit},
                      LampCase{"Red", {Press::Red}, kRedLit}, LampCase{"ResetWhenDark", {Press::Reset}, kAllDark},
                      LampCase{"ResetAfterYellow", {Press::Yellow, Press::Reset}, kAllDark},
                      LampCase{"BlueTwice", {Press::Blue, Press::Blue}, kBlueLit},
                      LampCase{"RedAfterBlue", {Press::Blue, Press::Red}, kRedLit},
                      LampCase{"YellowAfterRed", {Press::Red, Press::Yellow}, kYellowLit},
                      LampCase{"BlueAfterReset", {Press::Red, Press::Reset, Press::Blue}, kBlueLit}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(SignalWindow, ResetWhenAllDarkRepaintsNothing) {
    form->BtnResetClick(form->Owner());
    EXPECT_TRUE(backend.invalidations.empty());
    EXPECT_TRUE(backend.frames.empty());
}

TEST_F(SignalWindow, RedWhileBlueLitReachesTheScreenAsOneFrameOfTheEndState) {
    clickOn(*form->BtnBlue);
    backend.frames.clear();
    backend.invalidations.clear();
    form->BtnRedClick(form->Owner());
    // Blue went dark and red lit inside the handler; nothing is painted yet.
    EXPECT_TRUE(backend.frames.empty());
    backend.paintPending();
    ASSERT_EQ(backend.frames.size(), 1u);
    EXPECT_EQ(pixel({80, 72}), (Rgb{0, 0, 68}));
    EXPECT_EQ(pixel({208, 72}), (Rgb{85, 85, 0}));
    EXPECT_EQ(pixel({336, 72}), (Rgb{255, 0, 0}));
}

TEST_F(SignalWindow, SystemColoursFollowTheUsersSchemeWhenDrawnAndLampColoursStayExact) {
    const Rect client{0, 0, form->ClientWidth(), form->ClientHeight()};
    backend.userScheme = {{classlib::platform::SystemColour::ButtonFace, Rgb{10, 20, 30}}};
    form->Invalidate(client);
    backend.paintPending();
    EXPECT_EQ(pixel({4, 4}), (Rgb{10, 20, 30}));    // the window's clBtnFace
    EXPECT_EQ(pixel({80, 72}), (Rgb{0, 0, 68}));    // dark blue, a plain colour
    EXPECT_EQ(pixel({80, 16}), (Rgb{0, 0, 0}));     // the lamp's black outline
    backend.userScheme.clear();  // the scheme changes: the next paint follows
    form->Invalidate(client);
    backend.paintPending();
    EXPECT_EQ(pixel({4, 4}), (Rgb{212, 208, 200}));
}

TEST_F(SignalWindow, BluePressedAgainIsNeverSeenDark) {
    clickOn(*form->BtnBlue);
    backend.invalidations.clear();
    const auto framesBefore = backend.frames.size();
    form->BtnBlueClick(form->Owner());
    backend.paintPending();
    // Dark then lit again within one handler: the lamp's box was marked,
    // but every frame after it shows blue lit.
    for (auto i = framesBefore; i < backend.frames.size(); ++i) {
        for (const auto& op : backend.frames[i].ops) {
            if (op.kind == classlib::headless::DrawOp::Kind::Ellipse && op.rect.left == 24) {
                EXPECT_EQ(op.fill, (Rgb{0, 0, 255}));
            }
        }
    }
    EXPECT_EQ(pixel({80, 72}), (Rgb{0, 0, 255}));
}

TEST_F(SignalWindow, ALampIsNeverPaintedWhite) {
    // The construction darkened the lamps before the window ever painted:
    // the very first frame already shows three dark lamps, and no frame
    // after it, whatever is pressed, shows a white one.
    ASSERT_FALSE(firstFrames.empty());
    std::vector<Rgb> firstFills;
    for (const auto& op : firstFrames.front().ops)
        if (op.kind == classlib::headless::DrawOp::Kind::Ellipse) firstFills.push_back(op.fill);
    EXPECT_EQ(firstFills, (std::vector<Rgb>{{0, 0, 68}, {85, 85, 0}, {102, 0, 0}}));
    for (const auto* button : {form->BtnRed, form->BtnReset, form->BtnContinue, form->BtnBlue}) clickOn(*button);
    std::size_t ellipses = 0;
    for (const auto& frames : {firstFrames, backend.frames}) {
        for (const auto& frame : frames) {
            for (const auto& op : frame.ops) {
                if (op.kind != classlib::headless::DrawOp::Kind::Ellipse) continue;
                ++ellipses;
                EXPECT_NE(op.fill, (Rgb{255, 255, 255}));
            }
        }
    }
    EXPECT_GE(ellipses, 3u + 4u);  // the first frame's three and a lamp for each press at least
}

TEST_F(SignalWindow, ClicksOnLampsLabelsAndBackgroundDoNothing) {
    clickOn(*form->BtnYellow);
    backend.invalidations.clear();
    for (Point p : {CentreOf(*form->Shape1), CentreOf(*form->Shape3), CentreOf(*form->Label1),
                    CentreOf(*form->Label3), CentreOf(*form->Label4), Point{680, 10}, Point{10, 240}}) {
        backend.click(p);
    }
    EXPECT_EQ(lamps(), kYellowLit);
    EXPECT_EQ(form->ActiveControl(), form->BtnYellow);
    EXPECT_TRUE(backend.invalidations.empty());
}

TEST_F(SignalWindow, AButtonClickCountsOnlyWhenReleasedOverTheButton) {
    backend.mouseDown(CentreOf(*form->BtnRed));
    EXPECT_TRUE(form->BtnRed->Pressed());
    backend.mouseMove({10, 10});
    EXPECT_FALSE(form->BtnRed->Pressed());
    backend.mouseUp({10, 10});
    EXPECT_EQ(lamps(), kAllDark);
    // Back over the button before letting go: a click.
    backend.mouseDown(CentreOf(*form->BtnRed));
    backend.mouseMove({10, 10});
    backend.mouseMove(CentreOf(*form->BtnRed));
    backend.mouseUp(CentreOf(*form->BtnRed));
    EXPECT_EQ(lamps(), kRedLit);
}

// Only the release of the button that started a press ends it; the other
// buttons, pressed or released meanwhile, do nothing to any control.
struct ButtonEvent {
    bool down;
    MouseButton button;
    const char* on;  // "red" (赤) or "blue" (青)
};

struct MixedButtonsCase {
    const char* name;
    std::vector<ButtonEvent> events;
    Lamps expected;
    friend void PrintTo(const MixedButtonsCase& c, std::ostream* os) { *os << c.name; }
};

class MixedButtons : public SignalWindow, public ::testing::WithParamInterface<MixedButtonsCase> {};

TEST_P(MixedButtons, OnlyThePressingButtonsReleaseClicks) {
    for (const ButtonEvent& e : GetParam().events) {
        const Point where = CentreOf(std::string_view(e.on) == "red" ? *form->BtnRed : *form->BtnBlue);
        if (e.down) {
            backend.mouseDown(where, e.button);
        } else {
            backend.mouseUp(where, e.button);
        }
    }
    EXPECT_EQ(lamps(), GetParam().expected);
    EXPECT_FALSE(form->BtnRed->Pressed());
    EXPECT_FALSE(form->BtnBlue->Pressed());
}

constexpr MouseButton kLeft = MouseButton::Left;
constexpr MouseButton kRight = MouseButton::Right;
constexpr MouseButton kMiddle = MouseButton::Middle;

INSTANTIATE_TEST_SUITE_P(
    Sequences, MixedButtons,
    ::testing::Values(
        MixedButtonsCase{"RightClickDuringALeftPress",
                         {{true, kLeft, "red"}, {true, kRight, "red"}, {false, kRight, "red"}, {false, kLeft, "red"}},
                         kRedLit},
        MixedButtonsCase{"MiddleClickElsewhereDuringALeftPress",
                         {{true, kLeft, "red"}, {true, kMiddle, "blue"}, {false, kMiddle, "blue"}, {false, kLeft, "red"}},
                         kRedLit},
        MixedButtonsCase{"RightReleasedLast",
                         {{true, kLeft, "red"}, {true, kRight, "red"}, {false, kLeft, "red"}, {false, kRight, "red"}},
                         kRedLit},
        MixedButtonsCase{"RightClickAlone", {{true, kRight, "red"}, {false, kRight, "red"}}, kAllDark},
        MixedButtonsCase{"LeftClickDuringARightPress",
                         {{true, kRight, "red"}, {true, kLeft, "blue"}, {false, kLeft, "blue"}, {false, kRight, "red"}},
                         kAllDark},
        MixedButtonsCase{"StrayRightRelease", {{false, kRight, "red"}, {true, kLeft, "red"}, {false, kLeft, "red"}},
                         kRedLit}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace shingo::test
