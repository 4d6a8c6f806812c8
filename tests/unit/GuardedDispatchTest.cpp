// Every source of events - input, painting, timer ticks, a held scroll-bar
// arrow's repeat, work posted to the loop - reaches the library's code through the application's one
// guarded dispatch: an error raised there is reported in the error box and
// the program goes on, whichever source delivered it.

#include <functional>
#include <string>
#include <vector>

#include "SignalFixture.h"
#include "classlib/controls/ScrollBar.h"
#include "classlib/nonvisual/Timer.h"

namespace shingo::test {
namespace {

using classlib::Exception;
using classlib::TCanvas;

// A focusable control that fails once wherever it is told to. (Once: the
// error box takes the activation, and the window repaints the focus.)
class TFaultyControl : public classlib::TWinControl {
public:
    using TWinControl::TWinControl;
    std::string failIn;

    void Paint(TCanvas&) override { failIf("paint"); }
    void MouseDown(Point, classlib::platform::MouseButton) override { failIf("mouse"); }
    bool KeyDown(const classlib::platform::KeyEvent&) override {
        failIf("key");
        return true;
    }

private:
    void failIf(const char* where) {
        if (failIn != where) return;
        failIn.clear();
        throw Exception(std::string(where) + " failed");
    }
};

struct Source {
    const char* name;
    // Sets the failure up, then makes the source deliver one event.
    std::function<void(HeadlessBackend&, classlib::TForm&, TFaultyControl&)> deliver;
    const char* report;
    friend void PrintTo(const Source& s, std::ostream* os) { *os << s.name; }
};

class EverySource : public ::testing::TestWithParam<Source> {
protected:
    EverySource() : app(backend, "Guarded", MainIcon()) {
        app.CreateForm(form);
        form->SetClientWidth(200);
        form->SetClientHeight(100);
        control = new TFaultyControl(form);
        control->SetParent(form);
        control->SetBounds(10, 10, 50, 30);
        form->Show(classlib::platform::ShowState::Normal);
        backend.activate();
    }

    HeadlessBackend backend;
    classlib::TApplication app;
    ErrorBoxes boxes{backend, app};
    classlib::TForm* form = nullptr;
    TFaultyControl* control = nullptr;
};

TEST_P(EverySource, AnErrorIsReportedAndTheProgramGoesOn) {
    const Source& source = GetParam();
    source.deliver(backend, *form, *control);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].text, source.report);
    EXPECT_EQ(boxes.shown[0].caption, "Guarded");
    EXPECT_FALSE(app.Terminated());
    // The same source again: reported again, nothing stopped.
    source.deliver(backend, *form, *control);
    EXPECT_EQ(boxes.shown.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, EverySource,
    ::testing::Values(
        Source{"MouseInput",
               [](HeadlessBackend& b, classlib::TForm&, TFaultyControl& c) {
                   c.failIn = "mouse";
                   b.click({20, 20});
               },
               "mouse failed."},
        Source{"KeyInput",
               [](HeadlessBackend& b, classlib::TForm&, TFaultyControl& c) {
                   c.failIn = "key";
                   b.press(Key::Space);
               },
               "key failed."},
        Source{"Painting",
               [](HeadlessBackend& b, classlib::TForm&, TFaultyControl& c) {
                   c.failIn = "paint";
                   c.Invalidate();
                   b.paintPending();
               },
               "paint failed."},
        Source{"TimerTick",
               [](HeadlessBackend& b, classlib::TForm& f, TFaultyControl&) {
                   auto* timer = new classlib::TTimer(&f);
                   timer->SetInterval(10);
                   timer->SetOnTimer([timer](classlib::TObject*) {
                       timer->SetEnabled(false);
                       throw Exception("tick failed");
                   });
                   b.advance(10);
               },
               "tick failed."},
        Source{"ScrollBarRepeat",
               [](HeadlessBackend& b, classlib::TForm& f, TFaultyControl&) {
                   auto* bar = new classlib::TScrollBar(&f);
                   bar->SetParent(&f);
                   bar->SetBounds(0, 60, 150, 17);
                   bar->SetPosition(50);
                   b.mouseDown({5, 68});  // the left arrow: one step now
                   bar->OnChange = [](classlib::TObject*) { throw Exception("repeat failed"); };
                   b.advance(classlib::TScrollBar::kRepeatDelayMs);  // the first repeat
                   b.mouseUp({5, 68});
                   delete bar;
               },
               "repeat failed."},
        Source{"PostedTask",
               [](HeadlessBackend& b, classlib::TForm& f, TFaultyControl&) {
                   f.FindApplication()->PostToEventLoop([] { throw Exception("task failed"); });
                   b.runLoop();
               },
               "task failed."}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace shingo::test
