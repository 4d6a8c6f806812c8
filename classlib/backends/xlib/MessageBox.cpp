/*
 * Lays out, paints and runs a modal message box with an icon, wrapped text and one OK button. All
 * geometry is computed once, when the form is constructed; painting and hit testing then read
 * those stored rectangles. Input handlers never close anything themselves: they set a flag, which
 * the nested event loop in the entry function checks between turns. The form must exist before its
 * window, which takes it as its event receiver, so the window is attached afterwards and detached
 * before either is destroyed.
 */
#include "classlib/backends/xlib/MessageBox.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "classlib/core/SysUtils.h"

namespace classlib::xlib {
namespace {

using platform::Rect;
using platform::Rgb;

constexpr Rgb kFace{0xF0, 0xF0, 0xF0};
constexpr Rgb kText{0x00, 0x00, 0x00};
constexpr Rgb kWhite{0xFF, 0xFF, 0xFF};
constexpr Rgb kShadow{0xA0, 0xA0, 0xA0};
constexpr Rgb kErrorRed{0xD0, 0x21, 0x21};
constexpr Rgb kInfoBlue{0x1E, 0x5A, 0xC8};

// Rounds to the nearest pixel instead of truncating: 23 px at 120 dpi is 28.75 and becomes 29.
int scaledForDpi(int px96, int dpi) { return static_cast<int>(std::lround(px96 * dpi / 96.0)); }

// The face every message is set in: the Japanese Gothic the forms fall
// back to, at 9 pt.
platform::FontSpec dialogFont(int dpi) { return {"ＭＳ Ｐゴシック", scaledForDpi(12, dpi)}; }

// Breaks the text into lines no wider than `maxWidth`: at its own line
// breaks, then at the last space that fits, and inside a word (or a run of
// Japanese, which has no spaces) only when nothing else fits.
std::vector<std::string> layoutLines(pixels::TextRasteriser& text, const platform::FontSpec& font,
                                     std::string_view message, int maxWidth) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // `<=` lets an empty message, or the empty rest after a final line break, still produce one
    // empty line. When no break is left, `end` is the size, so `start` becomes size + 1 and the
    // loop ends.
    while (start <= message.size()) {
        std::size_t end = message.find('\n', start);
        if (end == std::string_view::npos) end = message.size();
        std::string_view paragraph = message.substr(start, end - start);
        if (!paragraph.empty() && paragraph.back() == '\r') paragraph.remove_suffix(1);
        std::string line;
        std::size_t i = 0;
        while (i < paragraph.size()) {
            // Advances by whole UTF-8 characters, so a break never falls inside one. The minimum
            // keeps a sequence cut short by the end of the paragraph within range.
            const std::size_t n =
                std::min(Utf8SequenceLength(static_cast<unsigned char>(paragraph[i])), paragraph.size() - i);
            std::string candidate = line;
            candidate.append(paragraph.substr(i, n));
            // A character on an empty line is accepted even if it alone is wider than the limit;
            // otherwise the retry below would repeat for ever.
            if (!line.empty() && text.width(font, candidate) > maxWidth) {
                // If "foo bar" has no room for "z", "foo" is stored, "bar" stays as the start of
                // the next line and the retry makes it "barz". The space at the break is dropped.
                // A space at position 0 does not count, as breaking there would store an empty
                // line.
                const std::size_t space = line.rfind(' ');
                if (space != std::string::npos && space > 0) {
                    lines.push_back(line.substr(0, space));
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
        // Stores what is left of the paragraph, even if empty, so that blank lines in the message
        // keep their height.
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// Holds the box's layout and input state and receives its window's events. One instance serves one
// showing, since nothing resets `done_`.
class MessageForm final : public platform::WindowEvents {
public:
    MessageForm(pixels::TextRasteriser& text, int dpi, std::string_view message, platform::MessageIcon icon)
        : text_(text), font_(dialogFont(dpi)), icon_(icon) {
        auto scaled = [dpi](int px96) { return scaledForDpi(px96, dpi); };
        const int margin = scaled(12);
        const int iconSize = scaled(32);
        const int gap = scaled(12);
        const int buttonWidth = scaled(75);
        const int buttonHeight = scaled(23);
        lines_ = layoutLines(text_, font_, message, scaled(480));
        lineHeight_ = text_.metrics(font_).height;
        int textWidth = 0;
        for (const std::string& line : lines_) textWidth = std::max(textWidth, text_.width(font_, line));
        const int textHeight = static_cast<int>(lines_.size()) * lineHeight_;
        // The taller of icon and text sets the height, and the other is centred against it. At 96
        // dpi, five lines of 12 px make 60, so the 32 px icon starts at 12 + 14 = 26.
        const int contentHeight = std::max(iconSize, textHeight);
        const int textLeft = margin + iconSize + gap;
        // At 96 dpi, text 200 px wide gives 56 + 200 + 12 = 268. Text up to 92 px wide falls back
        // to the minimum of 160.
        const int width = std::max({textLeft + textWidth + margin, buttonWidth + 2 * margin, scaled(160)});
        const int buttonTop = margin + contentHeight + gap;
        size_ = {width, buttonTop + buttonHeight + margin};
        iconBox_ = Rect{margin, margin + (contentHeight - iconSize) / 2, margin + iconSize,
                        margin + (contentHeight - iconSize) / 2 + iconSize};
        textOrigin_ = {textLeft, margin + (contentHeight - textHeight) / 2};
        const int buttonLeft = (width - buttonWidth) / 2;
        button_ = Rect{buttonLeft, buttonTop, buttonLeft + buttonWidth, buttonTop + buttonHeight};
    }

    [[nodiscard]] platform::Size size() const { return size_; }
    [[nodiscard]] bool done() const { return done_; }

    // Repaints the whole box whatever area is asked for, including when just the button was
    // invalidated.
    void paint(platform::Canvas& canvas, const Rect&) override {
        canvas.setClip({0, 0, size_.width, size_.height});
        canvas.fillRect({0, 0, size_.width, size_.height}, kFace);
        paintIcon(canvas);
        int top = textOrigin_.y;
        for (const std::string& line : lines_) {
            if (!line.empty()) canvas.text({textOrigin_.x, top}, font_, line, kText);
            top += lineHeight_;
        }
        // The OK button, raised, or sunk while pressed; it has the focus.
        const Rect b = button_;
        canvas.fillRect(b, kFace);
        // Swapping the two edge colours is what turns the raised look into the sunk one; the outer
        // right and bottom edges stay black in both.
        const Rgb light = pressed_ ? kShadow : kWhite;
        const Rgb dark = pressed_ ? kWhite : kShadow;
        canvas.line({b.left, b.top}, {b.right - 1, b.top}, light);
        canvas.line({b.left, b.top}, {b.left, b.bottom - 1}, light);
        canvas.line({b.left, b.bottom - 1}, {b.right, b.bottom - 1}, kText);
        canvas.line({b.right - 1, b.top}, {b.right - 1, b.bottom - 1}, kText);
        canvas.line({b.left + 1, b.bottom - 2}, {b.right - 1, b.bottom - 2}, dark);
        canvas.line({b.right - 2, b.top + 1}, {b.right - 2, b.bottom - 2}, dark);
        const platform::FontMetrics m = text_.metrics(font_);
        const int labelWidth = text_.width(font_, "OK");
        canvas.text({b.left + (b.width() - labelWidth) / 2, b.top + (b.height() - m.height) / 2}, font_, "OK", kText);
        canvas.dottedRect({b.left + 4, b.top + 4, b.right - 4, b.bottom - 4}, kText);
    }

    void mouseDown(platform::Point where, platform::MouseButton button) override {
        if (button != platform::MouseButton::Left || !button_.contains(where)) return;
        pressed_ = true;
        if (window_ != nullptr) window_->invalidate(button_);
    }
    void mouseMove(platform::Point) override {}
    // A click counts if it was pressed and released on the button. Releasing elsewhere cancels it
    // and leaves the box open.
    void mouseUp(platform::Point where, platform::MouseButton button) override {
        if (button != platform::MouseButton::Left || !pressed_) return;
        pressed_ = false;
        if (window_ != nullptr) window_->invalidate(button_);
        if (button_.contains(where)) done_ = true;
    }
    // Forgets the press, so a later release over the button is not taken for a click.
    void captureLost() override {
        pressed_ = false;
        if (window_ != nullptr) window_->invalidate(button_);
    }
    void keyDown(const platform::KeyEvent& key) override {
        // Enter and Escape dismiss the box, Space presses the focused OK.
        if (key.key == platform::Key::Enter || key.key == platform::Key::Escape || key.key == platform::Key::Space)
            done_ = true;
    }
    void keyUp(const platform::KeyEvent&) override {}
    void activeChanged(bool) override {}
    void closeRequested() override { done_ = true; }
    void resized(platform::Size) override {}

    // The pointer is not owned, and is null outside the window's use in `runMessageBox`; hence the
    // null checks before each `invalidate`.
    void attach(XlibWindow* window) { window_ = window; }

private:
    // Draws a white cross on red for Error, and a white "i" on blue for every other icon value.
    void paintIcon(platform::Canvas& canvas) const {
        const Rect r = iconBox_;
        const int s = r.width();
        const bool error = icon_ == platform::MessageIcon::Error;
        canvas.ellipse(r, error ? kErrorRed : kInfoBlue, 0, error ? kErrorRed : kInfoBlue);
        const int stroke = std::max(2, s / 8);
        if (error) {
            const int inset = s * 3 / 10;
            // Thickens the diagonal by drawing exactly `stroke` lines side by side, for odd widths
            // too: 4 gives offsets -2 to 1, 5 gives -2 to 2.
            for (int d = -stroke / 2; d < stroke - stroke / 2; ++d) {
                canvas.line({r.left + inset + d, r.top + inset}, {r.right - inset + d, r.bottom - inset}, kWhite);
                canvas.line({r.right - 1 - inset + d, r.top + inset}, {r.left - 1 + inset + d, r.bottom - inset},
                            kWhite);
            }
        } else {
            const int cx = r.left + s / 2;
            // The dot is 2 px wider than the stem. For a 32 px icon the stroke is 4, the dot spans
            // 6 to 12 from the top and the stem 12 to 25.
            canvas.ellipse({cx - stroke / 2 - 1, r.top + s / 5, cx - stroke / 2 + stroke + 1, r.top + s / 5 + stroke + 2},
                           kWhite, 0, kWhite);
            canvas.fillRect({cx - stroke / 2, r.top + s * 2 / 5, cx - stroke / 2 + stroke, r.top + s * 4 / 5}, kWhite);
        }
    }

    pixels::TextRasteriser& text_;
    platform::FontSpec font_;
    platform::MessageIcon icon_;
    std::vector<std::string> lines_;
    int lineHeight_ = 0;
    platform::Size size_{};
    Rect iconBox_{};
    platform::Point textOrigin_{};
    Rect button_{};
    bool pressed_ = false;
    bool done_ = false;
    XlibWindow* window_ = nullptr;
};

}  // namespace

// Blocks until the box is dismissed, a quit is requested or a callback has failed. It leaves the
// quit request set, so the outer loop sees it as well.
void runMessageBox(WindowRegistry& windows, int dpi, std::string_view caption, std::string_view text,
                   platform::MessageIcon icon) {
    LoopState& loop = windows.loop();
    MessageForm form(windows.text(), dpi, text, icon);
    XlibWindow box(windows, form, caption, XlibWindow::Kind::Dialog);
    form.attach(&box);
    box.setCaption(caption);
    box.setClientSize(form.size());
    // The window manager keeps the box above the window that was there
    // first, and input goes to the box alone while it is open.
    for (XlibWindow* other : windows.windows())
        if (other != &box && other->shown()) {
            box.setTransientFor(other->id());
            break;
        }
    // A callback run by the loop below may open another box, so the previous modal window is
    // remembered and put back rather than cleared.
    XlibWindow* const outer = windows.modal;
    windows.modal = &box;
    box.show(platform::ShowState::Normal);
    while (!form.done() && !loop.quitRequested && !loop.failed()) loop.events.turn();
    windows.modal = outer;
    // `box` is destroyed before `form`, so events arriving during its destruction find no window
    // to invalidate.
    form.attach(nullptr);
}

}  // namespace classlib::xlib
