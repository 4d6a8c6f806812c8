#include "classlib/backends/xlib/XlibBackend.h"

// Before any X header: X.h defines Always, one of the wishes' names.
#include "classlib/backends/linux/OnDemandBridge.h"

#include <fontconfig/fontconfig.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "classlib/backends/linux/Descriptors.h"
#include "classlib/backends/linux/EventLoopBridge.h"
#include "classlib/backends/linux/PeriodicTimer.h"
#include "classlib/backends/linux/SessionSignals.h"
#include "classlib/backends/pixels/SystemText.h"
#include "classlib/backends/xlib/LoopState.h"
#include "classlib/backends/xlib/XConnection.h"
#include "classlib/backends/xlib/XlibWindow.h"

namespace classlib::xlib {
namespace {

// A running timer as the library holds it: the loop counts it, so that the
// loop ends when no window is shown and no timer runs.
class Timer final : public platform::SystemTimer {
public:
    Timer(std::unique_ptr<linuxdesktop::PeriodicTimer> timer, std::shared_ptr<LoopState> loop)
        : timer_(std::move(timer)), loop_(std::move(loop)) {
        ++loop_->liveTimers;
    }
    ~Timer() override {
        timer_.reset();
        --loop_->liveTimers;
    }
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

private:
    std::unique_ptr<linuxdesktop::PeriodicTimer> timer_;
    std::shared_ptr<LoopState> loop_;
};

// With no font at all every caption would be missing, and "no Japanese
// font" would be the wrong thing to tell the user: most often fontconfig
// could not even read its configuration, for want of a file descriptor.
void requireSomeFont() {
    if (FcInit() == FcTrue) {
        const FcFontSet* fonts = FcConfigGetFonts(FcConfigGetCurrent(), FcSetSystem);
        if (fonts != nullptr && fonts->nfont > 0) return;
    }
    if (const std::string shortage = linuxdesktop::descriptorShortage(); !shortage.empty())
        throw std::runtime_error("fontconfig could not read its configuration or any font: " + shortage);
    throw std::runtime_error(
        "fontconfig finds no fonts at all (is its configuration in /etc/fonts readable, and fontconfig-config "
        "installed?)");
}

class XlibBackend final : public platform::Backend {
public:
    XlibBackend(std::string_view programName, std::shared_ptr<LoopState> loop,
                std::unique_ptr<linuxdesktop::SessionSignals> signals, std::unique_ptr<XConnection> connection)
        : loop_(std::move(loop)),
          signals_(std::move(signals)),
          connection_(std::move(connection)),
          text_(std::string(programName)),
          windows_(*connection_, *loop_, text_),
          bridgeLoop_(loop_->events, bridgeHooks(*loop_)) {
        Display* display = connection_->display();
        // A held key repeats as presses alone, without a release between
        // them, as on other systems.
        XkbSetDetectableAutoRepeat(display, True, nullptr);
        connectionWatch_ = loop_->events.watch(connection_->fd(), linuxdesktop::FdReadable,
                                               [this](short) { dispatchEvents(); });
        // Before every wait: what Xlib has already read is handled, what is
        // damaged and due is painted, and everything goes out to the server.
        idle_ = loop_->events.beforeWait([this] { return beforeWait(); });
        // With NO_AT_BRIDGE=1 the library keeps no accessible model at
        // all; otherwise the bridge comes when it is wanted.
        using linuxdesktop::AccessibilityWish;
        if (const AccessibilityWish wish = linuxdesktop::AccessibilityWishFromEnvironment();
            wish != AccessibilityWish::Never)
            accessibility_ =
                std::make_unique<linuxdesktop::OnDemandBridge>(std::string(programName), bridgeLoop_, wish);
    }

    ~XlibBackend() override {
        // The bridge leaves the bus before the loop and the windows' shared
        // parts go.
        accessibility_.reset();
        idle_.reset();
        connectionWatch_.reset();
    }

    XlibBackend(const XlibBackend&) = delete;
    XlibBackend& operator=(const XlibBackend&) = delete;

    std::unique_ptr<platform::NativeWindow> createWindow(platform::WindowEvents& events,
                                                         std::string_view className) override {
        return std::make_unique<XlibWindow>(windows_, events, className);
    }

    std::unique_ptr<platform::SystemTimer> startTimer(std::uint32_t intervalMs, std::function<void()> tick) override {
        std::unique_ptr<linuxdesktop::PeriodicTimer> timer = linuxdesktop::PeriodicTimer::start(
            loop_->events, intervalMs, [loop = loop_.get(), tick = std::move(tick)] { loop->guarded(tick); });
        if (!timer) return nullptr;
        return std::make_unique<Timer>(std::move(timer), loop_);
    }

