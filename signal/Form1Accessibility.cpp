#include "signal/Form1Accessibility.h"

#include <functional>
#include <string>
#include <utility>

#include "signal/LampColours.h"
#include "signal/TForm1.h"

namespace {

// The words, in one place; README.md lists them.
constexpr const char* kLit = "点灯";          // a lamp lit: "青 点灯"
constexpr const char* kDark = "消灯";         // a lamp dark, or all three
constexpr const char* kBlue = "青";
constexpr const char* kYellow = "黄";
constexpr const char* kRed = "赤";
constexpr const char* kStarted = "自動 開始";  // "自動 開始 1000 msec"
constexpr const char* kStopped = "自動 終了";  // "自動 終了 青 点灯"
constexpr const char* kPeriod = "ただ今の速さ";  // "ただ今の速さ 300 msec"
constexpr const char* kUnit = "msec";          // as the label beside the readout says

void DescribeLamp(classlib::TShape& lamp, const char* name, classlib::TColor lit, classlib::TColor dark) {
    // Named as the buttons that light them are captioned.
    lamp.SetAccessibleName(name);
    lamp.DescribeFill(lit, kLit);
    lamp.DescribeFill(dark, kDark);
}

// What the lamps show: the lamp that is lit, or all dark.
std::string LampsNow(const TForm1& form) {
    const std::string lit = std::string(" ") + kLit;
    if (form.Shape1->Brush.Color() == lamps::kBlueLit) return kBlue + lit;
    if (form.Shape2->Brush.Color() == lamps::kYellowLit) return kYellow + lit;
    if (form.Shape3->Brush.Color() == lamps::kRedLit) return kRed + lit;
    return kDark;
}

// The period as the readout shows it.
std::string PeriodNow(const TForm1& form) { return form.Label3->Caption() + " " + kUnit; }

// After the handler bound to `event` has run (and only if it returned),
// `then` runs too. The handlers stay as they are: only the binding that
// the user's input (or a reader's action) goes through says something, so
// a handler that another one calls, and every timer tick, says nothing.
void Then(classlib::TNotifyEvent& event, std::function<void()> then) {
    event = [handler = std::move(event), then = std::move(then)](classlib::TObject* sender) {
        if (handler) handler(sender);
        then();
    };
}

}  // namespace

void DescribeForAssistiveTechnology(TForm1& form) {
    DescribeLamp(*form.Shape1, kBlue, lamps::kBlueLit, lamps::kBlueDark);
    DescribeLamp(*form.Shape2, kYellow, lamps::kYellowLit, lamps::kYellowDark);
    DescribeLamp(*form.Shape3, kRed, lamps::kRedLit, lamps::kRedDark);
    // "ただ今の速さ(msec)" stands beside the scroll bar and says what it sets.
    form.ScrollBar1->SetLabelledBy(form.Label4);
    // The readout shows the period the scroll bar sets: a status, whose
    // every change is worth hearing.
    form.Label3->SetAccessibleLive(true);

    // A press that lights a lamp or darkens them says which is lit, even
    // when nothing changed (青 with blue lit): a sighted user sees the
    // lamp again, a blind one hears it again.
    TForm1* f = &form;
    auto sayLamps = [f] { f->AnnounceStatus(LampsNow(*f)); };
    for (classlib::TButton* button : {form.BtnBlue, form.BtnYellow, form.BtnRed, form.BtnReset, form.BtnContinue})
        Then(button->OnClick, sayLamps);
    // Automatic stepping is said when it starts and stops, never step by
    // step.
    Then(form.BtnStart->OnClick, [f] { f->AnnounceStatus(std::string(kStarted) + " " + PeriodNow(*f)); });
    Then(form.BtnStop->OnClick, [f] { f->AnnounceStatus(std::string(kStopped) + " " + LampsNow(*f)); });
    // A new period while it runs, once the scroll bar has stopped moving.
    Then(form.ScrollBar1->OnChange, [f] {
        if (f->Timer1->Enabled()) f->AnnounceStatusWhenSettled(std::string(kPeriod) + " " + PeriodNow(*f));
    });
}
