#pragma once
// The rules by which a form window holds the mouse and hears keys, kept
// apart from the window procedure so that they can be tested without one.
//
// The mouse: the window takes the mouse with the first button pressed in
// it and keeps it until the last of them is released, so that the control
// under the press sees the release. A release whose press the window did
// not see (the click that dismissed a box, say) means nothing to the
// library. When the mouse is taken away while buttons are down (another
// window captured it, or the window lost its activation), the press ends
// and the library hears that it lost the mouse.
//
// The keys: the library hears a key's release only after it heard its
// press. The Enter that closed an error box is released after the box is
// gone, and the library must not hear half a key stroke.

#include <cstdint>
#include <vector>

#include "classlib/platform/Backend.h"

namespace classlib::win32 {

class HeldButtons {
public:
    // A press in the window. True when it is the first button down, so
    // the window takes the mouse now.
    bool press(platform::MouseButton button);

    enum class Release {
        Ignore,           // its press was not seen here: the library hears nothing
        Deliver,          // other buttons are still down: the window keeps the mouse
        DeliverAndLetGo,  // the last button: the window releases the mouse
    };
    Release release(platform::MouseButton button);

    // The window lost its activation. True when a press was going on: it
    // ends, and the window releases the mouse.
    bool deactivated();

    // The mouse went elsewhere, to this window (`toThisWindow`) or another.
    // True when that ends a press the library must hear about
    // (captureLost). The window's own letting go, which the rules above
    // ask for only once no button is down, never counts.
    bool captureChanged(bool toThisWindow);

private:
    unsigned held_ = 0;
};

class HeldKeys {
public:
    void press(std::uintptr_t virtualKey);
    // True when the library heard the key's press; the key is up from now.
    bool release(std::uintptr_t virtualKey);

private:
    std::vector<std::uintptr_t> down_;
};

}  // namespace classlib::win32
