#include "classlib/backends/win32/KeyMapping.h"

namespace classlib::win32 {
namespace {

using platform::Key;

bool held(int virtualKey) { return (GetKeyState(virtualKey) & 0x8000) != 0; }

Key namedKey(WPARAM virtualKey) {
    switch (virtualKey) {
        case VK_TAB: return Key::Tab;
        case VK_RETURN: return Key::Enter;
        case VK_SPACE: return Key::Space;
        case VK_ESCAPE: return Key::Escape;
        case VK_LEFT: return Key::Left;
        case VK_RIGHT: return Key::Right;
        case VK_UP: return Key::Up;
        case VK_DOWN: return Key::Down;
        case VK_PRIOR: return Key::PageUp;
        case VK_NEXT: return Key::PageDown;
        case VK_HOME: return Key::Home;
        case VK_END: return Key::End;
        case VK_F4: return Key::F4;
        default: return Key::Other;
    }
}

}  // namespace

platform::KeyEvent mapKey(WPARAM virtualKey, LPARAM keyData) {
    KeyboardAtTheTime keyboard;
    keyboard.held.shift = held(VK_SHIFT);
    keyboard.held.control = held(VK_CONTROL);
    keyboard.held.alt = held(VK_MENU);
    keyboard.layoutCharacter = MapVirtualKeyW(static_cast<UINT>(virtualKey), MAPVK_VK_TO_CHAR);
    return mapKey(virtualKey, keyData, keyboard);
}

platform::KeyEvent mapKey(WPARAM virtualKey, LPARAM keyData, const KeyboardAtTheTime& keyboard) {
    platform::KeyEvent event;
    event.modifiers = keyboard.held;
    // Alt is in the message itself (bit 29, the context code) for the
    // system keys; the keyboard's state agrees for the others.
    event.modifiers.alt = (keyData & (1L << 29)) != 0 || keyboard.held.alt;
    event.key = namedKey(virtualKey);
    if (event.key != Key::Other) return event;
    if (virtualKey >= 'A' && virtualKey <= 'Z') {
        event.key = Key::Character;
        event.character = static_cast<char32_t>(virtualKey - 'A' + 'a');
        return event;
    }
    // Digits and punctuation: the character the keyboard layout puts on the
    // key without Shift (the high bit marks a dead key).
    const UINT character = keyboard.layoutCharacter & 0x7FFFFFFFu;
    if (character > 0x20 && character != 0x7F) {
        event.key = Key::Character;
        event.character = character >= 'A' && character <= 'Z' ? static_cast<char32_t>(character - 'A' + 'a')
                                                               : static_cast<char32_t>(character);
    }
    return event;
}

}  // namespace classlib::win32
