/*
 * Runs a three-lamp signal whose state is the shapes' brush colours plus one global step count.
 * The constructor reads the layout against a table of named members, then darkens the lamps. Each
 * lighting handler darkens all three before lighting its own, and the step handler picks one of
 * them from the count. A timer tick takes the same step as a click, so manual and automatic
 * stepping share one cycle.
 */
#include "signal/TForm1.h"

#include <limits>

#include "classlib/layout/LayoutReader.h"
#include "signal/Form1Accessibility.h"
#include "signal/Form1Layout.h"
#include "signal/LampColours.h"

using classlib::IntToStr;

TForm1* Form1 = nullptr;
std::int32_t ContinueCount = 0;

namespace {

// Pairs names with members so that the layout can refer to them. Built on the first call and kept;
// a component or handler missing here cannot be found through this table.
const classlib::PublishedMembers& Published() {
    static const classlib::PublishedMembers members = [] {
        classlib::PublishedMembers m("TForm1");
        m.Field("Shape1", &TForm1::Shape1)
            .Field("Shape2", &TForm1::Shape2)
            .Field("Shape3", &TForm1::Shape3)
            .Field("BtnBlue", &TForm1::BtnBlue)
            .Field("BtnYellow", &TForm1::BtnYellow)
            .Field("BtnRed", &TForm1::BtnRed)
            .Field("BtnReset", &TForm1::BtnReset)
            .Field("BitBtn1", &TForm1::BitBtn1)
            .Field("BtnContinue", &TForm1::BtnContinue)
            .Field("Timer1", &TForm1::Timer1)
            .Field("ScrollBar1", &TForm1::ScrollBar1)
            .Field("BtnStart", &TForm1::BtnStart)
            .Field("BtnStop", &TForm1::BtnStop)
            .Field("Label1", &TForm1::Label1)
            .Field("Label2", &TForm1::Label2)
            .Field("Label3", &TForm1::Label3)
            .Field("Label4", &TForm1::Label4)
            .Field("Label5", &TForm1::Label5);
        m.Method("BtnBlueClick", &TForm1::BtnBlueClick)
            .Method("BtnYellowClick", &TForm1::BtnYellowClick)
            .Method("BtnRedClick", &TForm1::BtnRedClick)
            .Method("BtnResetClick", &TForm1::BtnResetClick)
            .Method("BtnContinueClick", &TForm1::BtnContinueClick)
            .Method("BtnStopClick", &TForm1::BtnStopClick)
            .Method("BtnStartClick", &TForm1::BtnStartClick)
            .Method("Timer1Timer", &TForm1::Timer1Timer)
            .Method("ScrollBar1Change", &TForm1::ScrollBar1Change);
        return m;
    }();
    return members;
}

}  // namespace

TForm1::TForm1(TComponent* Owner) : classlib::TForm(Owner) {
    // Must come first: the component pointers are null until the layout is read, and both calls
    // below dereference them.
    classlib::ReadLayout(*this, kForm1LayoutName, kForm1Layout, Published());
    // Words only a screen reader hears; nothing on screen changes.
    DescribeForAssistiveTechnology(*this);
    BtnResetClick(Owner);
}

void TForm1::BtnResetClick(TObject* /*Sender*/) {
    Shape1->Brush.SetColor(lamps::kBlueDark);
    Shape2->Brush.SetColor(lamps::kYellowDark);
    Shape3->Brush.SetColor(lamps::kRedDark);
}

void TForm1::BtnBlueClick(TObject* /*Sender*/) {
    BtnResetClick(Owner());
    Shape1->Brush.SetColor(lamps::kBlueLit);
}

void TForm1::BtnYellowClick(TObject* /*Sender*/) {
    BtnResetClick(Owner());
    Shape2->Brush.SetColor(lamps::kYellowLit);
}

void TForm1::BtnRedClick(TObject* /*Sender*/) {
    BtnResetClick(Owner());
    Shape3->Brush.SetColor(lamps::kRedLit);
}

void TForm1::BtnContinueClick(TObject* /*Sender*/) {
    // The count before the step picks the lamp: 0 lights blue and leaves 1. At 2147483647 the
    // remainder is 1, so yellow lights and the count becomes 2, which gives red next.
    const std::int32_t n = ContinueCount;
    // The count goes up by one per step. At the top of its range it steps
    // back to the smallest count with the same place in the cycle, so the
    // cycle runs on unbroken and nothing overflows.
    ContinueCount = n == std::numeric_limits<std::int32_t>::max() ? n % 3 + 1 : n + 1;
    switch (n % 3) {
        case 0: BtnBlueClick(Owner()); break;
        case 1: BtnYellowClick(Owner()); break;
        default: BtnRedClick(Owner()); break;
    }
}

void TForm1::Timer1Timer(TObject* /*Sender*/) { BtnContinueClick(Owner()); }

// Period and readout are set before the timer is enabled, so stepping starts at the bar's current
// position and the readout is already right if enabling throws.
void TForm1::BtnStartClick(TObject* /*Sender*/) {
    Timer1->SetInterval(static_cast<std::uint32_t>(ScrollBar1->Position()));
    Label3->SetCaption(IntToStr(ScrollBar1->Position()));
    Timer1->SetEnabled(true);
}

// Count and lamps stay as they are, so a later start goes on with the next lamp.
void TForm1::BtnStopClick(TObject* /*Sender*/) { Timer1->SetEnabled(false); }

void TForm1::ScrollBar1Change(TObject* /*Sender*/) {
    Timer1->SetInterval(static_cast<std::uint32_t>(ScrollBar1->Position()));
    Label3->SetCaption(IntToStr(ScrollBar1->Position()));
}