    void runLoop() override {
        // With no window shown and no timer running nothing could ever
        // happen again, and the loop ends.
        while (!loop_->quitRequested && (windows_.anyShown() || loop_->liveTimers > 0 || loop_->events.hasPosted()))
            loop_->events.turn();
        // The request is used up, so a later runLoop runs again.
        loop_->quitRequested = false;
        XFlush(connection_->display());
        loop_->rethrowFailure();
    }

    void quit() override { loop_->quitRequested = true; }

    // The loop of a modal form (the library's message form among them):
    // runLoop's, until the form is done; a quit request stays for the loop
    // outside.
    void runModalLoop(const std::function<bool()>& finished) override {
        while (!loop_->quitRequested && !finished()) loop_->events.turn();
        loop_->rethrowFailure();
    }

    // Nothing on X11 hands a program a show state: a program started from a
    // desktop or a shell comes up normally.
    platform::ShowState startupShowState() override { return platform::ShowState::Normal; }
    int screenDpi() override { return connection_->dpi(); }
    platform::AccessibilityPublisher* accessibility() override { return accessibility_.get(); }
    platform::FontMetrics fontMetrics(const platform::FontSpec& font) override { return text_.metrics(font); }
    int textWidth(const platform::FontSpec& font, std::string_view utf8) override { return text_.width(font, utf8); }

private:
    static linuxdesktop::EventLoopBridge::Hooks bridgeHooks(LoopState& loop) {
        return {[&loop](const std::function<void()>& call) { loop.guarded(call); },
                [&loop](std::function<bool(const linuxdesktop::RawKey&)> listener) {
                    loop.offerKey = std::move(listener);
                },
                [&loop](std::function<void()> call) { loop.afterFirstPaint = std::move(call); }};
    }

    // How many events it handled.
    int dispatchEvents() {
        Display* display = connection_->display();
        int handled = 0;
        // XPending reads what the socket holds; the events are handled in
        // the order the server sent them.
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            ++handled;
            // Which windows take input while a modal form is open is the
            // library's business: every window gets its own events.
            if (XlibWindow* window = windows_.find(event.xany.window)) window->handle(event);
            if (loop_->quitRequested) break;
        }
        return handled;
    }

    int beforeWait() {
        Display* display = connection_->display();
        // Events that Xlib read while we sent (a reply's neighbours) are in
        // its queue, not on the socket, and poll() would not see them. What
        // they did (an Enter that closes a message box, a close request)
        // is for the caller of this turn to see at once: the turn must not
        // then wait for the next event, which may never come.
        const bool handled = XEventsQueued(display, QueuedAlready) > 0 && dispatchEvents() > 0;
        int wait = handled ? 0 : -1;
        const auto now = std::chrono::steady_clock::now();
        // A copy: a paint may close a window.
        const std::vector<XlibWindow*> windows = windows_.windows();
        for (XlibWindow* window : windows) {
            if (!windows_.find(window->id())) continue;
            const int due = window->paintIfDue(now);
            if (due >= 0 && (wait < 0 || due < wait)) wait = due;
        }
        XFlush(display);
        if (XEventsQueued(display, QueuedAlready) > 0) wait = 0;
        return wait;
    }

    std::shared_ptr<LoopState> loop_;
    std::unique_ptr<linuxdesktop::SessionSignals> signals_;
    std::unique_ptr<XConnection> connection_;
    pixels::SystemText text_;
    WindowRegistry windows_;
    std::unique_ptr<linuxdesktop::FdWatch> connectionWatch_;
    std::unique_ptr<linuxdesktop::WaitHook> idle_;
    linuxdesktop::EventLoopBridge bridgeLoop_;
    std::unique_ptr<linuxdesktop::OnDemandBridge> accessibility_;
};

}  // namespace

std::unique_ptr<platform::Backend> openBackend(std::string_view programName) {
    // The signal handlers go in before the display opens, so that SIGTERM
    // or Ctrl+C right after start ends the program as cleanly as later on.
    auto loop = std::make_shared<LoopState>();
    auto signals = std::make_unique<linuxdesktop::SessionSignals>(loop->events, [loop] { loop->quitRequested = true; });
    auto connection = std::make_unique<XConnection>(programName);
    signals->displayOpened();
    requireSomeFont();
    return std::make_unique<XlibBackend>(programName, std::move(loop), std::move(signals), std::move(connection));
}

}  // namespace classlib::xlib
