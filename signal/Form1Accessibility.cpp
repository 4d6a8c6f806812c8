#include "signal/Form1Accessibility.h"

#include "signal/LampColours.h"
#include "signal/TForm1.h"

namespace {

constexpr const char* kLit = "点灯";
constexpr const char* kDark = "消灯";

void DescribeLamp(classlib::TShape& lamp, const char* name, classlib::TColor lit, classlib::TColor dark) {
    // Named as the buttons that light them are captioned.
    lamp.SetAccessibleName(name);
    lamp.DescribeFill(lit, kLit);
    lamp.DescribeFill(dark, kDark);
}

}  // namespace

void DescribeForAssistiveTechnology(TForm1& form) {
    DescribeLamp(*form.Shape1, "青", lamps::kBlueLit, lamps::kBlueDark);
    DescribeLamp(*form.Shape2, "黄", lamps::kYellowLit, lamps::kYellowDark);
    DescribeLamp(*form.Shape3, "赤", lamps::kRedLit, lamps::kRedDark);
    // "ただ今の速さ(msec)" stands beside the scroll bar and says what it sets.
    form.ScrollBar1->SetLabelledBy(form.Label4);
    // The readout shows the period the scroll bar sets: a status, whose
    // every change is worth hearing.
    form.Label3->SetAccessibleLive(true);
}
