/*
 * Maps the key a browser reports to the library's KeyEvent and sorts the mapped keys by who
 * handles them. mapDomKey goes from the surest source to the weakest: the key's name, its place on
 * the keyboard if the browser has no name for it or Alt is held, then the character it types; what
 * is left becomes Key::Other. The two predicates at the end expect an event mapped this way.
 */
#include "classlib/backends/web/KeyMapping.h"

#include <array>
#include <utility>

namespace classlib::web {
namespace {

using platform::Key;

// Space has to be found here, because the character test in mapDomKey accepts only code points
// above 0x20.
constexpr std::array<std::pair<std::string_view, Key>, 15> namedKeys{{
    {"Tab", Key::Tab},
    {"Enter", Key::Enter},
    {" ", Key::Space},
    {"Spacebar", Key::Space},
    {"Escape", Key::Escape},
    {"ArrowLeft", Key::Left},
    {"ArrowRight", Key::Right},
    {"ArrowUp", Key::Up},
    {"ArrowDown", Key::Down},
    {"PageUp", Key::PageUp},
    {"PageDown", Key::PageDown},
    {"Home", Key::Home},
    {"End", Key::End},
    {"F4", Key::F4},
    {"Esc", Key::Escape},
}};

// The one code point of `utf8`, or 0 if it holds more or fewer.
char32_t singleCodePoint(std::string_view utf8) {
    if (utf8.empty()) return 0;
    const auto lead = static_cast<unsigned char>(utf8[0]);
    std::size_t length = 0;
    char32_t value = 0;
    // The lead byte gives the length and the top bits. "ç" is C3 A7: C3 means two bytes and leaves
    // 3, then A7 adds its low six bits, (3 << 6) | 0x27 = 0xE7.
    if (lead < 0x80) {
        length = 1;
        value = lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07u;
    } else {
        return 0;
    }
    // Turns away names such as "Shift", whose first byte promises a single one, and keeps the loop
    // below inside the string.
    if (utf8.size() != length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(utf8[i]);
        if ((next & 0xC0) != 0x80) return 0;
        value = (value << 6) | (next & 0x3Fu);
    }
    return value;
}

char32_t toLower(char32_t c) {
    if (c >= U'A' && c <= U'Z') return c - U'A' + U'a';
    // Latin-1 capitals lie 0x20 below their small letters: Ç (0xC7) becomes ç (0xE7). 0xD7 is the
    // multiplication sign, which has no small form. Letters beyond Latin-1 stay as they are.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
    return c;
}

// Where an engine cannot name the key ("Unidentified": WebKitGTK sends
// Shift+Tab so, as the ISO_Left_Tab it gets from GTK), its place on the
// keyboard says which key it is.
constexpr std::array<std::pair<std::string_view, Key>, 14> namedCodes{{
    {"Tab", Key::Tab},
    {"Enter", Key::Enter},
    {"NumpadEnter", Key::Enter},
    {"Space", Key::Space},
    {"Escape", Key::Escape},
    {"ArrowLeft", Key::Left},
    {"ArrowRight", Key::Right},
    {"ArrowUp", Key::Up},
    {"ArrowDown", Key::Down},
    {"PageUp", Key::PageUp},
    {"PageDown", Key::PageDown},
    {"Home", Key::Home},
    {"End", Key::End},
    {"F4", Key::F4},
}};

// A letter or digit key by its place ("KeyC", "Digit5"), or 0.
char32_t characterOfCode(std::string_view code) {
    // The length is tested first, so code[3] exists when it is read.
    if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
        return static_cast<char32_t>(code[3] - 'A' + 'a');
    if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9')
        return static_cast<char32_t>(code[5]);
    return 0;
}

}  // namespace

platform::KeyEvent mapDomKey(const DomKey& dom) {
    platform::KeyEvent event;
    // Set before the first return, so that every result carries the modifiers.
    event.modifiers = {dom.shift, dom.control, dom.alt};
    for (const auto& [name, key] : namedKeys) {
        if (dom.key == name) {
            event.key = key;
            return event;
        }
    }
    if (dom.key == "Unidentified") {
        for (const auto& [name, key] : namedCodes) {
            if (dom.code == name) {
                event.key = key;
                return event;
            }
        }
        if (const char32_t c = characterOfCode(dom.code); c != 0) {
            event.key = Key::Character;
            event.character = c;
            return event;
        }
        // Neither name nor place is known. Returning here keeps the word "Unidentified" itself
        // from being read as a key.
        event.key = Key::Other;
        return event;
    }
    // With Alt held some layouts type another character (Option+C is "ç"
    // on a Mac); the key's place on the keyboard says which letter it is.
    if (const char32_t c = characterOfCode(dom.code); dom.alt && c >= U'a' && c <= U'z') {
        event.key = Key::Character;
        event.character = c;
        return event;
    }
    // Digits with Alt held come here too, as only letters are taken by place above. Longer names
    // such as "F5" give 0 and end as Key::Other.
    if (const char32_t c = singleCodePoint(dom.key); c > 0x20 && c != 0x7F) {
        event.key = Key::Character;
        // Shift+C and C give the same character; the difference is left to modifiers.shift.
        event.character = toLower(c);
        return event;
    }
    event.key = Key::Other;
    return event;
}

bool programTakesKey(const platform::KeyEvent& key) {
    // Tested before the key, so Ctrl+Tab is refused although Tab is taken; Shift plays no part.
    if (key.modifiers.control) return false;
    switch (key.key) {
        case Key::Tab:
        case Key::Enter:
        case Key::Space:
        case Key::Left:
        case Key::Right:
        case Key::Up:
        case Key::Down:
        case Key::PageUp:
        case Key::PageDown:
        case Key::Home:
        case Key::End:
            return true;
        // Alt+C is taken, a plain C is not.
        case Key::Character: return key.modifiers.alt;
        default: return false;
    }
}

bool leavesTheWindow(const platform::KeyEvent& key) {
    // Escape with no modifier at all. programTakesKey returns false for it, so a caller has to ask
    // here separately.
    return key.key == Key::Escape && !key.modifiers.shift && !key.modifiers.control && !key.modifiers.alt;
}

}  // namespace classlib::web
