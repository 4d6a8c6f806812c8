#include "signal/Form1Accessibility.h"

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
    DescribeLamp(*form.Shape1, "青", classlib::clBlue, 0x00440000);
    DescribeLamp(*form.Shape2, "黄", classlib::clYellow, 0x00005555);
    DescribeLamp(*form.Shape3, "赤", classlib::clRed, 0x00000066);
    // "ただ今の速さ(msec)" stands beside the scroll bar and says what it sets.
    form.ScrollBar1->SetLabelledBy(form.Label4);
}
