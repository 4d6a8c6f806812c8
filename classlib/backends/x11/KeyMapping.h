#pragma once
// From FLTK's description of a key (key symbol, shift state, typed text) to
// the library's KeyEvent. Pure, so it can be checked without a display.

#include <string_view>

#include "classlib/platform/Backend.h"

namespace classlib::x11 {

// `flKey` is Fl::event_key(), `flState` Fl::event_state(), `text` the
// UTF-8 of Fl::event_text() (used only to tell the keypad's digits from its
// cursor keys, which FLTK reports with the same key symbols).
[[nodiscard]] platform::KeyEvent mapKey(int flKey, int flState, std::string_view text);

}  // namespace classlib::x11
