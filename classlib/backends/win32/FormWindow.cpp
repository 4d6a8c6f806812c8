#include "classlib/backends/win32/FormWindow.h"

#include <windowsx.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "classlib/backends/win32/GdiCanvas.h"
#include "classlib/backends/win32/KeyMapping.h"
#include "classlib/backends/win32/WideText.h"
#include "classlib/backends/win32/msaa/MsaaPublisher.h"

namespace classlib::win32 {
namespace {

constexpr wchar_t kClassName[] = L"ShingoForm";
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = 0;
// The window's one system timer: the end of a frame in which changes were
// held (PaintPacer).
constexpr UINT_PTR kFrameTimer = 1;

}  // namespace

void FormWindow::registerClass() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    // No CS_DBLCLKS: a quick second click is a second click, as on X11.
    // No CS_HREDRAW/CS_VREDRAW: resizing shows more or less background and
    // repaints only what comes into view.
    wc.style = 0;
    wc.lpfnWndProc = &FormWindow::windowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = nullptr;  // the library paints every pixel
    wc.lpszClassName = kClassName;
    if (RegisterClassExW(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw std::runtime_error("cannot register the form window class");
}

FormWindow::FormWindow(platform::WindowEvents& events, ApplicationWindow& application, FontResolver& fonts,
                       LoopState& loop, MsaaPublisher* accessibility)
    : events_(events), application_(application), fonts_(fonts), loop_(loop), accessibility_(accessibility) {
    // Placed by the system (CW_USEDEFAULT); the size follows from the
    // client size the library sets next. Owned by the application window,
    // so the taskbar button is the application's.
    window_ = CreateWindowExW(kExStyle, kClassName, L"", kStyle, CW_USEDEFAULT, CW_USEDEFAULT, 1, 1,
                              application.handle(), nullptr, GetModuleHandleW(nullptr), this);
    if (window_ == nullptr) throw std::runtime_error("cannot create a window");
    application_.attach(*this);
}

FormWindow::~FormWindow() {
    *alive_ = false;
    application_.detach(*this);
    // Destroying the window releases the mouse and deactivates it; the
    // library, which may be tearing the form down, hears none of that.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
}

template <typename Call>
bool FormWindow::notify(Call&& call) {
    const std::shared_ptr<bool> alive = alive_;
    loop_.guarded(std::forward<Call>(call));
    return *alive;
}

void FormWindow::setCaption(std::string_view utf8) { SetWindowTextW(window_, toWide(utf8).c_str()); }

void FormWindow::setClientSize(platform::Size size) {
    RECT frame{0, 0, std::max(size.width, 0), std::max(size.height, 0)};
    AdjustWindowRectEx(&frame, kStyle, FALSE, kExStyle);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    if (IsZoomed(window_) || IsIconic(window_)) {
        // Maximised, the size is what the window returns to.
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        GetWindowPlacement(window_, &placement);
        placement.rcNormalPosition.right = placement.rcNormalPosition.left + width;
        placement.rcNormalPosition.bottom = placement.rcNormalPosition.top + height;
        SetWindowPlacement(window_, &placement);
        return;
    }
    SetWindowPos(window_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void FormWindow::setIcon(const platform::Image& icon) {
    // The application window shows the same icon on the taskbar button.
    application_.icons().apply(window_, icon);
    application_.icons().apply(application_.handle(), icon);
}

void FormWindow::show(platform::ShowState state) {
    const bool main = application_.isMain(*this);
    switch (state) {
        case platform::ShowState::MinimizedNoActivate:
            if (main) {
                // Only the taskbar button: the window comes up when the
                // user restores the application.
                application_.showButton(true);
            } else {
                ShowWindow(window_, SW_SHOWMINNOACTIVE);
            }
            return;
        case platform::ShowState::Maximized:
            ShowWindow(window_, SW_SHOWMAXIMIZED);
            // The button after the window, which is active by then: a window
            // manager under Wine must not offer the focus to the
            // application window first.
            if (main) application_.showButton(false);
            return;
        case platform::ShowState::Normal:
            // SW_SHOW rather than SW_SHOWNORMAL: the system may put the
            // start-up show state in place of a first SW_SHOWNORMAL, and
            // the library has applied that state already.
            ShowWindow(window_, SW_SHOW);
            if (main) application_.showButton(false);
            return;
    }
}

void FormWindow::hide() { ShowWindow(window_, SW_HIDE); }

void FormWindow::invalidate(const platform::Rect& rect) {
    const PaintPacer::Decision decision = pacer_.changed(rect, PaintPacer::Clock::now());
    if (decision.markNow) markForPaint(rect);
    if (decision.startTimer &&
        SetTimer(window_, kFrameTimer, static_cast<UINT>(decision.startTimer->count()), nullptr) == 0) {
        for (const platform::Rect& held : pacer_.timerRefused()) markForPaint(held);
    }
}

void FormWindow::markForPaint(const platform::Rect& rect) {
    // Only marks the region: the system merges the marks and sends one
    // WM_PAINT once the queue holds nothing else.
    const RECT r{rect.left, rect.top, rect.right, rect.bottom};
    InvalidateRect(window_, &r, FALSE);
}

void FormWindow::frameEnded() {
    KillTimer(window_, kFrameTimer);
    for (const platform::Rect& held : pacer_.release()) markForPaint(held);
}

platform::Size FormWindow::clientSize() const {
    RECT r{};
    GetClientRect(window_, &r);
    return {r.right - r.left, r.bottom - r.top};
}

platform::Point FormWindow::screenOrigin() const {
    if (accessibility_ != nullptr) accessibility_->identify(window_);
    POINT origin{0, 0};
    ClientToScreen(window_, &origin);
    return {origin.x, origin.y};
}

void FormWindow::showAfterRestore() { ShowWindow(window_, SW_SHOW); }

void FormWindow::requestClose() {
    (void)notify([&] { events_.closeRequested(); });
}

void FormWindow::paint() {
    pacer_.painted(PaintPacer::Clock::now());
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(window_, &ps);
    const HWND window = window_;
    const std::shared_ptr<BackBuffer> buffer = buffer_;
    const platform::Size client = clientSize();
    const platform::Rect dirty =
        platform::Rect{ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom}.intersected(
            {0, 0, client.width, client.height});
    if (dc != nullptr && !dirty.empty() && buffer->reserve(client)) {
        bool alive = true;
        {
            GdiCanvas canvas(*buffer, fonts_, dirty);
            alive = notify([&] { events_.paint(canvas, dirty); });
        }
        // One copy of the painted part; the DC clips it to the update
        // region, so nothing else on the screen changes.
        if (alive)
            BitBlt(dc, dirty.left, dirty.top, dirty.width(), dirty.height(), buffer->dc(), dirty.left, dirty.top,
                   SRCCOPY);
    }
    EndPaint(window, &ps);
}

void FormWindow::mouseButton(UINT message, LPARAM lParam) {
    platform::MouseButton button = platform::MouseButton::Left;
    bool down = false;
    switch (message) {
        case WM_LBUTTONDOWN: down = true; [[fallthrough]];
        case WM_LBUTTONUP: button = platform::MouseButton::Left; break;
        case WM_MBUTTONDOWN: down = true; [[fallthrough]];
        case WM_MBUTTONUP: button = platform::MouseButton::Middle; break;
        case WM_RBUTTONDOWN: down = true; [[fallthrough]];
        case WM_RBUTTONUP: button = platform::MouseButton::Right; break;
        default: return;
    }
    // Client coordinates, negative left of and above the window while the
    // mouse is captured.
    const platform::Point where{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (down) {
        if (buttons_.press(button)) SetCapture(window_);
        (void)notify([&] { events_.mouseDown(where, button); });
        return;
    }
    const HeldButtons::Release release = buttons_.release(button);
    if (release == HeldButtons::Release::Ignore) return;
    if (release == HeldButtons::Release::DeliverAndLetGo) ReleaseCapture();
    (void)notify([&] { events_.mouseUp(where, button); });
}

void FormWindow::key(UINT message, WPARAM wParam, LPARAM lParam) {
    const platform::KeyEvent event = mapKey(wParam, lParam);
    if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) {
        keys_.press(wParam);
        (void)notify([&] { events_.keyDown(event); });
        return;
    }
    if (!keys_.release(wParam)) return;
    (void)notify([&] { events_.keyUp(event); });
}

LRESULT FormWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: paint(); return 0;
        case WM_TIMER:
            if (wParam != kFrameTimer) break;
            frameEnded();
            return 0;
        case WM_ERASEBKGND: return 1;  // the paint covers every pixel; erasing first would flicker
        case WM_SIZE:
            if (wParam != SIZE_MINIMIZED) {
                const platform::Size client{LOWORD(lParam), HIWORD(lParam)};
                (void)notify([&] { events_.resized(client); });
            }
            return 0;
        case WM_ACTIVATE: {
            const bool active = LOWORD(wParam) != WA_INACTIVE;
            // A press that loses the window's activation ends; the
            // library releases its control below.
            if (!active && buttons_.deactivated()) ReleaseCapture();
            if (active != active_) {
                active_ = active;
                if (!notify([&] { events_.activeChanged(active); })) return 0;
            }
            // The default gives the window the keyboard focus.
            break;
        }
        case WM_CAPTURECHANGED:
            if (buttons_.captureChanged(reinterpret_cast<HWND>(lParam) == window_))
                (void)notify([&] { events_.captureLost(); });
            return 0;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP: mouseButton(message, lParam); return 0;
        case WM_MOUSEMOVE: {
            const platform::Point where{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            (void)notify([&] { events_.mouseMove(where); });
            return 0;
        }
        case WM_KEYDOWN:
        case WM_KEYUP: key(message, wParam, lParam); return 0;
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP: {
            // Alt+F4 is the system's close command (SC_CLOSE, then
            // WM_CLOSE): it goes to the default alone, so it closes once.
            if (wParam == VK_F4) break;
            const HWND window = window_;
            const std::shared_ptr<bool> alive = alive_;
            key(message, wParam, lParam);
            if (!*alive) return 0;
            // The default still sees every system key: it keeps track of
            // Alt presses (a lone Alt enters the menu) and F10.
            return DefWindowProcW(window, message, wParam, lParam);
        }
        case WM_CHAR:
        case WM_DEADCHAR:
        case WM_SYSDEADCHAR:
            // Characters mean nothing to the library's controls; keys came
            // as WM_KEYDOWN.
            return 0;
        case WM_SYSCHAR:
            // Alt+Space opens the system menu; any other Alt+character
            // would make the default look for a menu mnemonic and beep.
            if (wParam == L' ') break;
            return 0;
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == SC_MINIMIZE && application_.isMain(*this)) {
                // The whole application goes to its taskbar button.
                application_.minimize();
                return 0;
            }
            break;
        case WM_GETOBJECT:
            // A screen reader asks for the window's client object; the
            // system answers for the frame, title bar and menu.
            if (accessibility_ != nullptr) {
                if (const LRESULT answer = accessibility_->answerGetObject(window_, wParam, lParam)) return answer;
            }
            break;
        case WM_CLOSE:
            // The close box, the system menu's Close, Alt+F4: the library
            // decides what closing means; the window stays as it is.
            (void)notify([&] { events_.closeRequested(); });
            return 0;
        default: break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

LRESULT CALLBACK FormWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        auto* self = static_cast<FormWindow*>(create->lpCreateParams);
        self->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<FormWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    return self->handle(message, wParam, lParam);
}

}  // namespace classlib::win32
