#pragma once
// A running signal window on the headless backend: the application, the
// main window built from its layout, shown and active, as a user finds it.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/MainIcon.h"
#include "ErrorBoxes.h"
#include "classlib/accessibility/AccessibleWindow.h"
#include "classlib/backends/headless/HeadlessBackend.h"
#include "classlib/forms/Application.h"
#include "signal/TForm1.h"

namespace shingo::test {

using classlib::headless::HeadlessBackend;
using classlib::platform::Key;
using classlib::platform::Modifiers;
using classlib::platform::MouseButton;
using classlib::platform::Point;
using classlib::platform::Rect;
using classlib::platform::Rgb;

inline constexpr classlib::TColor kBlueDark = 0x00440000;
inline constexpr classlib::TColor kYellowDark = 0x00005555;
inline constexpr classlib::TColor kRedDark = 0x00000066;

// The centre of a control, in client coordinates: where a user clicks it.
inline Point CentreOf(const classlib::TControl& control) {
    return {control.Left() + control.Width() / 2, control.Top() + control.Height() / 2};
}

struct Lamps {
    classlib::TColor blue, yellow, red;
    friend bool operator==(const Lamps&, const Lamps&) = default;
};

inline std::ostream& operator<<(std::ostream& os, const Lamps& l) {
    return os << std::hex << "{0x" << l.blue << ", 0x" << l.yellow << ", 0x" << l.red << "}" << std::dec;
}

inline constexpr Lamps kAllDark{kBlueDark, kYellowDark, kRedDark};
inline constexpr Lamps kBlueLit{classlib::clBlue, kYellowDark, kRedDark};
inline constexpr Lamps kYellowLit{kBlueDark, classlib::clYellow, kRedDark};
inline constexpr Lamps kRedLit{kBlueDark, kYellowDark, classlib::clRed};

class SignalWindow : public ::testing::Test {
protected:
    explicit SignalWindow(int dpi = 96, int textHeightPercent = 100)
        : backend(dpi, textHeightPercent), app(backend, "Shingo", MainIcon()) {
        classlib::accessibility::PublishForms(app);
    }

    void SetUp() override {
        ContinueCount = 0;
        Form1 = nullptr;
        app.CreateForm(Form1);
        form = Form1;
        form->Show();
        backend.activate();
        // The window as it first came up, kept for the tests of the first
        // view; the records start afresh for everything else.
        firstFrames = backend.frames;
        firstView = backend.raster();
        backend.invalidations.clear();
        backend.frames.clear();
    }

    void TearDown() override { Form1 = nullptr; }

    [[nodiscard]] Lamps lamps() const {
        return {form->Shape1->Brush.Color(), form->Shape2->Brush.Color(), form->Shape3->Brush.Color()};
    }
    void clickOn(const classlib::TControl& control) { backend.click(CentreOf(control)); }
    [[nodiscard]] Rgb pixel(Point p) const { return backend.raster().at(p.x, p.y); }

    HeadlessBackend backend;
    classlib::TApplication app;
    ErrorBoxes boxes{backend, app};
    TForm1* form = nullptr;
    // Every frame painted until the window was shown and active, and the
    // window's pixels then.
    std::vector<classlib::headless::Frame> firstFrames;
    classlib::headless::Raster firstView;
};

}  // namespace shingo::test
