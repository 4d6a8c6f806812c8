#include "classlib/backends/x11/MessageBox.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <FL/Enumerations.H>
#include <FL/Fl.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Widget.H>
#include <FL/fl_draw.H>

#include "classlib/core/SysUtils.h"

namespace classlib::x11 {
namespace {

constexpr double foreverSeconds = 1e20;

int length(std::string_view s) {
    return static_cast<int>(std::min<std::size_t>(s.size(), INT_MAX));
}

double widthOf(std::string_view s) { return s.empty() ? 0.0 : fl_width(s.data(), length(s)); }

// Breaks the text into lines no wider than `maxWidth` in the current font:
// at its own line breaks, then at the last space that fits, and inside a
// word (or a run of Japanese, which has no spaces) only when nothing else
// fits.
std::vector<std::string> layoutLines(std::string_view text, double maxWidth) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view paragraph = text.substr(start, end - start);
        if (!paragraph.empty() && paragraph.back() == '\r') paragraph.remove_suffix(1);

        std::string line;
        std::size_t i = 0;
        while (i < paragraph.size()) {
            const std::size_t n = std::min(Utf8SequenceLength(static_cast<unsigned char>(paragraph[i])),
                                           paragraph.size() - i);
            std::string candidate = line;
            candidate.append(paragraph.substr(i, n));
            if (!line.empty() && widthOf(candidate) > maxWidth) {
                const std::size_t space = line.rfind(' ');
                if (space != std::string::npos && space > 0) {
                    lines.push_back(line.substr(0, space));
                    line.erase(0, space + 1);
                } else {
                    lines.push_back(line);
                    line.clear();
                }
                continue;  // retry this character on the fresh line
            }
            line = std::move(candidate);
            i += n;
        }
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// The picture left of the text: a red disc with a white cross for errors, a
// blue disc with a white "i" for information.
class IconView final : public Fl_Widget {
public:
    IconView(int x, int y, int size, platform::MessageIcon icon)
        : Fl_Widget(x, y, size, size), icon_(icon) {}

protected:
    void draw() override {
        const int s = w();
        const bool error = icon_ == platform::MessageIcon::Error;
        fl_color(error ? fl_rgb_color(0xD0, 0x21, 0x21) : fl_rgb_color(0x1E, 0x5A, 0xC8));
        fl_pie(x(), y(), s, s, 0, 360);
        fl_color(FL_WHITE);
        const int stroke = std::max(2, s / 8);
        if (error) {
            const int inset = s * 3 / 10;
            fl_line_style(FL_SOLID | FL_CAP_ROUND, stroke);
            fl_line(x() + inset, y() + inset, x() + s - 1 - inset, y() + s - 1 - inset);
            fl_line(x() + s - 1 - inset, y() + inset, x() + inset, y() + s - 1 - inset);
            fl_line_style(0);
        } else {
            const int cx = x() + s / 2;
            fl_pie(cx - stroke / 2 - 1, y() + s / 5, stroke + 2, stroke + 2, 0, 360);
            fl_rectf(cx - stroke / 2, y() + s * 2 / 5, stroke, s * 2 / 5);
        }
    }

private:
    platform::MessageIcon icon_;
};

// The message itself, drawn line by line in the dialog font. A widget of
// our own rather than a label, because FLTK labels read '@' and '&' as
// formatting and our messages may contain both.
class TextView final : public Fl_Widget {
public:
    TextView(int x, int y, int w, int h, FontResolver& fonts, int pixelHeight,
             std::vector<std::string> lines)
        : Fl_Widget(x, y, w, h),
          fonts_(fonts),
          pixelHeight_(pixelHeight),
          lines_(std::move(lines)) {}

protected:
    void draw() override {
        const platform::FontMetrics m = fonts_.selectDialogFont(pixelHeight_);
        fl_color(FL_FOREGROUND_COLOR);
        int top = y();
        for (const std::string& line : lines_) {
            if (!line.empty()) fl_draw(line.data(), length(line), x(), top + m.ascent);
            top += m.height;
        }
    }

private:
    FontResolver& fonts_;
    int pixelHeight_;
    std::vector<std::string> lines_;
};

class MessageWindow final : public Fl_Double_Window {
public:
    MessageWindow(int w, int h) : Fl_Double_Window(w, h) {
        // The window manager's close box and FLTK's Escape fallback both
        // land here, and both just dismiss the box.
        callback([](Fl_Widget* self, void*) { self->hide(); });
    }

