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

}  // namespace classlib::win32
