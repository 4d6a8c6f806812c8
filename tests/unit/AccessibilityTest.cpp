// What a screen reader finds in the signal window and what it hears while
// the window is used: the accessible tree, its states, actions and value,
// and the events, read through the headless backend's publisher.

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "SignalFixture.h"
#include "classlib/accessibility/AccessibleWindow.h"
#include "classlib/accessibility/ControlNode.h"

namespace shingo::test {
namespace {

using classlib::platform::AccessibleEvent;
using classlib::platform::AccessibleNode;
using classlib::platform::AccessibleRange;
using classlib::platform::AccessibleRole;
using classlib::platform::AccessibleState;
using Kind = AccessibleEvent::Kind;

class AccessibleSignal : public SignalWindow {
protected:
    using SignalWindow::SignalWindow;

    void SetUp() override {
        backend.enableAccessibility();
        SignalWindow::SetUp();
        events().clear();
    }

    std::vector<AccessibleEvent>& events() { return backend.enableAccessibility().events; }
    AccessibleNode& root() { return *backend.enableAccessibility().windows().at(0); }
    AccessibleNode& node(classlib::TControl& control) { return classlib::accessibility::AccessibleWindow::Of(*form)->NodeFor(control); }

    // The events about `what` of one kind, as (node name, new state or text).
    std::vector<std::string> told(Kind kind) {
        std::vector<std::string> out;
        for (const AccessibleEvent& e : events()) {
            if (e.kind != kind) continue;
            std::string line = e.node->name();
            if (kind == Kind::StateChanged) line += std::string(e.on ? " +" : " -") + StateName(e.state);
            if (kind == Kind::DescriptionChanged) line += " " + e.newText;
            if (kind == Kind::TextChanged) line += " " + e.oldText + "→" + e.newText;
            out.push_back(line);
        }
        return out;
    }

