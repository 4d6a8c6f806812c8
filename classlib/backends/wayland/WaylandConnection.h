#pragma once
// The connection to the Wayland compositor and the globals the windows
// need: the compositor, shared memory, xdg-shell, the seat, the outputs
// (with their scale) and, where the compositor draws decorations itself,
// xdg-decoration. A connection that broke ends the process with one line
// and status 0, as losing the X server does.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <wayland-client.h>

#include "classlib/backends/wayland/ShmBuffer.h"

struct libdecor;
struct xdg_wm_base;
struct zxdg_decoration_manager_v1;

namespace classlib::wayland {

class WaylandConnection;

struct Output {
    WaylandConnection* owner = nullptr;
    std::uint32_t name = 0;  // the registry's name for the global
    wl_output* output = nullptr;
    int scale = 1;
    int pendingScale = 1;  // until the output's done event
};

class WaylandConnection {
public:
    // The compositor that WAYLAND_DISPLAY names, with every global the
    // program needs; nothing (and `why` says why) when there is none to
    // connect to or it lacks one of them.
    [[nodiscard]] static std::unique_ptr<WaylandConnection> open(std::string_view programName, std::string& why);
    ~WaylandConnection();
    WaylandConnection(const WaylandConnection&) = delete;
    WaylandConnection& operator=(const WaylandConnection&) = delete;

    [[nodiscard]] wl_display* display() const { return display_; }
    [[nodiscard]] int fd() const { return wl_display_get_fd(display_); }
    [[nodiscard]] wl_compositor* compositor() const { return compositor_; }
    [[nodiscard]] wl_shm* shm() const { return shm_; }
    // The memory every window's buffers come from.
    [[nodiscard]] ShmPool& pool() const { return *pool_; }
    [[nodiscard]] xdg_wm_base* shell() const { return shell_; }
    [[nodiscard]] wl_seat* seat() const { return seat_; }
    [[nodiscard]] std::uint32_t seatVersion() const { return seatVersion_; }
    // What the seat has (WL_SEAT_CAPABILITY_*), as it said last; `changed`
    // hears each later change. Kept here because the seat says it once,
    // at the start, before any window exists.
    [[nodiscard]] std::uint32_t seatCapabilities() const { return seatCapabilities_; }
    void onSeatCapabilities(std::function<void(std::uint32_t)> changed) { seatChanged_ = std::move(changed); }
    // Null where the compositor does not draw decorations.
    [[nodiscard]] zxdg_decoration_manager_v1* decorations() const { return decorations_; }
    // libdecor, for decorations drawn on our side where the compositor
    // draws none: made when first asked for (its plugin brings cairo and
    // pango, so a desktop that draws decorations never loads it); null if
    // it cannot be.
    [[nodiscard]] libdecor* clientDecorations();
    // Called after an output's scale changed or an output went: the
    // windows work out their scale again.
    void onOutputsChanged(std::function<void()> changed) { outputsChanged_ = std::move(changed); }
    // The scale of `output`, 1 for one we do not know.
    [[nodiscard]] int scaleOf(const wl_output* output) const;
    // The scale a window gets before it is on any output: the largest any
    // output has, so that it is never drawn coarse and enlarged.
    [[nodiscard]] int preferredScale() const;

    // Reads and handles what the compositor sent.
    void dispatch();
    // Handles what is already read, then sends everything queued.
    void dispatchPendingAndFlush();
    // Whether requests are still queued for a compositor that reads slowly.
    [[nodiscard]] bool wantsWrite() const { return wantsWrite_; }
    // Ends the process, as after a lost connection, if it broke.
    void checkAlive() const;

    // Runs `call` with the held-back descriptors let go, for code of
    // others' that needs descriptors of its own to draw at all (libdecor's
    // plugin makes a file for each buffer, and crashes when it cannot), so
    // that a program short of descriptors can still show the box that
    // says so.
    template <typename Call>
    void withReserveFree(Call&& call) {
        releaseReserve();
        std::forward<Call>(call)();
        holdReserve();
    }

private:
    WaylandConnection(wl_display* display, std::string_view programName);
    static void announced(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                          std::uint32_t version);
    static void removed(void* data, wl_registry* registry, std::uint32_t name);
    static const wl_output_listener outputListener;
    void outputDone(Output& output);
    [[noreturn]] void lost() const;

    wl_display* display_;
    std::string lostLine_;
    wl_registry* registry_ = nullptr;
    wl_compositor* compositor_ = nullptr;
    wl_shm* shm_ = nullptr;
    std::unique_ptr<ShmPool> pool_;
    xdg_wm_base* shell_ = nullptr;
    wl_seat* seat_ = nullptr;
    std::uint32_t seatVersion_ = 0;
    std::uint32_t seatCapabilities_ = 0;
    std::function<void(std::uint32_t)> seatChanged_;
    static const wl_seat_listener seatListener;
    zxdg_decoration_manager_v1* decorations_ = nullptr;
    libdecor* libdecor_ = nullptr;
    bool libdecorTried_ = false;
    std::vector<std::unique_ptr<Output>> outputs_;
    std::function<void()> outputsChanged_;
    bool wantsWrite_ = false;
    // Descriptors held back for the compositor's messages that carry one
    // (a new keymap; sway sends two together when a virtual keyboard
    // changes its keys): let go only while the socket is read, so that a
    // program that ran out of descriptors can still take them.
    void holdReserve();
    void releaseReserve();
    std::array<int, 4> reserve_{-1, -1, -1, -1};
};

}  // namespace classlib::wayland
