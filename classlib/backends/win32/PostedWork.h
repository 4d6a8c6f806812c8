#pragma once
// Work posted to the GUI thread's message loop (Backend::post). One
// message to a message-only window of its own stands for everything that
// waits, so every loop of the thread runs it as it runs input: the
// backend's, a modal form's, the one inside MessageBoxW.

#include <windows.h>

#include <deque>
#include <functional>

#include "classlib/backends/win32/LoopState.h"

namespace classlib::win32 {

class PostedWork {
public:
    // Throws std::runtime_error when the system refuses the window.
    explicit PostedWork(LoopState& loop);
    // Work still waiting is dropped: its message finds no window.
    ~PostedWork();
    PostedWork(const PostedWork&) = delete;
    PostedWork& operator=(const PostedWork&) = delete;

    // `task` runs inside the loop's guard when a loop next takes the
    // message, after every task posted before it; never from inside this
    // call.
    void post(std::function<void()> task);

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void runDue();

    LoopState& loop_;
    HWND window_ = nullptr;
    // Whether the message that runs the waiting work is in the queue.
    bool messageQueued_ = false;
    std::deque<std::function<void()>> waiting_;
};

}  // namespace classlib::win32
