/*
 * Builds a modal message box whose whole layout is worked out once, in the form's constructor. The
 * constructor fixes the font, breaks the text into lines against it, sizes the client area around
 * the result and then creates an icon, a text and a button at computed places. The text control
 * only paints lines it was handed, so breaking and painting must use the same font and line
 * height. The button and the dialog keys both finish the box by setting the form's modal result.
 */
#include "classlib/forms/MessageForm.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "classlib/controls/Button.h"
#include "classlib/core/SysUtils.h"

namespace classlib {
namespace {

// The box's measures at 96 pixels per inch: the margin round everything,
// the icon, the gap between icon and text and above the button, the button,
// the widest line and the narrowest box.
constexpr int kMargin = 12;
constexpr int kIconSize = 32;
constexpr int kGap = 12;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
// Text height in pixels at 96 per inch; FontAt scales it, while the constructor scales the other
// measures itself.
constexpr int kTextPixels = 12;
constexpr int kMaxLineWidth = 480;
constexpr int kMinWidth = 160;

// A TColor keeps red in its lowest byte, so D0 is the red part here and C8 the blue part of the
// next one.
constexpr TColor kErrorRed = 0x002121D0;
constexpr TColor kInformationBlue = 0x00C85A1E;

// The picture left of the text: a red disc with a white cross for an error,
// a blue disc with a white "i" for information. It says nothing a screen
// reader would read: the box's text does.
class TMessageIcon final : public TControl {
public:
    TMessageIcon(TComponent* owner, platform::MessageIcon icon) : TControl(owner), icon_(icon) {}

    void Paint(TCanvas& canvas) override {
        canvas.FillRect({0, 0, Width(), Height()}, Color());
        const int s = std::min(Width(), Height());
        const bool error = icon_ == platform::MessageIcon::Error;
        canvas.Pen.SetColor(error ? kErrorRed : kInformationBlue);
        canvas.Pen.SetWidth(1);
        canvas.Brush.SetColor(error ? kErrorRed : kInformationBlue);
        canvas.Ellipse(0, 0, s, s);
        // The stroke follows the icon's size but stays at least 2 pixels: a 32-pixel icon gets 4.
        const int stroke = std::max(2, s / 8);
        if (error) {
            // Two diagonals, each `stroke` pixels across.
            const int inset = s * 3 / 10;
            // Draws one line per offset, exactly `stroke` of them even when it is odd: 4 gives -2
            // to 1, 5 gives -2 to 2.
            for (int d = -stroke / 2; d < stroke - stroke / 2; ++d) {
                canvas.Line({inset + d, inset}, {s - inset + d, s - inset}, clWhite);
                canvas.Line({s - 1 - inset + d, inset}, {inset - 1 + d, s - inset}, clWhite);
            }
        } else {
            // For a 32-pixel icon the dot covers rows 6 to 9 and the stem rows 12 to 24, both from
            // column 14.
            const int left = s / 2 - stroke / 2;
            canvas.FillRect({left, s / 5, left + stroke, s / 5 + stroke}, clWhite);
            canvas.FillRect({left, s * 2 / 5, left + stroke, s * 4 / 5}, clWhite);
        }
    }

    [[nodiscard]] platform::AccessibleRole AccessibilityRole() const override {
        return platform::AccessibleRole::Image;
    }
    [[nodiscard]] std::string AccessibleCaption() const override { return {}; }

private:
    platform::MessageIcon icon_;
};

// The message, a line at a time in the form's font; read as one piece of
// static text, as it was given.
class TMessageText final : public TControl {
public:
    TMessageText(TComponent* owner, std::string text, std::vector<std::string> lines, int lineHeight)
        : TControl(owner), text_(std::move(text)), lines_(std::move(lines)), lineHeight_(lineHeight) {}

    void Paint(TCanvas& canvas) override {
        canvas.FillRect({0, 0, Width(), Height()}, Color());
        canvas.Font.Assign(Font);
        int top = 0;
        for (const std::string& line : lines_) {
            // An empty line draws nothing but still moves `top` down, which keeps blank lines in
            // the message visible.
            if (!line.empty()) canvas.TextOut(0, top, line);
            top += lineHeight_;
        }
    }

    [[nodiscard]] std::string AccessibleCaption() const override { return text_; }
    [[nodiscard]] std::optional<std::string> AccessibleText() const override { return text_; }

private:
    std::string text_;
    std::vector<std::string> lines_;
    int lineHeight_;
};

}  // namespace

// Grows each line one UTF-8 character at a time and measures the whole candidate, not a sum of
// character widths. With a limit of 5 and characters 1 wide, "abc defg" reaches "abc d", overflows
// on "e", emits "abc" and carries "d" over, ending with "defg".
std::vector<std::string> BreakIntoLines(std::string_view text, int maxWidth,
                                        const std::function<int(std::string_view)>& width) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // `<=` lets empty text yield one empty line, and a trailing line break yield a last empty one.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view paragraph = text.substr(start, end - start);
        if (!paragraph.empty() && paragraph.back() == '\r') paragraph.remove_suffix(1);

