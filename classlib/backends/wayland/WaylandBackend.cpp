#include "classlib/backends/wayland/WaylandBackend.h"

#include <poll.h>

#include <memory>
#include <utility>
#include <vector>

#include "classlib/backends/linux/DesktopBackend.h"
#include "classlib/backends/linux/SessionSignals.h"
#include "classlib/backends/wayland/Seat.h"
#include "classlib/backends/wayland/WaylandConnection.h"
#include "classlib/backends/wayland/WaylandWindow.h"

namespace classlib::wayland {
namespace {

constexpr int kBaseDpi = 96;

class WaylandBackend final : public linuxdesktop::DesktopBackend {
public:
    WaylandBackend(std::string_view programName, std::shared_ptr<linuxdesktop::DesktopLoop> loop,
                   std::unique_ptr<linuxdesktop::SessionSignals> signals,
                   std::unique_ptr<WaylandConnection> connection)
        : DesktopBackend(programName, std::move(loop), std::move(signals)),
          connection_(std::move(connection)),
          windows_(*connection_, this->loop(), text()),
          seat_(windows_, this->loop().events) {
        windows_.forget = [this](const WaylandWindow& window) { seat_.forget(window); };
        windows_.shown = [this] { seat_.windowShown(); };
        connection_->onOutputsChanged([this] {
            const std::vector<WaylandWindow*> windows = windows_.windows();
            for (WaylandWindow* window : windows)
                if (isWindow(window)) window->outputsChanged();
        });
        connectionWatch_ = this->loop().events.watch(connection_->fd(), linuxdesktop::FdReadable,
                                                     [this](short) { connection_->dispatch(); });
        // Before every wait: what was read is handled, what is damaged and
        // whose last frame is on screen is painted, and everything goes out.
        idle_ = this->loop().events.beforeWait([this] { return beforeWait(); });
        startAccessibility();
    }

    ~WaylandBackend() override {
        // The bridge leaves the bus before the loop and the windows' shared
        // parts go.
        endAccessibility();
        idle_.reset();
        connectionWatch_.reset();
    }

    WaylandBackend(const WaylandBackend&) = delete;
    WaylandBackend& operator=(const WaylandBackend&) = delete;

    std::unique_ptr<platform::NativeWindow> createWindow(platform::WindowEvents& events,
                                                         std::string_view className) override {
        return std::make_unique<WaylandWindow>(windows_, events, className);
    }

    // Wayland hands a program no show state.
    platform::ShowState startupShowState() override { return platform::ShowState::Normal; }
    int screenDpi() override { return kBaseDpi * connection_->preferredScale(); }

private:
    [[nodiscard]] bool anyWindowShown() const override { return windows_.anyShown(); }
    void flush() override { connection_->dispatchPendingAndFlush(); }

    [[nodiscard]] bool isWindow(const WaylandWindow* window) const {
        const std::vector<WaylandWindow*>& all = windows_.windows();
        return std::find(all.begin(), all.end(), window) != all.end();
    }

    int beforeWait() {
        connection_->dispatchPendingAndFlush();
        // A copy: a paint may close a window.
        const std::vector<WaylandWindow*> windows = windows_.windows();
        for (WaylandWindow* window : windows)
            if (isWindow(window)) window->paintIfDue();
        connection_->dispatchPendingAndFlush();
        // Requests the socket would not take yet: wake when it takes more.
        if (connectionWatch_)
            connectionWatch_->setConditions(connection_->wantsWrite()
                                                ? static_cast<short>(linuxdesktop::FdReadable | linuxdesktop::FdWritable)
                                                : static_cast<short>(linuxdesktop::FdReadable));
        return -1;
    }

    std::unique_ptr<WaylandConnection> connection_;
    WindowRegistry windows_;
    Seat seat_;
    std::unique_ptr<linuxdesktop::FdWatch> connectionWatch_;
    std::unique_ptr<linuxdesktop::WaitHook> idle_;
};

}  // namespace

std::unique_ptr<platform::Backend> openBackend(std::string_view programName, std::string& why) {
    // The signal handlers go in before the connection opens, so that
    // SIGTERM or Ctrl+C right after start ends the program as cleanly as
    // later on.
    auto loop = std::make_shared<linuxdesktop::DesktopLoop>();
    auto signals = std::make_unique<linuxdesktop::SessionSignals>(loop->events, [loop] { loop->quitRequested = true; });
    std::unique_ptr<WaylandConnection> connection = WaylandConnection::open(programName, why);
    if (!connection) return nullptr;
    signals->displayOpened();
    linuxdesktop::requireSomeFont();
    return std::make_unique<WaylandBackend>(programName, std::move(loop), std::move(signals), std::move(connection));
}

}  // namespace classlib::wayland
