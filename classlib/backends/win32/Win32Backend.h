#pragma once
// The Windows implementation of the backend interface, on the Win32 API
// alone: the W (UTF-16) functions, GDI for text, and pixels written into a
// back buffer by the library's own rules. Nothing of <windows.h> shows
// through this header.

#include <memory>
#include <string_view>

#include "classlib/platform/Backend.h"

namespace classlib::win32 {

// Registers the window classes and creates the hidden windows the backend
// needs. Throws std::runtime_error when the system refuses them. One
// backend per thread: its windows belong to the thread that opened it, and
// every call must come from that thread.
std::unique_ptr<platform::Backend> openBackend(std::string_view programName);

}  // namespace classlib::win32
