#pragma once
// TMessageForm: the library's own message box, for window systems that have
// none the program should use (X11, Wayland, the headless backend). It is an
// ordinary form on an ordinary window of the backend: an icon, the text and
// one OK button, shown modally (TCustomForm::ShowModal), so its loop goes on
// delivering ticks and paints to the other forms while they take no input,
// and its accessible model reaches screen readers as every form's does, as
// an alert. Enter and Esc close it wherever the focus is, Space through the
// focused OK button, as does the window's close box. A backend needs no
// code of its own for it.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/forms/Form.h"

namespace classlib {

class TMessageForm : public TForm {
public:
    // Lays the box out for `text` under `caption`, at the screen's
    // resolution; Execute shows it.
    TMessageForm(TComponent* owner, std::string_view caption, std::string_view text,
                 platform::MessageIcon icon);

    // Shows the box modally until the user closes it.
    void Execute() { (void)ShowModal(); }

    [[nodiscard]] const std::string& Text() const { return text_; }
    [[nodiscard]] platform::MessageIcon Icon() const { return icon_; }
    // The text as laid out, one entry a line.
    [[nodiscard]] const std::vector<std::string>& Lines() const { return lines_; }

    // The face and size of the box's text at `dpi`. The box is how a
    // refused resource is reported, and by then the process may be unable
    // to open a font file, so the application measures this font (and so
    // has it opened) before its loop starts.
    [[nodiscard]] static platform::FontSpec FontAt(int dpi);

    [[nodiscard]] platform::AccessibleRole AccessibilityRole() const override;
    // An alert is read whole as it opens; it has nothing to say later.
    [[nodiscard]] bool HasStatusLine() const override { return false; }

protected:
    bool DialogKey(const platform::KeyEvent& key) override;

private:
    std::string text_;
    platform::MessageIcon icon_;
    std::vector<std::string> lines_;
};

// Breaks `text` into lines no wider than `maxWidth` as `width` measures
// them: at its own line breaks, then at the last space that fits, and
// inside a word (or a run of Japanese, which has no spaces) only where
// nothing else fits.
std::vector<std::string> BreakIntoLines(std::string_view text, int maxWidth,
                                        const std::function<int(std::string_view)>& width);

}  // namespace classlib
