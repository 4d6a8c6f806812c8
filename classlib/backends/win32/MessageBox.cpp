#include "classlib/backends/win32/MessageBox.h"

#include <vector>

#include "classlib/backends/win32/WideText.h"

namespace classlib::win32 {
namespace {

// The program's other top-level windows that take input now; the box
// disables its owner itself, these it would leave open to clicks.
BOOL CALLBACK collectEnabled(HWND window, LPARAM list) {
    if (IsWindowVisible(window) && IsWindowEnabled(window))
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

}  // namespace

void runMessageBox(HWND fallbackOwner, std::string_view caption, std::string_view text,
                   platform::MessageIcon icon) {
    const HWND active = GetActiveWindow();  // ours, or null: it is per thread
    const HWND focus = GetFocus();
    const HWND owner = active != nullptr ? active : fallbackOwner;

    std::vector<HWND> others;
    EnumThreadWindows(GetCurrentThreadId(), collectEnabled, reinterpret_cast<LPARAM>(&others));
    std::vector<HWND> disabled;
    for (HWND window : others) {
        if (window == owner) continue;
        EnableWindow(window, FALSE);
        disabled.push_back(window);
    }

    const UINT style = MB_OK | (icon == platform::MessageIcon::Error ? MB_ICONERROR : MB_ICONINFORMATION);
    MessageBoxW(owner, toWide(text).c_str(), toWide(caption).c_str(), style);

    for (HWND window : disabled) {
        if (IsWindow(window)) EnableWindow(window, TRUE);
    }
    // The box gave the activation back to its owner; the window that was
    // active before, and the focus within it, are restored as they were.
    if (active != nullptr && IsWindow(active)) SetActiveWindow(active);
    if (focus != nullptr && IsWindow(focus)) SetFocus(focus);
}

}  // namespace classlib::win32
