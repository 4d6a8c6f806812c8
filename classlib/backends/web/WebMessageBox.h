#pragma once
// The message box in the page: a modal <dialog> with the caption, the text
// and one OK button. The loop runs on while it is open (ticks and painting,
// no input to the program's windows) and the call returns when it closes.

#include <string_view>

#include "classlib/backends/web/WebLoop.h"
#include "classlib/platform/Backend.h"

namespace classlib::web {

void runMessageBox(WebLoop& loop, std::string_view caption, std::string_view text, platform::MessageIcon icon);

}  // namespace classlib::web
