#include "classlib/backends/wayland/WaylandConnection.h"

#include <fcntl.h>
#include <unistd.h>

#include <libdecor.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "classlib/backends/linux/Descriptors.h"
#include <xdg-decoration-unstable-v1-client-protocol.h>
#include <xdg-shell-client-protocol.h>

namespace classlib::wayland {
namespace {

// The versions we speak: wl_compositor 4 has damage_buffer, wl_seat 5
// repeat_info, wl_output 2 scale; xdg_wm_base 2 is enough for what we ask.
constexpr std::uint32_t kCompositorVersion = 4;
constexpr std::uint32_t kSeatVersion = 5;
constexpr std::uint32_t kOutputVersion = 2;
constexpr std::uint32_t kShellVersion = 2;

template <typename T>
T* bind(wl_registry* registry, std::uint32_t name, const wl_interface& interface, std::uint32_t offered,
        std::uint32_t wanted) {
    return static_cast<T*>(wl_registry_bind(registry, name, &interface, std::min(offered, wanted)));
}

void pinged(void*, xdg_wm_base* shell, std::uint32_t serial) { xdg_wm_base_pong(shell, serial); }
const xdg_wm_base_listener kShellListener{pinged};

void outputGeometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                    const char*, const char*, std::int32_t) {}
void outputMode(void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {}

}  // namespace

std::unique_ptr<WaylandConnection> WaylandConnection::open(std::string_view programName, std::string& why) {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    if (name == nullptr || *name == '\0') {
        why = "WAYLAND_DISPLAY is not set";
        return nullptr;
    }
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        const std::string shortage = linuxdesktop::descriptorShortage();
        why = "cannot connect to the Wayland compositor " + std::string(name) + ": " +
              (shortage.empty() ? std::string(std::strerror(errno)) : shortage);
        return nullptr;
    }
    std::unique_ptr<WaylandConnection> connection(new WaylandConnection(display, programName));
    // One round trip for the globals, one for what they tell at once (the
    // outputs' scale, the seat's capabilities).
    if (wl_display_roundtrip(display) < 0 || wl_display_roundtrip(display) < 0) {
        why = "the Wayland compositor " + std::string(name) + " ended the connection at once";
        return nullptr;
    }
    const char* missing = connection->compositor_ == nullptr ? "wl_compositor"
                          : connection->shm_ == nullptr      ? "wl_shm"
                          : connection->shell_ == nullptr    ? "xdg_wm_base"
                                                             : nullptr;
    if (missing != nullptr) {
        why = "the Wayland compositor " + std::string(name) + " offers no " + missing;
        return nullptr;
    }
    connection->pool_ = std::make_unique<ShmPool>(connection->shm_);
    return connection;
}

WaylandConnection::WaylandConnection(wl_display* display, std::string_view programName) : display_(display) {
    lostLine_ = std::string(programName.substr(0, 200)) + ": lost the connection to the Wayland compositor\n";
    holdReserve();
    registry_ = wl_display_get_registry(display_);
    static const wl_registry_listener listener{&WaylandConnection::announced, &WaylandConnection::removed};
    wl_registry_add_listener(registry_, &listener, this);
}

WaylandConnection::~WaylandConnection() {
    if (libdecor_ != nullptr) libdecor_unref(libdecor_);
    pool_.reset();
    for (const std::unique_ptr<Output>& output : outputs_) wl_output_destroy(output->output);
    if (decorations_ != nullptr) zxdg_decoration_manager_v1_destroy(decorations_);
    if (seat_ != nullptr) wl_seat_destroy(seat_);
    if (shell_ != nullptr) xdg_wm_base_destroy(shell_);
    if (shm_ != nullptr) wl_shm_destroy(shm_);
    if (compositor_ != nullptr) wl_compositor_destroy(compositor_);
    wl_registry_destroy(registry_);
    wl_display_flush(display_);
    wl_display_disconnect(display_);
    releaseReserve();
}

