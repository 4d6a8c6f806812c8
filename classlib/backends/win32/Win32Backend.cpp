#include "classlib/backends/win32/Win32Backend.h"

#include <windows.h>

#include <map>
#include <stdexcept>
#include <string>
#include <utility>

#include "classlib/backends/win32/ApplicationWindow.h"
#include "classlib/backends/win32/FontResolver.h"
#include "classlib/backends/win32/FormWindow.h"
#include "classlib/backends/win32/LoopState.h"
#include "classlib/backends/win32/MessageBox.h"
#include "classlib/backends/win32/PostedWork.h"
#include "classlib/backends/win32/TimerHub.h"
#include "classlib/backends/win32/WaitableTimer.h"
#include "classlib/backends/win32/WideText.h"
#include "classlib/backends/win32/msaa/MsaaPublisher.h"

namespace classlib::win32 {
namespace {

class Win32Backend final : public platform::Backend {
public:
    Win32Backend() : timers_(loop_), posted_(loop_), accessibility_(openAccessibility(loop_)) {}
    Win32Backend(const Win32Backend&) = delete;
    Win32Backend& operator=(const Win32Backend&) = delete;

    std::unique_ptr<platform::NativeWindow> createWindow(platform::WindowEvents& events,
                                                         std::string_view className) override {
        // One application window per application title: it owns the
        // taskbar button of the windows created under that title.
        auto& application = applications_[std::string(className)];
        if (!application) application = std::make_unique<ApplicationWindow>(toWide(className));
        return std::make_unique<FormWindow>(events, *application, fonts_, loop_, accessibility_.get());
    }

    std::unique_ptr<platform::SystemTimer> startTimer(std::uint32_t intervalMs,
                                                      std::function<void()> tick) override {
        return WaitableTimer::start(timers_, intervalMs, std::move(tick));
    }

    void post(std::function<void()> task) override { posted_.post(std::move(task)); }

    void runLoop() override {
        // The loop waits on the timers and the queue at once: a timer's
        // tick runs here as it expires (TimerHub.h), messages as they come.
        // WM_QUIT ends the loop and is used up by it; a wait the system
        // refuses ends it too.
        MSG message{};
        bool quit = false;
        while (!quit && timers_.waitForTickOrMessage()) {
            // PM_NOYIELD: the loop waits in waitForTickOrMessage; an empty
            // queue here must not give the processor away as well (Wine
            // yields it then, and on a busy machine the next tick waits).
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD)) {
                if (message.message == WM_QUIT) {
                    quit = true;
                    break;
                }
                // A paint comes when nothing else is waiting; a fast timer
                // just started ticks first, so that the paint shows its step.
                if (message.message == WM_PAINT) timers_.tickBeforeFirstPaint();
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        loop_.rethrowFailure();
    }

    // The callers run inside a message's handling; the loop ends when it
    // next looks at the queue. A message box open at that moment ends too
    // and passes the quit message on.
    void quit() override { PostQuitMessage(0); }

    void runModalLoop(const std::function<bool()>& finished) override {
        // The loop above, asking after every message; the quit message is
        // posted again for that loop, which ends on it too.
        MSG message{};
        while (!finished() && timers_.waitForTickOrMessage()) {
            while (!finished() && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD)) {
                if (message.message == WM_QUIT) {
                    PostQuitMessage(static_cast<int>(message.wParam));
                    loop_.rethrowFailure();
                    return;
                }
                if (message.message == WM_PAINT) timers_.tickBeforeFirstPaint();
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        loop_.rethrowFailure();
    }

    // MessageBoxW, which Windows' screen readers know.
    bool messageBox(std::string_view caption, std::string_view text, platform::MessageIcon icon) override {
        const HWND fallbackOwner = applications_.empty() ? nullptr : applications_.begin()->second->handle();
        runMessageBox(fallbackOwner, caption, text, icon);
        loop_.rethrowFailure();
        return true;
    }

    platform::ShowState startupShowState() override {
        // What the program that started us asked for. Only these two have
        // a meaning of their own; every other state opens normally.
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        GetStartupInfoW(&startup);
        if ((startup.dwFlags & STARTF_USESHOWWINDOW) == 0) return platform::ShowState::Normal;
        switch (startup.wShowWindow) {
            case SW_SHOWMAXIMIZED: return platform::ShowState::Maximized;
            case SW_SHOWMINNOACTIVE: return platform::ShowState::MinimizedNoActivate;
            default: return platform::ShowState::Normal;
        }
    }

    int screenDpi() override {
        // The program declares itself DPI aware in its manifest, so this is
        // the real logical resolution, not a virtualised 96.
        HDC screen = GetDC(nullptr);
        const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
        if (screen != nullptr) ReleaseDC(nullptr, screen);
        return dpi > 0 ? dpi : 96;
    }

    platform::FontMetrics fontMetrics(const platform::FontSpec& font) override { return fonts_.metrics(font); }

    int textWidth(const platform::FontSpec& font, std::string_view utf8) override {
        return fonts_.textWidth(font, utf8);
    }

    platform::AccessibilityPublisher* accessibility() override { return accessibility_.get(); }

private:
    // Screen readers are served whenever the system lets us: a program
    // that cannot publish its controls still runs, as it would for anyone
    // who does not need them.
    static std::unique_ptr<MsaaPublisher> openAccessibility(LoopState& loop) {
        try {
            return std::make_unique<MsaaPublisher>(loop);
        } catch (const std::runtime_error&) {
            return nullptr;
        }
    }

    LoopState loop_;
    FontResolver fonts_;
    TimerHub timers_;
    PostedWork posted_;
    std::map<std::string, std::unique_ptr<ApplicationWindow>> applications_;
    std::unique_ptr<MsaaPublisher> accessibility_;
};

}  // namespace

std::unique_ptr<platform::Backend> openBackend(std::string_view /*programName*/) {
    // A Windows program has no standard error to write to; every report
    // goes into a message box, so the program's name is not needed here.
    ApplicationWindow::registerClass();
    FormWindow::registerClass();
    return std::make_unique<Win32Backend>();
}

}  // namespace classlib::win32
