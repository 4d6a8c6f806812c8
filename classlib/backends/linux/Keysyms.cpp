#include "classlib/backends/linux/Keysyms.h"

namespace classlib::linuxdesktop {
namespace {

using platform::Key;

// The keysyms we tell apart (X11/keysymdef.h; xkbcommon uses the same
// values), named here so that this file needs neither library's headers.
enum : std::uint32_t {
    XK_Tab = 0xff09,
    XK_ISO_Left_Tab = 0xfe20,  // what many layouts report for Shift+Tab
    XK_Return = 0xff0d,
    XK_Escape = 0xff1b,
    XK_Home = 0xff50,
    XK_Left = 0xff51,
    XK_Up = 0xff52,
    XK_Right = 0xff53,
    XK_Down = 0xff54,
    XK_Page_Up = 0xff55,
    XK_Page_Down = 0xff56,
    XK_End = 0xff57,
    XK_KP_Enter = 0xff8d,
    XK_KP_Home = 0xff95,
    XK_KP_Left = 0xff96,
    XK_KP_Up = 0xff97,
    XK_KP_Right = 0xff98,
    XK_KP_Down = 0xff99,
    XK_KP_Page_Up = 0xff9a,
    XK_KP_Page_Down = 0xff9b,
    XK_KP_End = 0xff9c,
    XK_KP_0 = 0xffb0,
    XK_KP_9 = 0xffb9,
    XK_F4 = 0xffc1,
};

// Latin-1 capitals (keysyms equal their code points) to small letters; the
// library compares characters in lower case. U+00D7 is the multiplication
// sign, not a letter.
char32_t toLower(char32_t c) {
    if (c >= U'A' && c <= U'Z') return c - U'A' + U'a';
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
    return c;
}

bool navigation(std::uint32_t keysym, Key& key) {
    switch (keysym) {
        case XK_Home:
        case XK_KP_Home: key = Key::Home; return true;
        case XK_Left:
        case XK_KP_Left: key = Key::Left; return true;
        case XK_Up:
        case XK_KP_Up: key = Key::Up; return true;
        case XK_Right:
        case XK_KP_Right: key = Key::Right; return true;
        case XK_Down:
        case XK_KP_Down: key = Key::Down; return true;
        case XK_Page_Up:
        case XK_KP_Page_Up: key = Key::PageUp; return true;
        case XK_Page_Down:
        case XK_KP_Page_Down: key = Key::PageDown; return true;
        case XK_End:
        case XK_KP_End: key = Key::End; return true;
        default: return false;
    }
}

}  // namespace

platform::KeyEvent mapKeysym(std::uint32_t unshifted, std::uint32_t typed, platform::Modifiers modifiers) {
    platform::KeyEvent event;
    event.modifiers = modifiers;
    // The keypad's digits with NumLock on type their digit, and that is
    // what they mean; with NumLock off the same keys move.
    if (typed >= XK_KP_0 && typed <= XK_KP_9) {
        event.key = Key::Character;
        event.character = U'0' + (typed - XK_KP_0);
        return event;
    }
    if (navigation(typed, event.key) || navigation(unshifted, event.key)) return event;
    switch (unshifted) {
        case XK_Tab: event.key = Key::Tab; return event;
        case XK_ISO_Left_Tab:
            event.key = Key::Tab;
            event.modifiers.shift = true;
            return event;
        case XK_Return:
        case XK_KP_Enter: event.key = Key::Enter; return event;
        case ' ': event.key = Key::Space; return event;
        case XK_Escape: event.key = Key::Escape; return event;
        case XK_F4: event.key = Key::F4; return event;
        default: break;
    }
    if (typed == XK_ISO_Left_Tab) {
        event.key = Key::Tab;
        event.modifiers.shift = true;
        return event;
    }
    // Printable ASCII and Latin-1 keysyms are their own code points.
    if ((unshifted > 0x20 && unshifted < 0x7f) || (unshifted >= 0xa0 && unshifted <= 0xff)) {
        event.key = Key::Character;
        event.character = toLower(static_cast<char32_t>(unshifted));
        return event;
    }
    event.key = Key::Other;
    return event;
}

}  // namespace classlib::linuxdesktop
