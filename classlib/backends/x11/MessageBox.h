#pragma once
// The program's modal message box: an icon, the text and one OK button.

#include <string_view>

#include "classlib/backends/x11/FontResolver.h"
#include "classlib/backends/x11/LoopState.h"
#include "classlib/platform/Backend.h"

namespace classlib::x11 {

// Shows the box and runs a nested event loop until the user dismisses it or
// the program is asked to quit. Timers and repaints of the other windows go
// on meanwhile; their input is blocked. `dpi` scales the layout.
void runMessageBox(LoopState& loop, FontResolver& fonts, int dpi, std::string_view caption,
                   std::string_view text, platform::MessageIcon icon);

}  // namespace classlib::x11
