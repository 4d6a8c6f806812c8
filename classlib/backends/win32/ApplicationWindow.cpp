#include "classlib/backends/win32/ApplicationWindow.h"

#include <cstdlib>
#include <stdexcept>

#include "classlib/backends/win32/FormWindow.h"

namespace classlib::win32 {
namespace {

constexpr wchar_t kClassName[] = L"ShingoApplication";
// Sent to itself to move the activation on to the main window once the
// activation it received has settled.
constexpr UINT kActivateMain = WM_APP + 2;

}  // namespace

void ApplicationWindow::registerClass() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &ApplicationWindow::windowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kClassName;
    if (RegisterClassExW(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw std::runtime_error("cannot register the application window class");
}

ApplicationWindow::ApplicationWindow(const std::wstring& title) {
    // A caption and a system menu with Minimise give the taskbar button its
    // title and its menu; the size of nothing keeps the window itself out
    // of sight.
    const int x = GetSystemMetrics(SM_CXSCREEN) / 2;
    const int y = GetSystemMetrics(SM_CYSCREEN) / 2;
    window_ = CreateWindowExW(0, kClassName, title.c_str(),
                              WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX, x, y, 0,
                              0, nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (window_ == nullptr) throw std::runtime_error("cannot create the application window");
    // Its menu offers what makes sense for a taskbar button.
    if (HMENU menu = GetSystemMenu(window_, FALSE)) {
        DeleteMenu(menu, SC_MAXIMIZE, MF_BYCOMMAND);
        DeleteMenu(menu, SC_SIZE, MF_BYCOMMAND);
        DeleteMenu(menu, SC_MOVE, MF_BYCOMMAND);
    }
}

ApplicationWindow::~ApplicationWindow() {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
}

void ApplicationWindow::attach(FormWindow& form) {
    if (main_ == nullptr) main_ = &form;
}

void ApplicationWindow::detach(FormWindow& form) {
    if (main_ == &form) main_ = nullptr;
}

void ApplicationWindow::showButton(bool minimized) {
    if (minimized) {
        ShowWindow(window_, SW_SHOWMINNOACTIVE);
        mainHiddenByMinimize_ = true;
    } else if (!IsWindowVisible(window_)) {
        ShowWindow(window_, SW_SHOWNOACTIVATE);
    }
}

void ApplicationWindow::minimize() {
    if (IsIconic(window_)) return;
    if (main_ != nullptr && IsWindowVisible(main_->handle())) {
        ShowWindow(main_->handle(), SW_HIDE);
        mainHiddenByMinimize_ = true;
    }
    ShowWindow(window_, SW_MINIMIZE);
}

void ApplicationWindow::restore() {
    if (main_ == nullptr || !mainHiddenByMinimize_) return;
    mainHiddenByMinimize_ = false;
    // SW_SHOW keeps the state the main window had: maximised stays so.
    main_->showAfterRestore();
    // The activation moves on once the restore has settled: a window
    // manager (under Wine) hands the focus to this window first.
    PostMessageW(window_, kActivateMain, 0, 0);
}

void ApplicationWindow::endSession() {
    // The session ends: nothing is saved and nothing asks. The windows go
    // now; the process ends with status 0 before the system has to end it.
    if (main_ != nullptr) DestroyWindow(main_->handle());
    DestroyWindow(window_);
    std::exit(0);
}

LRESULT ApplicationWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SYSCOMMAND:
            switch (wParam & 0xFFF0) {
                case SC_MINIMIZE: minimize(); return 0;
                case SC_RESTORE: {
                    const LRESULT result = DefWindowProcW(window_, message, wParam, lParam);
                    restore();
                    return result;
                }
                default: break;
            }
            break;
        case WM_SIZE:
            // Restored by other means than its menu (the taskbar, the
            // window manager): the main window comes back all the same.
            if (wParam == SIZE_RESTORED) restore();
            return 0;
        case WM_ACTIVATE:
            // The button was clicked while the application was up: the
            // activation belongs to the main window, or to its error box.
            if (LOWORD(wParam) != WA_INACTIVE && main_ != nullptr && !IsIconic(window_))
                PostMessageW(window_, kActivateMain, 0, 0);
            return 0;
        case kActivateMain:
            if (main_ != nullptr && IsWindowVisible(main_->handle())) {
                HWND target = IsWindowEnabled(main_->handle()) ? main_->handle()
                                                               : GetLastActivePopup(main_->handle());
                if (target == nullptr) target = main_->handle();
                SetForegroundWindow(target);
                SetActiveWindow(target);
            }
            return 0;
        case WM_MOUSEACTIVATE:
            // Nobody clicks a window of no size; Wine asks this when the X
            // window manager offers the focus to the application window,
            // and the answer sends the focus on to the main window.
            if (main_ != nullptr && IsWindowVisible(main_->handle())) return MA_NOACTIVATE;
            break;
        case WM_CLOSE:
            // The Close item of the taskbar button's menu.
            if (main_ != nullptr) main_->requestClose();
            return 0;
        case WM_QUERYENDSESSION: return TRUE;
        case WM_ENDSESSION:
            if (wParam != FALSE) endSession();
            return 0;
        default: break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

LRESULT CALLBACK ApplicationWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        auto* self = static_cast<ApplicationWindow*>(create->lpCreateParams);
        self->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<ApplicationWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    return self->handle(message, wParam, lParam);
}

}  // namespace classlib::win32
