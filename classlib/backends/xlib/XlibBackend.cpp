#include "classlib/backends/xlib/XlibBackend.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "classlib/backends/linux/DesktopBackend.h"
#include "classlib/backends/linux/SessionSignals.h"
#include "classlib/backends/xlib/XConnection.h"
#include "classlib/backends/xlib/XlibWindow.h"

namespace classlib::xlib {
namespace {

class XlibBackend final : public linuxdesktop::DesktopBackend {
public:
    XlibBackend(std::string_view programName, std::shared_ptr<linuxdesktop::DesktopLoop> loop,
                std::unique_ptr<linuxdesktop::SessionSignals> signals, std::unique_ptr<XConnection> connection)
        : DesktopBackend(programName, std::move(loop), std::move(signals)),
          connection_(std::move(connection)),
          windows_(*connection_, this->loop(), text()) {
        Display* display = connection_->display();
        // A held key repeats as presses alone, without a release between
        // them, as on other systems.
        XkbSetDetectableAutoRepeat(display, True, nullptr);
        connectionWatch_ = this->loop().events.watch(connection_->fd(), linuxdesktop::FdReadable,
                                                     [this](short) { dispatchEvents(); });
        // Before every wait: what Xlib has already read is handled, what is
        // damaged and due is painted, and everything goes out to the server.
        idle_ = this->loop().events.beforeWait([this] { return beforeWait(); });
        startAccessibility();
    }

    ~XlibBackend() override {
        // The bridge leaves the bus before the loop and the windows' shared
        // parts go.
        endAccessibility();
        idle_.reset();
        connectionWatch_.reset();
    }

    XlibBackend(const XlibBackend&) = delete;
    XlibBackend& operator=(const XlibBackend&) = delete;

    std::unique_ptr<platform::NativeWindow> createWindow(platform::WindowEvents& events,
                                                         std::string_view className) override {
        return std::make_unique<XlibWindow>(windows_, events, className);
    }

    // Nothing on X11 hands a program a show state: a program started from a
    // desktop or a shell comes up normally.
    platform::ShowState startupShowState() override { return platform::ShowState::Normal; }
    int screenDpi() override { return connection_->dpi(); }

private:
    [[nodiscard]] bool anyWindowShown() const override { return windows_.anyShown(); }
    void flush() override { XFlush(connection_->display()); }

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
            if (loop().quitRequested) break;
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

    std::unique_ptr<XConnection> connection_;
    WindowRegistry windows_;
    std::unique_ptr<linuxdesktop::FdWatch> connectionWatch_;
    std::unique_ptr<linuxdesktop::WaitHook> idle_;
};

}  // namespace

std::unique_ptr<platform::Backend> openBackend(std::string_view programName) {
    // The signal handlers go in before the display opens, so that SIGTERM
    // or Ctrl+C right after start ends the program as cleanly as later on.
    auto loop = std::make_shared<linuxdesktop::DesktopLoop>();
    auto signals = std::make_unique<linuxdesktop::SessionSignals>(loop->events, [loop] { loop->quitRequested = true; });
    auto connection = std::make_unique<XConnection>(programName);
    signals->displayOpened();
    linuxdesktop::requireSomeFont();
    return std::make_unique<XlibBackend>(programName, std::move(loop), std::move(signals), std::move(connection));
}

}  // namespace classlib::xlib
