/*
 * Turns a caption into the text a label draws, measures and reads out, and fits the label's box to
 * it. Shown does the conversion for all three uses, so size, picture and spoken text agree.
 * Changes of caption, font or options lead to AdjustBounds, which does nothing while the layout is
 * loading; Loaded makes up for that.
 */
#include "classlib/controls/Label.h"

#include "classlib/controls/Accelerator.h"
#include "classlib/core/SysUtils.h"

namespace classlib {
namespace {

constexpr int kTabColumns = 8;

std::string expandTabs(const std::string& text) {
    if (text.find('\t') == std::string::npos) return text;
    // Columns are counted in code points, since a character may take several bytes.
    const std::u32string cps = Utf8ToCodePoints(text);
    std::u32string out;
    for (char32_t c : cps) {
        if (c == U'\t') {
            // A tab gives at least one space: after 2 characters it adds 6, after 8 it adds 8.
            do out.push_back(U' ');
            while (out.size() % kTabColumns != 0);
        } else {
            out.push_back(c);
        }
    }
    return CodePointsToUtf8(out);
}

}  // namespace

TLabel::TLabel(TComponent* owner) : TControl(owner) { SetBounds(0, 0, 65, 17); }

void TLabel::SetAutoSize(bool value) {
    if (value == autoSize_) return;
    autoSize_ = value;
    AdjustBounds();
}

void TLabel::SetShowAccelChar(bool value) {
    if (value == showAccelChar_) return;
    showAccelChar_ = value;
    AdjustBounds();
    Invalidate();
}

AcceleratedCaption TLabel::Shown() const {
    AcceleratedCaption shown = showAccelChar_ ? ParseAccelerator(Caption()) : AcceleratedCaption{Caption()};
    if (shown.underlineByte != std::string::npos) {
        // Tabs before the underlined character move it along with them.
        shown.underlineByte = expandTabs(shown.text.substr(0, shown.underlineByte)).size();
    }
    // Replaced last, as the offset above counts bytes of the unexpanded text: for a tab and then
    // an underlined A it goes from 1 to 8.
    shown.text = expandTabs(shown.text);
    return shown;
}

std::string TLabel::DisplayText() const { return Shown().text; }

void TLabel::CaptionChanged() {
    AdjustBounds();
    Invalidate();
}

void TLabel::FontChanged() {
    AdjustBounds();
    Invalidate();
}

void TLabel::Loaded() {
    TControl::Loaded();
    AdjustBounds();
}

void TLabel::AdjustBounds() {
    if (!autoSize_ || Loading() || FindApplication() == nullptr) return;
    auto& backend = Backend();
    const std::string text = DisplayText();
    // An empty caption gives a box of no width but full font height.
    const int width = text.empty() ? 0 : backend.textWidth(Font.ToFontSpec(), text);
    const int height = backend.fontMetrics(Font.ToFontSpec()).height;
    SetBounds(Left(), Top(), width, height);
}

void TLabel::Paint(TCanvas& canvas) {
    // Opaque: without visual styles a label fills its box with its colour.
    canvas.FillRect({0, 0, Width(), Height()}, Color());
    canvas.Font.Assign(Font);
    DrawAcceleratedText(canvas, Backend(), {0, 0}, Shown());
}

std::string TLabel::AccessibleCaption() const { return DisplayText(); }
std::optional<std::string> TLabel::AccessibleText() const { return DisplayText(); }

}  // namespace classlib
