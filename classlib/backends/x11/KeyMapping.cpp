#include "classlib/backends/x11/KeyMapping.h"

#include <FL/Enumerations.H>

namespace classlib::x11 {
namespace {

using platform::Key;

// X's ISO_Left_Tab: what many keyboard layouts report for Shift+Tab.
constexpr int isoLeftTab = 0xfe20;

// FLTK reports every keypad key as FL_KP + the character printed on it,
// whatever NumLock says; with NumLock off the same keys are cursor keys.
Key keypadNavigation(char digit) {
    switch (digit) {
        case '1': return Key::End;
        case '2': return Key::Down;
        case '3': return Key::PageDown;
        case '4': return Key::Left;
        case '6': return Key::Right;
        case '7': return Key::Home;
        case '8': return Key::Up;
        case '9': return Key::PageUp;
        default: return Key::Other;
    }
}

// Latin-1 capitals (keysyms equal their code points) to small letters; the
// library compares characters in lower case. U+00D7 is the multiplication
// sign, not a letter.
char32_t toLower(char32_t c) {
    if (c >= U'A' && c <= U'Z') return c - U'A' + U'a';
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
    return c;
}

}  // namespace

platform::KeyEvent mapKey(int flKey, int flState, std::string_view text) {
    platform::KeyEvent event;
    event.modifiers.shift = (flState & FL_SHIFT) != 0;
    event.modifiers.control = (flState & FL_CTRL) != 0;
    event.modifiers.alt = (flState & FL_ALT) != 0;

    switch (flKey) {
        case FL_Tab: event.key = Key::Tab; return event;
        case isoLeftTab:
            event.key = Key::Tab;
            event.modifiers.shift = true;
            return event;
        case FL_Enter:
        case FL_KP_Enter: event.key = Key::Enter; return event;
        case ' ': event.key = Key::Space; return event;
        case FL_Escape: event.key = Key::Escape; return event;
        case FL_Left: event.key = Key::Left; return event;
        case FL_Right: event.key = Key::Right; return event;
        case FL_Up: event.key = Key::Up; return event;
        case FL_Down: event.key = Key::Down; return event;
        case FL_Page_Up: event.key = Key::PageUp; return event;
        case FL_Page_Down: event.key = Key::PageDown; return event;
        case FL_Home: event.key = Key::Home; return event;
        case FL_End: event.key = Key::End; return event;
        case FL_F + 4: event.key = Key::F4; return event;
        default: break;
    }

    if (flKey >= FL_KP + '0' && flKey <= FL_KP + '9') {
        const char digit = static_cast<char>(flKey - FL_KP);
        // NumLock on: the key types its digit, and that is what it means.
        if (text.size() == 1 && text[0] == digit) {
            event.key = Key::Character;
            event.character = static_cast<char32_t>(digit);
        } else {
            event.key = keypadNavigation(digit);
        }
        return event;
    }

    // Printable ASCII and Latin-1 key symbols are their own code points.
    if ((flKey > 0x20 && flKey < 0x7f) || (flKey >= 0xa0 && flKey <= 0xff)) {
        event.key = Key::Character;
        event.character = toLower(static_cast<char32_t>(flKey));
        return event;
    }
    event.key = Key::Other;
    return event;
}

}  // namespace classlib::x11