void WaylandConnection::holdReserve() {
    for (int& fd : reserve_)
        if (fd < 0) fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

void WaylandConnection::releaseReserve() {
    for (int& fd : reserve_)
        if (fd >= 0) ::close(std::exchange(fd, -1));
}

void WaylandConnection::announced(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                                  std::uint32_t version) {
    auto* self = static_cast<WaylandConnection*>(data);
    const std::string_view which(interface);
    if (which == wl_compositor_interface.name && self->compositor_ == nullptr) {
        self->compositor_ = bind<wl_compositor>(registry, name, wl_compositor_interface, version, kCompositorVersion);
    } else if (which == wl_shm_interface.name && self->shm_ == nullptr) {
        self->shm_ = bind<wl_shm>(registry, name, wl_shm_interface, version, 1);
    } else if (which == xdg_wm_base_interface.name && self->shell_ == nullptr) {
        self->shell_ = bind<xdg_wm_base>(registry, name, xdg_wm_base_interface, version, kShellVersion);
        xdg_wm_base_add_listener(self->shell_, &kShellListener, self);
    } else if (which == wl_seat_interface.name && self->seat_ == nullptr) {
        // The first seat: a desktop has one.
        self->seatVersion_ = std::min(version, kSeatVersion);
        self->seat_ = bind<wl_seat>(registry, name, wl_seat_interface, version, kSeatVersion);
        wl_seat_add_listener(self->seat_, &seatListener, self);
    } else if (which == zxdg_decoration_manager_v1_interface.name && self->decorations_ == nullptr) {
        self->decorations_ =
            bind<zxdg_decoration_manager_v1>(registry, name, zxdg_decoration_manager_v1_interface, version, 1);
    } else if (which == wl_output_interface.name) {
        auto output = std::make_unique<Output>();
        output->owner = self;
        output->name = name;
        output->output = bind<wl_output>(registry, name, wl_output_interface, version, kOutputVersion);
        wl_output_add_listener(output->output, &outputListener, output.get());
        self->outputs_.push_back(std::move(output));
    }
}

const wl_seat_listener WaylandConnection::seatListener{
    [](void* data, wl_seat*, std::uint32_t capabilities) {
        auto* self = static_cast<WaylandConnection*>(data);
        self->seatCapabilities_ = capabilities;
        if (self->seatChanged_) self->seatChanged_(capabilities);
    },
    [](void*, wl_seat*, const char*) {}};

const wl_output_listener WaylandConnection::outputListener{
    outputGeometry, outputMode,
    // Done: what the output said since the last done holds from now on.
    [](void* data, wl_output*) {
        auto* output = static_cast<Output*>(data);
        output->owner->outputDone(*output);
    },
    [](void* data, wl_output*, std::int32_t factor) {
        static_cast<Output*>(data)->pendingScale = std::max(1, static_cast<int>(factor));
    },
    // Its name and description (version 4): not asked for.
    nullptr, nullptr};

void WaylandConnection::outputDone(Output& output) {
    if (output.pendingScale == output.scale) return;
    output.scale = output.pendingScale;
    if (outputsChanged_) outputsChanged_();
}

void WaylandConnection::removed(void* data, wl_registry*, std::uint32_t name) {
    auto* self = static_cast<WaylandConnection*>(data);
    // An output unplugged: windows on it work out their scale from the rest.
    const auto gone = std::find_if(self->outputs_.begin(), self->outputs_.end(),
                                   [name](const std::unique_ptr<Output>& o) { return o->name == name; });
    if (gone == self->outputs_.end()) return;
    wl_output_destroy((*gone)->output);
    self->outputs_.erase(gone);
    if (self->outputsChanged_) self->outputsChanged_();
}

int WaylandConnection::scaleOf(const wl_output* output) const {
    for (const std::unique_ptr<Output>& o : outputs_)
        if (o->output == output) return o->scale;
    return 1;
}

int WaylandConnection::preferredScale() const {
    int scale = 1;
    for (const std::unique_ptr<Output>& o : outputs_) scale = std::max(scale, o->scale);
    return scale;
}

libdecor* WaylandConnection::clientDecorations() {
    if (libdecorTried_) return libdecor_;
    libdecorTried_ = true;
    static libdecor_interface interface{[](libdecor*, libdecor_error, const char* message) {
        // The frame could not be made as asked: the window goes on without
        // its title bar rather than the program ending.
        std::fprintf(stderr, "libdecor: %s\n", message != nullptr ? message : "an error");
    }, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    libdecor_ = libdecor_new(display_, &interface);
    return libdecor_;
}

void WaylandConnection::dispatch() {
    // Read only here, with the reserve let go for the read alone; the
    // handlers run afterwards, with it held again, so that what they ask
    // of the system (a timer) meets the same limit as anywhere else.
    while (wl_display_prepare_read(display_) != 0)
        if (wl_display_dispatch_pending(display_) < 0) lost();
    releaseReserve();
    const int read = wl_display_read_events(display_);
    // The slots received descriptors took come back when their handlers
    // have closed them: taken again before the next read.
    holdReserve();
    if (read < 0) lost();
    dispatchPendingAndFlush();
}

void WaylandConnection::dispatchPendingAndFlush() {
    holdReserve();
    if (wl_display_dispatch_pending(display_) < 0) lost();
    // A compositor that reads slowly leaves requests queued: the loop waits
    // for the socket to take more (wantsWrite) rather than spin.
    wantsWrite_ = false;
    if (wl_display_flush(display_) < 0) {
        if (errno == EAGAIN)
            wantsWrite_ = true;
        else
            lost();
    }
}

void WaylandConnection::checkAlive() const {
    if (wl_display_get_error(display_) != 0) lost();
}

void WaylandConnection::lost() const {
    // A protocol error is ours to fix, and says which object: that goes
    // into the line; a closed socket is how a session normally ends.
    std::string line = lostLine_;
    const int error = wl_display_get_error(display_);
    // A message that carries a descriptor (a new keymap) cannot be taken
    // when none is free, and libwayland ends the connection for it: the
    // shortage is the cause to name, and it is a failure.
    if (const std::string shortage = linuxdesktop::descriptorShortage(); !shortage.empty()) {
        line.insert(line.size() - 1, ": " + shortage);
        std::fflush(stdout);
        ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
        (void)written;
        ::_exit(1);
    }
    if (error == EPROTO) {
        const wl_interface* interface = nullptr;
        std::uint32_t id = 0;
        const std::uint32_t code = wl_display_get_protocol_error(display_, &interface, &id);
        line.insert(line.size() - 1, " (protocol error " + std::to_string(code) + " on " +
                                         (interface != nullptr ? interface->name : "an unknown object") + ")");
        std::fflush(stdout);
        ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
        (void)written;
        ::_exit(1);
    }
    std::fflush(stdout);
    ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
    (void)written;
    // _exit: destructors would talk to the dead connection.
    ::_exit(0);
}

}  // namespace classlib::wayland
