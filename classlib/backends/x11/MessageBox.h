#pragma once
// The program's modal message box: an icon, the text and one OK button.

#include <string_view>

#include "classlib/backends/x11/FontResolver.h"
#include "classlib/backends/x11/LoopState.h"
#include "classlib/platform/Backend.h"

namespace classlib::x11 {

// Opens, while the process still can, everything the box will draw with.
// The box is how the program reports a refused resource, and by then it may
// have no file descriptor left to load a font file with (FLTK ends the
// process when a font cannot be opened).
void prepareMessageBox(FontResolver& fonts, int dpi);

// Shows the box and runs a nested event loop until the user dismisses it or
// the program is asked to quit. Timers and repaints of the other windows go
// on meanwhile; their input is blocked. `dpi` scales the layout.
void runMessageBox(LoopState& loop, FontResolver& fonts, int dpi, std::string_view caption,
                   std::string_view text, platform::MessageIcon icon);

}  // namespace classlib::x11
