#pragma once
// What components need of the application that owns them, declared here,
// beneath every component, so that no component depends on the application
// class above it: the platform, and windows and timers whose every event
// and tick passes the application's one guarded dispatch (an error from a
// handler is reported there and the program goes on). TApplication
// implements it; a component finds it at the root of its ownership chain.

#include <cstdint>
#include <functional>
#include <memory>

namespace classlib {

namespace platform {
class Backend;
class NativeWindow;
class SystemTimer;
class WindowEvents;
struct Image;
}  // namespace platform

class TApplicationServices {
public:
    [[nodiscard]] virtual platform::Backend& PlatformBackend() const = 0;
    // The program's icon, shown on each of its windows.
    [[nodiscard]] virtual const platform::Image& Icon() const = 0;
    // A native window whose events reach `events` through the dispatch.
    [[nodiscard]] virtual std::unique_ptr<platform::NativeWindow> CreateNativeWindow(
        platform::WindowEvents& events) = 0;
    // A system timer whose ticks run `tick` through the dispatch; null when
    // the system refuses a timer.
    [[nodiscard]] virtual std::unique_ptr<platform::SystemTimer> StartSystemTimer(
        std::uint32_t intervalMs, std::function<void()> tick) = 0;

protected:
    TApplicationServices() = default;
    TApplicationServices(const TApplicationServices&) = delete;
    TApplicationServices& operator=(const TApplicationServices&) = delete;
    ~TApplicationServices() = default;
};

}  // namespace classlib