    static const char* StateName(AccessibleState s) {
        switch (s) {
            case AccessibleState::Focusable: return "focusable";
            case AccessibleState::Focused: return "focused";
            case AccessibleState::Enabled: return "enabled";
            case AccessibleState::Visible: return "visible";
            case AccessibleState::Showing: return "showing";
            case AccessibleState::Active: return "active";
            case AccessibleState::Pressed: return "pressed";
        }
        return "?";
    }
};

struct Expected {
    AccessibleRole role;
    const char* name;
    const char* description;
};

TEST_F(AccessibleSignal, TreeIsTheWindowWithEveryControlInLayoutOrder) {
    EXPECT_EQ(root().role(), AccessibleRole::Window);
    EXPECT_EQ(root().name(), "Form1");
    EXPECT_EQ(root().parent(), nullptr);
    const std::vector<Expected> expected = {
        {AccessibleRole::Image, "青", "消灯"},
        {AccessibleRole::Image, "黄", "消灯"},
        {AccessibleRole::Image, "赤", "消灯"},
        {AccessibleRole::Label, "速い", ""},
        {AccessibleRole::Label, "遅い", ""},
        {AccessibleRole::Label, "Label3", ""},
        {AccessibleRole::Label, "ただ今の速さ(msec)", ""},
        {AccessibleRole::Label, "shingo 信号機デモ", ""},
        {AccessibleRole::PushButton, "青", ""},
        {AccessibleRole::PushButton, "黄", ""},
        {AccessibleRole::PushButton, "赤", ""},
        {AccessibleRole::PushButton, "リセット", ""},
        {AccessibleRole::PushButton, "閉じる(C)", ""},
        {AccessibleRole::PushButton, "連続", ""},
        {AccessibleRole::ScrollBar, "ただ今の速さ(msec)", ""},
        {AccessibleRole::PushButton, "自動：開始", ""},
        {AccessibleRole::PushButton, "自動：終了", ""},
        // The status line: no message said yet.
        {AccessibleRole::Status, "", ""},
    };
    const auto children = root().children();
    ASSERT_EQ(children.size(), expected.size());
    for (std::size_t i = 0; i < children.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(children[i]->role(), expected[i].role);
        EXPECT_EQ(children[i]->name(), expected[i].name);
        EXPECT_EQ(children[i]->description(), expected[i].description);
        EXPECT_EQ(children[i]->parent(), &root());
        // A label's text is what it shows; other controls have none.
        EXPECT_EQ(children[i]->text().has_value(), expected[i].role == AccessibleRole::Label);
        if (expected[i].role == AccessibleRole::Label) {
            EXPECT_EQ(*children[i]->text(), expected[i].name);
        }
    }
}

TEST_F(AccessibleSignal, ScrollBarIsNamedByItsLabelAndReportsItsRange) {
    AccessibleNode& bar = node(*form->ScrollBar1);
    AccessibleNode& label = node(*form->Label4);
    EXPECT_EQ(bar.labelledBy(), std::vector<AccessibleNode*>{&label});
    EXPECT_EQ(label.labelFor(), std::vector<AccessibleNode*>{&bar});
    EXPECT_EQ(bar.range(), (AccessibleRange{1000, 1, 1000, 1}));
    EXPECT_EQ(node(*form->BtnBlue).range(), std::nullopt);
}

TEST_F(AccessibleSignal, ButtonsClickAndTheCloseButtonTellsItsKey) {
    for (classlib::TButton* button : {form->BtnBlue, form->BtnReset, form->BtnStart}) {
        const auto actions = node(*button).actions();
        ASSERT_EQ(actions.size(), 1u);
        EXPECT_EQ(actions[0].name, "click");
        EXPECT_EQ(actions[0].accessKey, "");
    }
    const auto close = node(*form->BitBtn1).actions();
    ASSERT_EQ(close.size(), 1u);
    EXPECT_EQ(close[0].accessKey, "C");
    EXPECT_TRUE(node(*form->Shape1).actions().empty());
    EXPECT_FALSE(node(*form->Shape1).doAction(0));
    EXPECT_FALSE(node(*form->BtnBlue).doAction(1));
}

TEST_F(AccessibleSignal, StatesFollowFocusAndActivation) {
    for (AccessibleNode* child : root().children()) {
        SCOPED_TRACE(child->name());
        const auto s = child->states();
        const bool windowed = child->role() == AccessibleRole::PushButton ||
                              child->role() == AccessibleRole::ScrollBar;
        EXPECT_EQ(s.focusable, windowed);
        EXPECT_TRUE(s.enabled && s.visible && s.showing);
        EXPECT_EQ(s.focused, child == &node(*form->BtnBlue));
    }
    EXPECT_TRUE(root().states().active);
    // A window that is not active shows no focus, and says so.
    backend.activate(false);
    EXPECT_FALSE(root().states().active);
    EXPECT_FALSE(node(*form->BtnBlue).states().focused);
    EXPECT_EQ(told(Kind::StateChanged), (std::vector<std::string>{"Form1 -active", "青 -focused"}));
}

TEST_F(AccessibleSignal, TabTellsTheFocusLeavingAndArrivingInTabOrder) {
    std::vector<std::string> expected;
    const auto& tabs = form->TabList();
    for (std::size_t i = 1; i <= tabs.size(); ++i) {
        backend.press(Key::Tab);
        const std::string from = node(*tabs[i - 1]).name();
        const std::string to = node(*tabs[i % tabs.size()]).name();
        expected.push_back(from + " -focused");
        expected.push_back(to + " +focused");
    }
    EXPECT_EQ(told(Kind::StateChanged), expected);
    EXPECT_EQ(expected.back(), "青 +focused");
}

TEST_F(AccessibleSignal, ClickActionDoesWhatAClickDoes) {
    EXPECT_TRUE(node(*form->BtnBlue).doAction(0));
    EXPECT_EQ(lamps(), kBlueLit);
    EXPECT_TRUE(node(*form->BtnContinue).doAction(0));
    EXPECT_EQ(lamps(), kBlueLit);  // the first step lights blue
    EXPECT_EQ(ContinueCount, 1);
    EXPECT_TRUE(node(*form->BtnContinue).doAction(0));
    EXPECT_EQ(lamps(), kYellowLit);
    // Published when each action ended: only the lamps whose state changed.
    EXPECT_EQ(told(Kind::DescriptionChanged),
              (std::vector<std::string>{"青 点灯", "青 消灯", "黄 点灯"}));
    // The focus stays where it was.
    EXPECT_EQ(form->ActiveControl(), form->BtnBlue);
}

TEST_F(AccessibleSignal, CloseActionEndsTheApplication) {
    EXPECT_TRUE(node(*form->BitBtn1).doAction(0));
    EXPECT_TRUE(app.Terminated());
}

TEST_F(AccessibleSignal, ErrorFromAnActionIsReportedFromTheLoopAfterwards) {
    backend.refuseTimers(true);
    EXPECT_TRUE(node(*form->BtnStart).doAction(0));
    // What the handler wrote before the error stays written, and the
    // reader already hears it; the report waits for the loop.
    EXPECT_EQ(form->Label3->Caption(), "1000");
    EXPECT_TRUE(form->Timer1->Enabled());
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(told(Kind::TextChanged), std::vector<std::string>{"1000 Label3→1000"});
    backend.runLoop();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, "タイマーを取得できません.");
    EXPECT_EQ(boxes.shown[0].caption, "Shingo");
}

TEST_F(AccessibleSignal, SettingTheValueMovesTheBarAsTheUserWould) {
    AccessibleNode& bar = node(*form->ScrollBar1);
    clickOn(*form->BtnStart);
    backend.advance(400);
    events().clear();
    ASSERT_TRUE(bar.setValue(300));
    EXPECT_EQ(form->ScrollBar1->Position(), 300);
    EXPECT_EQ(form->Label3->Caption(), "300");
    EXPECT_EQ(form->Timer1->Interval(), 300u);
    EXPECT_EQ(told(Kind::ValueChanged), std::vector<std::string>{"ただ今の速さ(msec)"});
    EXPECT_EQ(told(Kind::TextChanged), std::vector<std::string>{"300 1000→300"});
    EXPECT_EQ(bar.range()->current, 300);
    // While stepping runs, the period starts again from the move (the
    // signal's timer, whichever other timer the window keeps).
    const std::int32_t steps = ContinueCount;
    backend.advance(299);
    EXPECT_EQ(ContinueCount, steps);
    backend.advance(1);
    EXPECT_EQ(ContinueCount, steps + 1);

    // Out of range clamps as a dragged thumb does; the same value moves
    // nothing and runs no handler; what is not a number is refused.
    struct Case {
        double value;
        bool accepted;
        int position;
    };
    for (const Case& c : {Case{5000, true, 1000}, Case{-7, true, 1}, Case{1.4, true, 1},
                          Case{299.6, true, 300}, Case{std::nan(""), false, 300}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(bar.setValue(c.value), c.accepted);
        EXPECT_EQ(form->ScrollBar1->Position(), c.position);
        EXPECT_EQ(form->Label3->Caption(), std::to_string(c.position));
    }
    events().clear();
    form->Label3->SetCaption("untouched");
    events().clear();
    EXPECT_TRUE(bar.setValue(300));
    EXPECT_EQ(form->Label3->Caption(), "untouched");
    EXPECT_TRUE(told(Kind::ValueChanged).empty());
}

TEST_F(AccessibleSignal, LampsTellLitAndDarkInStepOrderAndNeverTheMomentsInside) {
    clickOn(*form->BtnStart);
    events().clear();
    backend.advance(3000);
    std::vector<std::string> lit;
    for (const std::string& line : told(Kind::DescriptionChanged)) {
        if (line.ends_with("点灯")) lit.push_back(line);
    }
    EXPECT_EQ(lit, (std::vector<std::string>{"青 点灯", "黄 点灯", "赤 点灯"}));
    // 赤 again: the handler darkens it and lights it, and nobody hears that.
    events().clear();
    clickOn(*form->BtnRed);
    EXPECT_TRUE(told(Kind::DescriptionChanged).empty());
}

// A screen reader that arrives late hears each change from what it found:
// while nobody listened no change was even noted, and on its arrival what
// every node showed became the starting point (here 黄 lit and focused, not
// the dark lamps and 青's focus of before).
TEST_F(AccessibleSignal, LateListenerHearsChangesFromWhatItFound) {
    auto& publisher = backend.enableAccessibility();
    publisher.stopListening();
    clickOn(*form->BtnYellow);
    EXPECT_TRUE(events().empty());
    publisher.listenerArrives();
    EXPECT_TRUE(events().empty());
    clickOn(*form->BtnRed);
    EXPECT_EQ(told(Kind::DescriptionChanged), (std::vector<std::string>{"黄 消灯", "赤 点灯"}));
    std::vector<std::string> focus;
    for (const std::string& line : told(Kind::StateChanged)) {
        if (line.ends_with("focused")) focus.push_back(line);
    }
    EXPECT_EQ(focus, (std::vector<std::string>{"黄 -focused", "赤 +focused"}));
}

// A button is pressed while it is held down and drawn sunken: by the mouse
// while the pointer is on it, by Space while it has the focus. Each row is a
// user's moves on 青 (which has the focus), with whether the button is
// pressed after each; time passes on the virtual clock while it is held.
struct HoldStep {
    const char* what;
    std::function<void(HeadlessBackend&, Point centre)> move;
    bool pressed;
};

struct HoldCase {
    const char* name;
    std::vector<HoldStep> steps;
    std::vector<std::string> told;  // the pressed state changes heard
};

TEST_F(AccessibleSignal, ButtonIsPressedWhileHeldAndSaysSoWhenThatChanges) {
    const Point away{2, 2};
    const std::vector<HoldCase> cases = {
        {"mouse",
         {{"down", [](HeadlessBackend& b, Point c) { b.mouseDown(c); }, true},
          {"held", [](HeadlessBackend& b, Point) { b.advance(500); }, true},
          {"up", [](HeadlessBackend& b, Point c) { b.mouseUp(c); }, false}},
         {"青 +pressed", "青 -pressed"}},
        {"mouse dragged off and back",
         {{"down", [](HeadlessBackend& b, Point c) { b.mouseDown(c); }, true},
          {"off", [away](HeadlessBackend& b, Point) { b.mouseMove(away); }, false},
          {"back", [](HeadlessBackend& b, Point c) { b.mouseMove(c); }, true},
          {"up", [](HeadlessBackend& b, Point c) { b.mouseUp(c); }, false}},
         {"青 +pressed", "青 -pressed", "青 +pressed", "青 -pressed"}},
        {"space",
         {{"down", [](HeadlessBackend& b, Point) { b.keyDown(Key::Space); }, true},
          {"held", [](HeadlessBackend& b, Point) { b.advance(500); }, true},
          {"up", [](HeadlessBackend& b, Point) { b.keyUp(Key::Space); }, false}},
         {"青 +pressed", "青 -pressed"}},
    };
    AccessibleNode& button = node(*form->BtnBlue);
    for (const HoldCase& c : cases) {
        SCOPED_TRACE(c.name);
        events().clear();
        EXPECT_FALSE(button.states().pressed);
        for (const HoldStep& step : c.steps) {
            step.move(backend, CentreOf(*form->BtnBlue));
            EXPECT_EQ(button.states().pressed, step.pressed) << step.what;
        }
        std::vector<std::string> pressed;
        for (const std::string& line : told(Kind::StateChanged)) {
            if (line.ends_with("pressed")) pressed.push_back(line);
        }
        EXPECT_EQ(pressed, c.told);
        // Released on the button, it was clicked.
        EXPECT_EQ(lamps(), kBlueLit);
        clickOn(*form->BtnReset);
        form->BtnBlue->SetFocus();
    }
    // Nothing else is ever pressed.
    for (AccessibleNode* child : root().children()) EXPECT_FALSE(child->states().pressed) << child->name();
}

// Extents are where the control is drawn, in client pixels, scaled with the
// layout; a lamp's picture is its circle.
struct ExtentCase {
    int dpi;
    Rect lampBox;
    Rect lampCircle;
    Rect button;
};

void PrintTo(const ExtentCase& extents, std::ostream* out) { *out << extents.dpi << " dpi"; }

class AccessibleExtents : public AccessibleSignal, public ::testing::WithParamInterface<ExtentCase> {
protected:
    AccessibleExtents() : AccessibleSignal(GetParam().dpi, 100) {}
};

TEST_P(AccessibleExtents, MatchWhereTheControlsAreDrawn) {
    const ExtentCase& c = GetParam();
    EXPECT_EQ(node(*form->Shape1).bounds(), c.lampBox);
    EXPECT_EQ(node(*form->Shape1).imageBounds(), c.lampCircle);
    EXPECT_EQ(node(*form->BtnBlue).bounds(), c.button);
    EXPECT_EQ(node(*form->BtnBlue).imageBounds(), std::nullopt);
    const auto size = backend.window().clientSize();
    EXPECT_EQ(root().bounds(), (Rect{0, 0, size.width, size.height}));
    // The lamp's outline is drawn on the circle's top edge, its fill inside.
    const Rect circle = c.lampCircle;
    const int cx = (circle.left + circle.right) / 2;
    EXPECT_EQ(pixel({cx, circle.top}), (Rgb{0, 0, 0}));
    EXPECT_EQ(pixel({cx, (circle.top + circle.bottom) / 2}), (Rgb{0, 0, 0x44}));
}

INSTANTIATE_TEST_SUITE_P(AtTwoResolutions, AccessibleExtents,
                         ::testing::Values(ExtentCase{96, {16, 16, 145, 129}, {24, 16, 137, 129}, {432, 56, 489, 89}},
                                           ExtentCase{120, {20, 20, 181, 161}, {30, 20, 171, 161}, {540, 70, 611, 111}}),
                         [](const auto& row) { return "Dpi" + std::to_string(row.param.dpi); });

TEST_F(AccessibleSignal, ReadoutNarrowingIsToldAsNewBounds) {
    AccessibleNode& readout = node(*form->Label3);
    const Rect before = readout.bounds();
    ASSERT_TRUE(node(*form->ScrollBar1).setValue(7));
    EXPECT_LT(readout.bounds().width(), before.width());
    EXPECT_EQ(readout.bounds().left, before.left);
    EXPECT_EQ(told(Kind::BoundsChanged), std::vector<std::string>{"7"});
    EXPECT_EQ(told(Kind::NameChanged), std::vector<std::string>{"7"});
}

// The application publishes through every form it owns, not only the main
// one, after whatever dispatch changed it (here a timer of that form's own),
// and no longer through a form that is gone.
TEST_F(AccessibleSignal, EveryFormOfTheApplicationPublishesWhileItExists) {
    auto* second = new classlib::TForm(&app);
    auto* lamp = new classlib::TShape(second);
    lamp->SetParent(second);
    lamp->DescribeFill(classlib::clRed, "点灯");
    auto* timer = new classlib::TTimer(second);
    timer->SetInterval(10);
    timer->SetOnTimer([lamp](classlib::TObject*) { lamp->Brush.SetColor(classlib::clRed); });
    second->Show();
    events().clear();
    backend.advance(10);
    const AccessibleNode& lampNode = classlib::accessibility::AccessibleWindow::Of(*second)->NodeFor(*lamp);
    std::vector<std::string> toldOfLamp;
    for (const AccessibleEvent& e : events()) {
        if (e.kind == Kind::DescriptionChanged && e.node == &lampNode) toldOfLamp.push_back(e.newText);
    }
    EXPECT_EQ(toldOfLamp, std::vector<std::string>{"点灯"});

    delete second;
    events().clear();
    clickOn(*form->BtnRed);
    EXPECT_EQ(told(Kind::DescriptionChanged), (std::vector<std::string>{"赤 点灯"}));
}

}  // namespace
}  // namespace shingo::test