    int handle(int event) override {
        // Enter and Escape dismiss the box wherever the focus is; Space does
        // it through the focused OK button like a click.
        if (event == FL_KEYBOARD || event == FL_SHORTCUT) {
            const int key = Fl::event_key();
            if (key == FL_Enter || key == FL_KP_Enter || key == FL_Escape) {
                hide();
                return 1;
            }
        }
        return Fl_Double_Window::handle(event);
    }
};

int scaledForDpi(int px96, int dpi) { return static_cast<int>(std::lround(px96 * dpi / 96.0)); }

// The size of the box's text, 9 pt.
int dialogPixels(int dpi) { return scaledForDpi(12, dpi); }

}  // namespace

void prepareMessageBox(FontResolver& fonts, int dpi) {
    // Selecting the face at its size makes FLTK open the Xft font and keep
    // it; later selections find it in FLTK's cache.
    fonts.selectDialogFont(dialogPixels(dpi));
}

void runMessageBox(LoopState& loop, FontResolver& fonts, int dpi, std::string_view caption,
                   std::string_view text, platform::MessageIcon icon) {
    auto scaled = [dpi](int px96) { return scaledForDpi(px96, dpi); };
    const int margin = scaled(12);
    const int iconSize = scaled(32);
    const int gap = scaled(12);
    const int buttonWidth = scaled(75);
    const int buttonHeight = scaled(23);
    const int fontPixels = dialogPixels(dpi);

    const platform::FontMetrics metrics = fonts.selectDialogFont(fontPixels);
    std::vector<std::string> lines = layoutLines(text, scaled(480));
    int textWidth = 0;
    for (const std::string& line : lines)
        textWidth = std::max(textWidth, static_cast<int>(std::ceil(widthOf(line))));
    const int textHeight = static_cast<int>(lines.size()) * metrics.height;
    const int contentHeight = std::max(iconSize, textHeight);
    const int textLeft = margin + iconSize + gap;
    const int width =
        std::max({textLeft + textWidth + margin, buttonWidth + 2 * margin, scaled(160)});
    const int buttonTop = margin + contentHeight + gap;
    const int height = buttonTop + buttonHeight + margin;

    MessageWindow box(width, height);
    box.copy_label(std::string(caption).c_str());
    new IconView(margin, margin + (contentHeight - iconSize) / 2, iconSize, icon);
    new TextView(textLeft, margin + (contentHeight - textHeight) / 2, textWidth, textHeight, fonts,
                 fontPixels, std::move(lines));
    auto* ok = new Fl_Button((width - buttonWidth) / 2, buttonTop, buttonWidth, buttonHeight, "OK");
    // The dialog face rather than FLTK's default, so that the box needs no
    // font that prepareMessageBox did not open.
    ok->labelfont(static_cast<Fl_Font>(fonts.dialogFontNumber()));
    ok->labelsize(fontPixels);
    ok->callback([](Fl_Widget* button, void*) { button->window()->hide(); });
    box.end();  // the group owns and deletes the widgets above
    box.size_range(width, height, width, height);
    // A modal window blocks input to the others, and FLTK marks it
    // transient for the window that was active, so the window manager keeps
    // it above the program's main window.
    box.set_modal();
    box.show();
    ok->take_focus();

    while (box.shown() && !loop.quitRequested) Fl::wait(foreverSeconds);
    box.hide();
}

}  // namespace classlib::x11
