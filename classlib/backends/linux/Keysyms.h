#pragma once
// From an X keysym (what the X server and xkbcommon alike report for a key)
// to the library's KeyEvent. Pure, so it is checked as a table without a
// display; the X11 window and, later, the Wayland one both use it.

#include <cstdint>

#include "classlib/platform/Backend.h"

namespace classlib::linuxdesktop {

// `unshifted` is the key's keysym at the first shift level (a letter key
// gives its small letter, whatever Shift or Caps Lock say); `typed` is the
// keysym the modifiers select (on the keypad it tells the digits, NumLock
// on, from the cursor keys, NumLock off).
[[nodiscard]] platform::KeyEvent mapKeysym(std::uint32_t unshifted, std::uint32_t typed,
                                           platform::Modifiers modifiers);

}  // namespace classlib::linuxdesktop
