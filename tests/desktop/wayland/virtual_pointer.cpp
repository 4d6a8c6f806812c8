// A pointer for a Wayland compositor that has no input device of its own
// (headless sway): one zwlr_virtual_pointer_v1, alive for as long as the
// test driver keeps our stdin open, moved and clicked by the lines it
// writes:
//   move X Y W H     absolute motion to X,Y of a W x H layout
//   press BUTTON     a Linux button code (272 = BTN_LEFT)
//   release BUTTON
//   click X Y W H BUTTON  the move, the press and the release at once
//   scroll DY        vertical axis motion, in wl_pointer's units
// Each line is answered with "ok" once the compositor has had the request
// (a wl_display roundtrip), so the driver knows when to look.
#include <cstdio>
#include <cstring>
#include <string>

#include <wayland-client.h>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

struct Globals {
    wl_seat* seat = nullptr;
    zwlr_virtual_pointer_manager_v1* manager = nullptr;
};

void announced(void* data, wl_registry* registry, uint32_t name, const char* interface,
               uint32_t /*version*/) {
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && globals->seat == nullptr) {
        globals->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
        globals->manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    }
}

void removed(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registryListener{announced, removed};

// Milliseconds for the events' time stamps; the compositor only orders them.
uint32_t now(uint32_t& clock) { return clock += 10; }

bool obey(const std::string& line, zwlr_virtual_pointer_v1* pointer, uint32_t& clock) {
    unsigned x = 0, y = 0, w = 0, h = 0, button = 0;
    double dy = 0;
    if (std::sscanf(line.c_str(), "click %u %u %u %u %u", &x, &y, &w, &h, &button) == 5) {
        zwlr_virtual_pointer_v1_motion_absolute(pointer, now(clock), x, y, w, h);
        zwlr_virtual_pointer_v1_frame(pointer);
        zwlr_virtual_pointer_v1_button(pointer, now(clock), button, WL_POINTER_BUTTON_STATE_PRESSED);
        zwlr_virtual_pointer_v1_frame(pointer);
        zwlr_virtual_pointer_v1_button(pointer, now(clock), button, WL_POINTER_BUTTON_STATE_RELEASED);
    } else if (std::sscanf(line.c_str(), "move %u %u %u %u", &x, &y, &w, &h) == 4) {
        zwlr_virtual_pointer_v1_motion_absolute(pointer, now(clock), x, y, w, h);
    } else if (std::sscanf(line.c_str(), "press %u", &button) == 1) {
        zwlr_virtual_pointer_v1_button(pointer, now(clock), button, WL_POINTER_BUTTON_STATE_PRESSED);
    } else if (std::sscanf(line.c_str(), "release %u", &button) == 1) {
        zwlr_virtual_pointer_v1_button(pointer, now(clock), button, WL_POINTER_BUTTON_STATE_RELEASED);
    } else if (std::sscanf(line.c_str(), "scroll %lf", &dy) == 1) {
        zwlr_virtual_pointer_v1_axis(pointer, now(clock), WL_POINTER_AXIS_VERTICAL_SCROLL,
                                     wl_fixed_from_double(dy));
    } else {
        return false;
    }
    zwlr_virtual_pointer_v1_frame(pointer);
    return true;
}

}  // namespace

int main() {
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "virtual_pointer: no Wayland display\n");
        return 1;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &globals);
    wl_display_roundtrip(display);
    if (globals.manager == nullptr) {
        std::fprintf(stderr, "virtual_pointer: the compositor offers no zwlr_virtual_pointer_manager_v1\n");
        wl_display_disconnect(display);
        return 1;
    }
    zwlr_virtual_pointer_v1* pointer =
        zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals.manager, globals.seat);
    wl_display_roundtrip(display);
    std::printf("ready\n");
    std::fflush(stdout);

    uint32_t clock = 0;
    int status = 0;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, stdin) != nullptr) {
        std::string line(buffer);
        if (!obey(line, pointer, clock)) {
            std::printf("error: %s", buffer);
        } else if (wl_display_roundtrip(display) < 0) {
            std::fprintf(stderr, "virtual_pointer: the compositor went away\n");
            status = 1;
            break;
        } else {
            std::printf("ok\n");
        }
        std::fflush(stdout);
    }
    zwlr_virtual_pointer_v1_destroy(pointer);
    zwlr_virtual_pointer_manager_v1_destroy(globals.manager);
    if (globals.seat != nullptr) wl_seat_destroy(globals.seat);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return status;
}
