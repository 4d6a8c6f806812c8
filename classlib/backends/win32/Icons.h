#pragma once
// The program's icon as the system wants it: the "MAINICON" resource of
// the program file where there is one (the .exe carries the 32 x 32
// 16-colour picture), otherwise built from the library's picture.

#include <windows.h>

#include "classlib/platform/Backend.h"

namespace classlib::win32 {

class Icons {
public:
    Icons() = default;
    ~Icons();
    Icons(const Icons&) = delete;
    Icons& operator=(const Icons&) = delete;

    // Sets the big (taskbar, Alt+Tab) and small (caption) icons of `window`.
    void apply(HWND window, const platform::Image& picture);

private:
    // `built` says whether the icon was made here (and must be destroyed)
    // rather than loaded from the program's resources (and shared).
    static HICON load(int size, const platform::Image& picture, bool& built);

    HICON big_ = nullptr;
    HICON small_ = nullptr;
    bool bigBuilt_ = false;
    bool smallBuilt_ = false;
};

}  // namespace classlib::win32
