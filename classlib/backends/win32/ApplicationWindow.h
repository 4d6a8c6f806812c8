#pragma once
// The application's own top-level window: never seen itself (it has no
// size), it carries the application title and icon and so owns the
// program's taskbar button, while the main window, which it owns, shows
// its own caption ("Form1"). Minimising the main window minimises this
// one: the whole application goes to its taskbar button, and restoring
// the button brings the main window back with the focus. The Close item of
// the button's menu reaches the main window's close request. At log-off or
// shut-down it agrees, and the process ends at once with status 0.

#include <windows.h>

#include <string>

#include "classlib/backends/win32/Icons.h"

namespace classlib::win32 {

class FormWindow;

class ApplicationWindow {
public:
    explicit ApplicationWindow(const std::wstring& title);
    ~ApplicationWindow();
    ApplicationWindow(const ApplicationWindow&) = delete;
    ApplicationWindow& operator=(const ApplicationWindow&) = delete;

    [[nodiscard]] HWND handle() const { return window_; }
    Icons& icons() { return icons_; }

    // The first form window attached is the main window; it detaches as it
    // is destroyed.
    void attach(FormWindow& form);
    void detach(FormWindow& form);
    [[nodiscard]] bool isMain(const FormWindow& form) const { return main_ == &form; }

    // Puts the taskbar button up, without taking the focus; minimised, the
    // application starts as its button alone.
    void showButton(bool minimized);
    // Hides the main window and minimises the application to its button.
    void minimize();

    static void registerClass();

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void restore();
    [[noreturn]] void endSession();

    HWND window_ = nullptr;
    Icons icons_;
    FormWindow* main_ = nullptr;
    bool mainHiddenByMinimize_ = false;
};

}  // namespace classlib::win32
