#pragma once
// What the message loop and every callback into the library share: an
// exception that escaped from a window procedure or a timer message
// (GuardedLoop). The library's TApplication reports its own Exception family
// itself; anything else ends the loop, with a quit message.

#include <windows.h>

#include "classlib/backends/common/GuardedLoop.h"

namespace classlib::win32 {

struct LoopState final : backends::GuardedLoop {
private:
    void stopLoop() noexcept override { PostQuitMessage(0); }
};

}  // namespace classlib::win32
