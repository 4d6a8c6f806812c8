#pragma once
// Windows virtual keys to the library's KeyEvent.

#include <windows.h>

#include "classlib/platform/Backend.h"

namespace classlib::win32 {

// The key of a WM_KEYDOWN/WM_SYSKEYDOWN (or its release) with the modifier
// keys held at the time of the message. Letters and other printable keys
// come as Key::Character with their lower-case character, whatever Shift
// or Caps Lock say, as the library's accelerators expect.
[[nodiscard]] platform::KeyEvent mapKey(WPARAM virtualKey, LPARAM keyData);

// What mapKey reads from the system besides the message: the modifier keys
// held, and the character the keyboard layout puts on the key without
// Shift (MapVirtualKeyW's MAPVK_VK_TO_CHAR, the high bit marking a dead key).
struct KeyboardAtTheTime {
    platform::Modifiers held;
    UINT layoutCharacter = 0;
};

// The rule itself, with the system's part given.
[[nodiscard]] platform::KeyEvent mapKey(WPARAM virtualKey, LPARAM keyData, const KeyboardAtTheTime& keyboard);

}  // namespace classlib::win32
