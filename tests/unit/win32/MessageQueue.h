#pragma once
// The test thread's own message queue, run as the program's loop runs it:
// what it dispatched and whether the quit message came.

#include <windows.h>

namespace shingo::test {

struct MessageQueue {
    bool quitSeen = false;

    // Dispatches every message waiting now (and any that those post), then
    // returns without waiting.
    void drain() {
        MSG message{};
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                quitSeen = true;
                continue;
            }
            DispatchMessageW(&message);
        }
    }

    // Waits until `done` holds, dispatching messages as they come; false
    // when five seconds pass first (a timer that never ticks).
    template <typename Done>
    bool runUntil(Done&& done) {
        const ULONGLONG limit = GetTickCount64() + 5000;
        drain();
        while (!done()) {
            const ULONGLONG now = GetTickCount64();
            if (now >= limit) return false;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(limit - now), QS_ALLINPUT);
            drain();
        }
        return true;
    }

    // Waits until a message has been posted to the queue, without taking
    // it; false when five seconds pass first.
    static bool waitForPosted() {
        const ULONGLONG limit = GetTickCount64() + 5000;
        MSG message{};
        while (!PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) {
            const ULONGLONG now = GetTickCount64();
            if (now >= limit) return false;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(limit - now), QS_POSTMESSAGE);
        }
        return true;
    }
};

}  // namespace shingo::test
