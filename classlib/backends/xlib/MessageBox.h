#pragma once
// The program's modal message box: an icon, the text and one OK button, in
// a window of its own drawn with the same canvas as every other, with a
// nested loop of its own. Timers and paints of the other windows go on
// behind it; their input waits until it is closed.

#include <string_view>

#include "classlib/backends/xlib/XlibWindow.h"
#include "classlib/platform/Backend.h"

namespace classlib::xlib {

// Returns when the user dismisses the box (Enter, Space, Escape, OK, the
// close box) or the program is asked to quit.
void runMessageBox(WindowRegistry& windows, int dpi, std::string_view caption, std::string_view text,
                   platform::MessageIcon icon);

}  // namespace classlib::xlib
