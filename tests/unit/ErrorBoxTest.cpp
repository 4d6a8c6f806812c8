// The error box as the library draws it where the window system has none of
// its own: a modal form over the signal window, with the title, the text
// and one OK button, its own loop (ticks and paints go on behind it), the
// keys that close it, the window below taking no input meanwhile and the
// focus back where it was afterwards, and its accessible tree.

#include <string>
#include <vector>

#include "SignalFixture.h"
#include "classlib/forms/MessageForm.h"

namespace shingo::test {
namespace {

using classlib::TMessageForm;
using classlib::platform::AccessibleNode;
using classlib::platform::AccessibleRole;

class ErrorBox : public SignalWindow {
protected:
    // Makes the next click on 黄 fail with `message`.
    void failYellowWith(const std::string& message) {
        form->BtnYellow->OnClick = [message](classlib::TObject*) { throw classlib::Exception(message); };
    }
    [[nodiscard]] TMessageForm* box() const { return dynamic_cast<TMessageForm*>(app.ModalForm()); }
    [[nodiscard]] classlib::headless::HeadlessWindow& mainWindow() { return *backend.windows().front(); }
};

TEST_F(ErrorBox, IsAModalFormWithTheTitleTheTextAndOneFocusedOkButton) {
    failYellowWith("タイマーを取得できません");
    bool checked = false;
    boxes.whileOpen = [&] {
        checked = true;
        ASSERT_NE(box(), nullptr);
        ASSERT_EQ(backend.windows().size(), 2u);
        const classlib::headless::HeadlessWindow& window = backend.window();
        EXPECT_EQ(window.caption(), "Shingo");
        EXPECT_TRUE(window.modal());
        EXPECT_TRUE(window.shown());
        // It took the activation from the signal window.
        EXPECT_TRUE(window.active());
        EXPECT_TRUE(box()->Active());
        EXPECT_FALSE(form->Active());
        EXPECT_EQ(box()->Text(), "タイマーを取得できません.");
        EXPECT_EQ(box()->Lines(), std::vector<std::string>{"タイマーを取得できません."});
        auto* ok = dynamic_cast<classlib::TButton*>(box()->ActiveControl());
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->Caption(), "OK");
        // Today's measures at 96 dpi: margins of 12 round a 32-pixel icon,
        // the text 12 pixels right of it, the 75 × 23 button centred 12
        // pixels below.
        EXPECT_EQ(ok->Width(), 75);
        EXPECT_EQ(ok->Height(), 23);
        EXPECT_EQ(ok->Top(), 12 + 32 + 12);
        EXPECT_EQ(box()->ClientHeight(), ok->Top() + 23 + 12);
        EXPECT_EQ(ok->Left(), (box()->ClientWidth() - 75) / 2);
        // What it shows: the red disc of the icon, and text ink right of it.
        const classlib::headless::Raster& picture = window.raster();
        EXPECT_EQ(picture.at(12 + 4, 12 + 16), (Rgb{0xD0, 0x21, 0x21}));
#if SHINGO_SYSTEM_FONTS  // a build without the system's fonts draws no glyphs
        bool ink = false;
        for (int y = 12; y < 12 + 32 && !ink; ++y)
            for (int x = 12 + 32 + 12; x < box()->ClientWidth() - 12 && !ink; ++x)
                ink = picture.at(x, y) != picture.at(box()->ClientWidth() - 2, 2);
        EXPECT_TRUE(ink) << "no text drawn right of the icon";
#endif
    };
    clickOn(*form->BtnYellow);
    EXPECT_TRUE(checked);
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(app.ModalForm(), nullptr);
    EXPECT_EQ(backend.windows().size(), 1u);  // the box is gone
}

TEST_F(ErrorBox, TheWindowBelowTakesNoInputWhileItIsOpen) {
    failYellowWith("boom");
    boxes.whileOpen = [&] {
        classlib::platform::WindowEvents& below = mainWindow().events();
        below.mouseDown(CentreOf(*form->BtnRed), MouseButton::Left);
        below.mouseUp(CentreOf(*form->BtnRed), MouseButton::Left);
        for (const Key key : {Key::Enter, Key::Space, Key::Tab, Key::Right}) {
            below.keyDown({key, 0, {}});
            below.keyUp({key, 0, {}});
        }
        below.keyDown({Key::Character, U'c', {}});
        below.keyDown({Key::Character, U'c', {false, false, true}});
        below.keyDown({Key::F4, 0, {false, false, true}});
        below.closeRequested();
        backend.paintPending();
        EXPECT_EQ(lamps(), kAllDark);
        EXPECT_FALSE(app.Terminated());
        EXPECT_EQ(form->ActiveControl(), form->BtnYellow);
        ASSERT_NE(box(), nullptr);
        EXPECT_EQ(box()->ModalResult(), 0) << "input to the window below closed the box";
    };
    clickOn(*form->BtnYellow);
    ASSERT_EQ(boxes.shown.size(), 1u);
    // ... and takes it again once the box is gone.
    clickOn(*form->BtnRed);
    EXPECT_EQ(lamps(), kRedLit);
}

struct Dismissal {
    const char* name;
    std::function<void(HeadlessBackend&, const TMessageForm&)> act;
    bool closes;
};

void PrintTo(const Dismissal& d, std::ostream* os) { *os << d.name; }

class ErrorBoxKeys : public ErrorBox, public ::testing::WithParamInterface<Dismissal> {};

// What the user does on the open box, and whether that closes it.
TEST_P(ErrorBoxKeys, CloseItOrNot) {
    const Dismissal& d = GetParam();
    failYellowWith("boom");
    int resultAfter = -1;
    boxes.whileOpen = [&] {
        ASSERT_NE(box(), nullptr);
        d.act(backend, *box());
        resultAfter = box()->ModalResult();
    };
    clickOn(*form->BtnYellow);
    EXPECT_EQ(resultAfter != 0, d.closes);
    EXPECT_FALSE(app.Terminated());
    EXPECT_EQ(app.ModalForm(), nullptr);
    EXPECT_EQ(lamps(), kAllDark);
}

Point CentreOfOk(const TMessageForm& box) { return CentreOf(*box.ActiveControl()); }

INSTANTIATE_TEST_SUITE_P(
    Keys, ErrorBoxKeys,
    ::testing::Values(
        Dismissal{"Enter", [](HeadlessBackend& b, const TMessageForm&) { b.keyDown(Key::Enter); }, true},
        Dismissal{"Escape", [](HeadlessBackend& b, const TMessageForm&) { b.keyDown(Key::Escape); }, true},
        // Space clicks the focused OK when it comes up, as on any button.
        Dismissal{"SpaceDown", [](HeadlessBackend& b, const TMessageForm&) { b.keyDown(Key::Space); }, false},
        Dismissal{"Space", [](HeadlessBackend& b, const TMessageForm&) { b.press(Key::Space); }, true},
        Dismissal{"ClickOnOk", [](HeadlessBackend& b, const TMessageForm& box) { b.click(CentreOfOk(box)); }, true},
        Dismissal{"PressOnOkReleasedOutside",
                  [](HeadlessBackend& b, const TMessageForm& box) {
                      b.mouseDown(CentreOfOk(box));
                      b.mouseUp({2, 2});
                  },
                  false},
        Dismissal{"AltF4", [](HeadlessBackend& b, const TMessageForm&) { b.keyDown(Key::F4, {false, false, true}); },
                  true},
        Dismissal{"CloseBox", [](HeadlessBackend& b, const TMessageForm&) { b.requestClose(); }, true},
        Dismissal{"Tab", [](HeadlessBackend& b, const TMessageForm&) { b.press(Key::Tab); }, false},
        Dismissal{"Arrow", [](HeadlessBackend& b, const TMessageForm&) { b.press(Key::Left); }, false},
        Dismissal{"C", [](HeadlessBackend& b, const TMessageForm&) { b.type(U'c'); }, false},
        Dismissal{"AltC", [](HeadlessBackend& b, const TMessageForm&) { b.type(U'c', {false, false, true}); }, false}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(ErrorBox, TheFocusIsBackWhereItWasAndTheWindowActiveAfterwards) {
    backend.press(Key::Tab, {true, false, false});
    backend.press(Key::Tab, {true, false, false});
    ASSERT_EQ(form->ActiveControl(), form->BtnStart);
    const classlib::headless::Raster before = backend.raster();
    const Rect readoutBefore = form->Label3->BoundsRect();
    backend.refuseTimers(true);
    backend.press(Key::Space);  // 自動：開始, refused
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_TRUE(form->Active());
    EXPECT_TRUE(mainWindow().active());
    EXPECT_EQ(form->ActiveControl(), form->BtnStart);
    // The readout shows the period now (the handler wrote it before the
    // refusal); everything else looks as before, the focus frame on
    // 自動：開始 included.
    const classlib::headless::Raster& after = backend.raster();
    const Rect readout = form->Label3->BoundsRect().united(readoutBefore);
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x) {
            if (readout.contains({x, y})) continue;
            ASSERT_EQ(after.at(x, y), before.at(x, y)) << "at " << x << ", " << y;
        }
    backend.press(Key::Left);  // the keyboard works again
    EXPECT_EQ(form->ActiveControl(), form->ScrollBar1);
}

TEST_F(ErrorBox, TheWindowBelowPaintsWhileItIsOpen) {
    clickOn(*form->BtnStart);
    failYellowWith("boom");
    Rgb blueDuring{};
    boxes.whileOpen = [&] {
        backend.advance(1000);  // the first step lights 青
        blueDuring = pixel(CentreOf(*form->Shape1));
    };
    clickOn(*form->BtnYellow);
    EXPECT_EQ(blueDuring, (Rgb{0x00, 0x00, 0xFF}));
}

// The end of the program asked for while the box is open (a signal from
// the session, say) ends the box's loop at once and stays asked for, so
// the program's own loop ends too.
TEST_F(ErrorBox, AnEndAskedForWhileItIsOpenEndsItsLoopAndStaysAskedFor) {
    failYellowWith("boom");
    boxes.whileOpen = [&] {
        app.Terminate();
        backend.post([] { ADD_FAILURE() << "the box's loop went on after the end was asked for"; });
    };
    clickOn(*form->BtnYellow);
    EXPECT_EQ(app.ModalForm(), nullptr);
    EXPECT_TRUE(backend.quitRequested());
    EXPECT_EQ(backend.windows().size(), 1u);
}

TEST(MessageLines, BreakAtLineBreaksThenSpacesThenAnywhere) {
    // Every character 10 wide.
    auto width = [](std::string_view s) { return static_cast<int>(classlib::Utf8ToCodePoints(s).size()) * 10; };
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases{
        {"", {""}},
        {"short", {"short"}},
        {"one\ntwo", {"one", "two"}},
        {"one\r\ntwo\n", {"one", "two", ""}},
        {"aaaa bbbb cccc", {"aaaa", "bbbb", "cccc"}},
        {"aa bb cc dd", {"aa bb", "cc dd"}},
        {"abcdefghijkl", {"abcdef", "ghijkl"}},
        {"タイマーを取得できません", {"タイマーを取", "得できません"}},
    };
    for (const Case& c : cases) EXPECT_EQ(classlib::BreakIntoLines(c.text, 60, width), c.lines) << c.text;
}

class AccessibleErrorBox : public ErrorBox {
protected:
    void SetUp() override {
        backend.enableAccessibility();
        ErrorBox::SetUp();
    }
};

TEST_F(AccessibleErrorBox, IsPublishedAsAnAlertWithItsTextAndItsButton) {
    failYellowWith("タイマーを取得できません");
    auto& publisher = backend.enableAccessibility();
    boxes.whileOpen = [&] {
        ASSERT_EQ(publisher.windows().size(), 2u);
        AccessibleNode& alert = *publisher.windows().back();
        EXPECT_EQ(alert.role(), AccessibleRole::Alert);
        EXPECT_EQ(alert.name(), "Shingo");
        EXPECT_TRUE(alert.states().active);
        std::vector<std::string> children;
        for (AccessibleNode* child : alert.children()) {
            if (child->role() == AccessibleRole::Image) continue;
            std::string line = child->name();
            if (child->role() == AccessibleRole::PushButton) line += " button";
            if (child->states().focused) line += " focused";
            if (child->text()) line += " text=" + *child->text();
            children.push_back(line);
        }
        EXPECT_EQ(children, (std::vector<std::string>{"タイマーを取得できません. text=タイマーを取得できません.",
                                                      "OK button focused"}));
        // Its button's action closes it, as a click would.
        for (AccessibleNode* child : alert.children())
            if (child->role() == AccessibleRole::PushButton) {
                EXPECT_TRUE(child->doAction(0));
            }
        EXPECT_EQ(box()->ModalResult(), classlib::mrOk);
    };
    clickOn(*form->BtnYellow);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(publisher.windows().size(), 1u);  // gone with the box
}

}  // namespace
}  // namespace shingo::test
