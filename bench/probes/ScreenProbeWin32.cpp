#include "bench/probes/ScreenProbe.h"

#include <windows.h>

#include <chrono>
#include <cwchar>

namespace bench {
namespace {

BOOL CALLBACK findShownForm(HWND window, LPARAM found) {
    wchar_t title[16] = {};
    GetWindowTextW(window, title, 16);
    if (IsWindowVisible(window) && !IsIconic(window) && std::wcscmp(title, L"Form1") == 0) {
        *reinterpret_cast<bool*>(found) = true;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

// The performance counter, as bench/windows/TimerFloors reads it.
std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// This thread's window "Form1", shown and not minimised.
bool windowOnScreen() {
    bool found = false;
    EnumThreadWindows(GetCurrentThreadId(), findShownForm, reinterpret_cast<LPARAM>(&found));
    return found;
}

}  // namespace bench
