// Checks of the backend's pure parts (ellipse rows, key mapping) that need
// no display. Prints one line per failure and a closing count.

#include <algorithm>
#include <cstdio>
#include <string>

#include <FL/Enumerations.H>

#include "classlib/backends/common/EllipseSpans.h"
#include "classlib/backends/x11/KeyMapping.h"

using classlib::platform::Key;
using classlib::platform::Rect;
using classlib::backends::ellipseSpans;
using classlib::x11::mapKey;

namespace {

// Feeds fixed inputs to the ellipse and key mapping code and funnels every result through one
// pass/fail counter pair. A failure is printed and counted but does not stop the run, so later
// checks still execute. The exit status is 0 only when the failure count is zero, which lets a
// script rely on it.
int passed = 0;
int failed = 0;

void check(bool ok, const std::string& what) {
    if (ok) {
        ++passed;
    } else {
        ++failed;
        std::printf("FAILED: %s\n", what.c_str());
    }
}

std::string name(const Rect& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" +
           std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

// Inside the bounds, touching all four sides, mirror-symmetric both ways.
void checkEllipse(const Rect& b) {
    const auto spans = ellipseSpans(b);
    // Starts false for an empty result; otherwise the loops would have nothing to reject and the
    // check would pass.
    bool inside = !spans.empty();
    bool touchesLeft = false;
    bool touchesRight = false;
    bool symmetric = true;
    for (const auto& s : spans) {
        // Right and bottom are exclusive, so s.right may equal b.right while s.y must stay below
        // b.bottom. A span without pixels also fails.
        inside = inside && s.left >= b.left && s.right <= b.right && s.left < s.right &&
                 s.y >= b.top && s.y < b.bottom;
        touchesLeft = touchesLeft || s.left == b.left;
        touchesRight = touchesRight || s.right == b.right;
        symmetric = symmetric && (s.left - b.left == b.right - s.right);
    }
    // Pairs each row with its mirror from the other end. With top 7 and bottom 11, row 7 must
    // match row 10: 7 - 7 == 11 - 1 - 10. A middle row pairs with itself.
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const auto& a = spans[i];
        const auto& z = spans[spans.size() - 1 - i];
        symmetric = symmetric && a.left == z.left && a.right == z.right &&
                    a.y - b.top == b.bottom - 1 - z.y;
    }
    const bool touchesTop = !spans.empty() && spans.front().y == b.top;
    const bool touchesBottom = !spans.empty() && spans.back().y == b.bottom - 1;
    check(inside, name(b) + " stays inside its bounds");
    check(touchesLeft && touchesRight && touchesTop && touchesBottom,
          name(b) + " touches all four sides");
    check(symmetric, name(b) + " is symmetric");
}

void checkKey(int flKey, int state, const char* text, Key key, char32_t character, bool shift,
              const char* what) {
    const auto e = mapKey(flKey, state, text);
    // Control and Alt are not compared here; a case that depends on them must call mapKey itself,
    // as Ctrl+C does below.
    check(e.key == key && e.character == character && e.modifiers.shift == shift, what);
}

}  // namespace

int main() {
    // The traffic light's lamp: a 113 px circle with its outline at x = 24
    // and 136, y = 16 and 128.
    const Rect lamp{24, 16, 137, 129};
    const auto spans = ellipseSpans(lamp);
    // 129 - 16 gives 113 rows, one span per row, the last at 128 because bottom is exclusive.
    check(spans.size() == 113 && spans.front().y == 16 && spans.back().y == 128,
          "lamp rows 16..128");
    int minLeft = 1 << 30;
    int maxRight = 0;
    for (const auto& s : spans) {
        minLeft = std::min(minLeft, s.left);
        maxRight = std::max(maxRight, s.right);
    }
    check(minLeft == 24 && maxRight == 137, "lamp columns 24..136");
    // Covers 4096 small sizes, odd and even, including single-pixel widths and heights. The left
    // edge of -3 puts spans at negative coordinates too.
    for (int w = 1; w <= 64; ++w)
        for (int h = 1; h <= 64; ++h) checkEllipse(Rect::fromBounds(-3, 7, w, h));
    checkEllipse(Rect::fromBounds(0, 0, 1000, 700));
    check(ellipseSpans(Rect{5, 5, 5, 9}).empty(), "an empty rectangle has no pixels");

    checkKey(FL_Tab, 0, "\t", Key::Tab, 0, false, "Tab");
    // State is 0, so the shift flag has to come from the key code itself; the next case gets it
    // from FL_SHIFT.
    checkKey(0xfe20, 0, "", Key::Tab, 0, true, "ISO_Left_Tab is Shift+Tab");
    checkKey(FL_Tab, FL_SHIFT, "", Key::Tab, 0, true, "Shift+Tab");
    checkKey(FL_Enter, 0, "\r", Key::Enter, 0, false, "Return");
    checkKey(FL_KP_Enter, 0, "\r", Key::Enter, 0, false, "keypad Enter");
    checkKey(' ', 0, " ", Key::Space, 0, false, "space");
    checkKey(FL_Escape, 0, "\x1b", Key::Escape, 0, false, "Escape");
    checkKey(FL_Page_Up, 0, "", Key::PageUp, 0, false, "Page Up");
    checkKey(FL_F + 4, FL_ALT, "", Key::F4, 0, false, "Alt+F4");
    // The character stays lower-case although the text is "A"; Shift is reported only through the
    // modifier.
    checkKey('a', FL_SHIFT, "A", Key::Character, U'a', true, "Shift+A is a lower-case a");
    checkKey('A', 0, "A", Key::Character, U'a', false, "an upper-case key symbol is lowered");
    checkKey('7', 0, "7", Key::Character, U'7', false, "digit");
    checkKey(FL_KP + '4', 0, "4", Key::Character, U'4', false, "keypad 4 with NumLock");
    // Same key code and state as the line above: only the empty text makes this Left instead of
    // the digit 4.
    checkKey(FL_KP + '4', 0, "", Key::Left, 0, false, "keypad 4 without NumLock");
    checkKey(FL_Shift_L, 0, "", Key::Other, 0, false, "Shift alone");
    // The text is a control code, yet the character must still be the letter c.
    const auto ctrl = mapKey('c', FL_CTRL, "\x03");
    check(ctrl.modifiers.control && !ctrl.modifiers.alt && ctrl.character == U'c', "Ctrl+C");

    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
