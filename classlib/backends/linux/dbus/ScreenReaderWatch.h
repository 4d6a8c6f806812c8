#pragma once
// Asks the session bus whether an assistive technology wants the
// program's accessible objects, and keeps listening until one does.
//
// The AT-SPI launcher (org.a11y.Bus on the session bus) holds two switches
// in org.a11y.Status: IsEnabled and ScreenReaderEnabled, which a screen
// reader or the desktop's settings turn on. The watch reads both without
// starting the launcher (a desktop where nobody reads the screen keeps it
// off), and hears them change and the launcher appear. The first "on" calls
// `wanted` once; then the watch has done its job and says nothing more.
// `wanted` must not destroy the watch (it runs inside the watch's own
// reading); its owner lets it go later.
//
// All of it runs on the event loop: a non-blocking socket, read when it is
// ready. A bus that is missing, refuses us or answers nonsense leaves the
// watch silent, and the program as it is.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "classlib/backends/linux/BridgeLoop.h"

namespace classlib::linuxdesktop::dbus {

struct Message;

class ScreenReaderWatch {
public:
    // Null when no session bus can be reached.
    [[nodiscard]] static std::unique_ptr<ScreenReaderWatch> start(BridgeLoop& loop, std::function<void()> wanted);
    ~ScreenReaderWatch();
    ScreenReaderWatch(const ScreenReaderWatch&) = delete;
    ScreenReaderWatch& operator=(const ScreenReaderWatch&) = delete;

private:
    ScreenReaderWatch(BridgeLoop& loop, int fd, std::function<void()> wanted);
    void onReady();
    void flush();
    void read();
    void authenticated();
    void askStatus();
    void handle(const Message& message);
    void stop();
    void watchFor(int conditions);
    void send(const std::string& bytes);

    BridgeLoop& loop_;
    int fd_;
    std::function<void()> wanted_;
    std::unique_ptr<BridgeLoop::Handle> watch_;
    int watching_ = 0;
    enum class Phase { Authenticating, Talking, Done } phase_ = Phase::Authenticating;
    std::string out_;
    std::string in_;
    std::uint32_t serial_ = 0;
    std::uint32_t firstStatusCall_ = 0;  // the serials of the latest pair of Gets
};

}  // namespace classlib::linuxdesktop::dbus
