#include "classlib/backends/x11/X11Backend.h"

#include <atomic>
#include <stdexcept>
#include <utility>

#include <FL/Fl.H>

#include "classlib/backends/x11/FdWatch.h"
#include "classlib/backends/x11/FltkBridgeLoop.h"
#include "classlib/backends/x11/FontResolver.h"
#include "classlib/backends/x11/FontconfigWarmUp.h"
#include "classlib/backends/x11/LoopState.h"
#include "classlib/backends/linux/OnDemandBridge.h"
#include "classlib/backends/x11/SessionSignals.h"
#include "classlib/backends/x11/TimerFd.h"
#include "classlib/backends/x11/X11Window.h"
#include "classlib/backends/x11/XDisplay.h"

namespace classlib::x11 {
namespace {

// FLTK has one display, one font table and one event loop per process, so
// two backends at once would share and disturb each other's state; this
// flag refuses the second.
std::atomic<bool> backendOpen{false};

constexpr double foreverSeconds = 1e20;

class X11Backend final : public platform::Backend {
public:
    X11Backend(std::string_view programName, std::shared_ptr<LoopState> loop,
               std::unique_ptr<SessionSignals> signals)
        : loop_(std::move(loop)),
          fonts_(programName),
          signals_(std::move(signals)),
          bridgeLoop_(loop_),
          dpi_(readScreenDpi()) {
        // With NO_AT_BRIDGE=1 the library keeps no accessible model at
        // all; otherwise the bridge comes when it is wanted.
        using linuxdesktop::AccessibilityWish;
        if (const AccessibilityWish wish = linuxdesktop::AccessibilityWishFromEnvironment();
            wish != AccessibilityWish::Never)
            accessibility_ = std::make_unique<linuxdesktop::OnDemandBridge>(std::string(programName), bridgeLoop_, wish);
    }

    ~X11Backend() override {
        // Windows destroyed from inside their own handlers wait for FLTK to
        // delete them; that has to happen while the fonts they use exist.
        Fl::do_widget_deletion();
        backendOpen = false;
    }

    X11Backend(const X11Backend&) = delete;
    X11Backend& operator=(const X11Backend&) = delete;

    std::unique_ptr<platform::NativeWindow> createWindow(platform::WindowEvents& events,
                                                         std::string_view className) override {
        return std::make_unique<X11Window>(events, className, fonts_, loop_);
    }

    std::unique_ptr<platform::SystemTimer> startTimer(std::uint32_t intervalMs,
                                                      std::function<void()> tick) override {
        return TimerFd::start(intervalMs, std::move(tick), loop_);
    }

    void runLoop() override {
        // Fl::wait(forever) blocks in select() until an X event, a timer or
        // a signal arrives, and first repaints whatever was invalidated, so
        // an idle program costs nothing. With no window shown and no timer
        // running nothing could ever happen again, and the loop ends.
        while (!loop_->quitRequested && (Fl::first_window() != nullptr || loop_->liveTimers > 0))
            Fl::wait(foreverSeconds);
        // The request is used up, so a later runLoop runs again, as a
        // window system's quit message is consumed by the loop that sees it.
        loop_->quitRequested = false;
        // A window destroyed by its last handler is deleted (and unmapped)
        // now rather than at a loop pass that may never come.
        Fl::do_widget_deletion();
        loop_->rethrowFailure();
    }

    void quit() override {
        // The callbacks that call this run inside Fl::wait, which returns to
        // runLoop right after them; the flag is all it takes.
        loop_->quitRequested = true;
    }

    void runModalLoop(const std::function<bool()>& finished) override {
        // As runLoop, but the quit request stays for the loop outside.
        while (!loop_->quitRequested && !finished()) Fl::wait(foreverSeconds);
        loop_->rethrowFailure();
    }

    // Nothing on X11 hands a program a show state: a program started from a
    // desktop or a shell comes up normally. (The windows honour the other
    // states all the same.)
    platform::ShowState startupShowState() override { return platform::ShowState::Normal; }

    int screenDpi() override { return dpi_; }

    platform::AccessibilityPublisher* accessibility() override { return accessibility_.get(); }

    platform::FontMetrics fontMetrics(const platform::FontSpec& font) override {
        return fonts_.metrics(font);
    }

    int textWidth(const platform::FontSpec& font, std::string_view utf8) override {
        return fonts_.textWidth(font, utf8);
    }

private:
    std::shared_ptr<LoopState> loop_;
    FontResolver fonts_;
    std::unique_ptr<SessionSignals> signals_;
    FltkBridgeLoop bridgeLoop_;
    int dpi_;
    // Last, so it goes first: it leaves the bus before the loop state goes.
    std::unique_ptr<linuxdesktop::OnDemandBridge> accessibility_;
};

}  // namespace

std::unique_ptr<platform::Backend> openBackend(std::string_view programName) {
    if (backendOpen.exchange(true))
        throw std::logic_error("the X11 backend is already open in this process");
    try {
        // In this order: a low descriptor held for the X connection before
        // anything else opens one; the signal handlers in place before the
        // display opens, so that SIGTERM or Ctrl+C right after start ends
        // the program as cleanly as later on; then the display. Fontconfig
        // reads its configuration meanwhile, from the moment the connection
        // holds its low descriptor (before, its files could take that one).
        LowDescriptorReserve reserve;
        auto loop = std::make_shared<LoopState>();
        auto signals = std::make_unique<SessionSignals>([loop] { loop->quitRequested = true; });
        FontconfigWarmUp fontconfig;
        connectDisplay(programName, &reserve, [&fontconfig] { fontconfig.start(); });
        signals->displayOpened();
        fontconfig.finish();
        return std::make_unique<X11Backend>(programName, std::move(loop), std::move(signals));
    } catch (...) {
        backendOpen = false;
        throw;
    }
}

}  // namespace classlib::x11