        std::string line;
        std::size_t i = 0;
        while (i < paragraph.size()) {
            // The clamp keeps a sequence cut short at the end from reaching past the paragraph.
            const std::size_t n = std::min(Utf8SequenceLength(static_cast<unsigned char>(paragraph[i])),
                                           paragraph.size() - i);
            std::string candidate = line;
            candidate.append(paragraph.substr(i, n));
            // An empty line takes its first character however wide it is; without that test a
            // character wider than the limit would be retried forever.
            if (!line.empty() && width(candidate) > maxWidth) {
                const std::size_t space = line.rfind(' ');
                // A space at position 0 is no break point, since it would emit an empty line.
                if (space != std::string::npos && space > 0) {
                    lines.push_back(line.substr(0, space));
                    // The space at the break is dropped, and the rest of the word starts the next
                    // line.
                    line.erase(0, space + 1);
                } else {
                    lines.push_back(line);
                    line.clear();
                }
                continue;  // this character again, on the fresh line
            }
            line = std::move(candidate);
            i += n;
        }
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// The constructor takes its face and height from here, so a change reaches whoever measures this
// font beforehand too. At 120 dpi the height is 15.
platform::FontSpec TMessageForm::FontAt(int dpi) {
    return {"ＭＳ Ｐゴシック", MulDivRound(kTextPixels, dpi, 96)};
}

TMessageForm::TMessageForm(TComponent* owner, std::string_view caption, std::string_view text,
                           platform::MessageIcon icon)
    : TForm(owner), text_(ValidUtf8(std::string(text))), icon_(icon) {
    platform::Backend& backend = Backend();
    const int dpi = backend.screenDpi();
    auto scaled = [dpi](int px96) { return MulDivRound(px96, dpi, 96); };
    const platform::FontSpec font = FontAt(dpi);
    // The font must be set before anything is measured: line height, breaks and text width below
    // all come from it.
    Font.SetName(font.face);
    Font.SetCharset(TFontCharset::ShiftJis);
    Font.SetHeight(-font.pixelHeight);
    SetCaption(ValidUtf8(std::string(caption)));

    const int lineHeight = backend.fontMetrics(Font.ToFontSpec()).height;
    const platform::FontSpec spec = Font.ToFontSpec();
    lines_ = BreakIntoLines(text_, scaled(kMaxLineWidth),
                            [&](std::string_view line) { return backend.textWidth(spec, line); });
    int textWidth = 0;
    for (const std::string& line : lines_)
        textWidth = std::max(textWidth, line.empty() ? 0 : backend.textWidth(spec, line));
    const int textHeight = static_cast<int>(lines_.size()) * lineHeight;
    const int margin = scaled(kMargin);
    const int iconSize = scaled(kIconSize);
    const int gap = scaled(kGap);
    const int buttonWidth = scaled(kButtonWidth);
    const int buttonHeight = scaled(kButtonHeight);
    const int contentHeight = std::max(iconSize, textHeight);
    const int textLeft = margin + iconSize + gap;
    // The widest need wins. At 96 dpi, text 200 wide gives 56 + 200 + 12 = 268, while text 50 wide
    // gives 118 and falls back to the minimum of 160.
    const int width = std::max({textLeft + textWidth + margin, buttonWidth + 2 * margin, scaled(kMinWidth)});
    const int buttonTop = margin + contentHeight + gap;
    SetClientWidth(width);
    SetClientHeight(buttonTop + buttonHeight + margin);

    auto* picture = new TMessageIcon(this, icon);  // owned by the form from here on
    // The shorter of icon and text is centred against the taller: beside the 32-pixel icon, text
    // 16 high starts 8 pixels below the margin.
    picture->SetBounds(margin, margin + (contentHeight - iconSize) / 2, iconSize, iconSize);
    picture->SetParent(this);
    // Gets the unbroken text as well as the lines, so that a screen reader isn't given the
    // layout's breaks.
    auto* message = new TMessageText(this, text_, lines_, lineHeight);
    message->SetBounds(textLeft, margin + (contentHeight - textHeight) / 2, textWidth, textHeight);
    message->SetParent(this);
    auto* ok = new TButton(this);
    ok->SetCaption("OK");
    ok->SetBounds((width - buttonWidth) / 2, buttonTop, buttonWidth, buttonHeight);
    ok->OnClick = [this](TObject*) { SetModalResult(mrOk); };
    ok->SetParent(this);
}

platform::AccessibleRole TMessageForm::AccessibilityRole() const { return platform::AccessibleRole::Alert; }

bool TMessageForm::DialogKey(const platform::KeyEvent& key) {
    // Combinations with Alt or Control are left for the form's further key handling.
    if (key.modifiers.alt || key.modifiers.control) return false;
    if (key.key == platform::Key::Enter) {
        SetModalResult(mrOk);
        return true;
    }
    if (key.key == platform::Key::Escape) {
        SetModalResult(mrCancel);
        return true;
    }
    return false;
}

}  // namespace classlib
