#pragma once
// The modal message box: MessageBoxW, owned by the program's active window,
// so that the program's windows take no input while it is open. Its own
// message loop goes on dispatching paint messages and timer ticks. When it
// closes, the window that was active and the keyboard focus come back.

#include <windows.h>

#include <string_view>

#include "classlib/platform/Backend.h"

namespace classlib::win32 {

// `fallbackOwner` owns the box when none of the program's windows is
// active (the application minimised, or another program in front).
void runMessageBox(HWND fallbackOwner, std::string_view caption, std::string_view text,
                   platform::MessageIcon icon);

}  // namespace classlib::win32
