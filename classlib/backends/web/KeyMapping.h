#pragma once
// A browser's key event (its `key` and `code` names and modifier flags) as
// the library's key. Pure, so it is tested without a browser.

#include <string_view>

#include "classlib/platform/Backend.h"

namespace classlib::web {

struct DomKey {
    std::string_view key;   // KeyboardEvent.key: "Tab", "ArrowLeft", "c", " "
    std::string_view code;  // KeyboardEvent.code: "KeyC", "Space"
    bool shift = false;
    bool control = false;
    bool alt = false;
};

[[nodiscard]] platform::KeyEvent mapDomKey(const DomKey& dom);

// Whether the page keeps the browser from acting on the key as well: keys
// the program acts on, but none of the browser's own shortcuts (Ctrl+R,
// F5, Ctrl+Tab...).
[[nodiscard]] bool programTakesKey(const platform::KeyEvent& key);

// Whether the key takes the page's focus out of the program's window: Esc
// alone, which the program's window does nothing with (no button cancels),
// and which browsers hand to the page. With a modifier it is left alone
// (Shift+Esc, Ctrl+Esc and Alt+Esc belong to browsers and desktops).
[[nodiscard]] bool leavesTheWindow(const platform::KeyEvent& key);

}  // namespace classlib::web
