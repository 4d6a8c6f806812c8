// A keyboard for a Wayland compositor that has none of its own (headless
// sway): one zwp_virtual_keyboard_v1 with the US keymap, alive for as long
// as the test driver keeps our stdin open, typing the lines it writes:
//   key KEYSYM [MODIFIER...]  the key that gives KEYSYM (its xkb name, such
//                    as Tab, c, C, F4, space), pressed and released with the
//                    modifiers (shift, ctrl, alt) held around it; a keysym
//                    on the second level of its key (C) is typed with Shift,
//                    as a person types it
//   down KEYSYM      the key pressed and held (the client repeats it)
//   up KEYSYM        and released
// Each line is answered with "ok" once the compositor has had the requests
// (a wl_display roundtrip), or "error: ..." when the keymap has no such key.
//
// One keyboard for the whole run, not one per key (as a wtype per key
// would be): the seat's keyboard is then never one that has gone. sway 1.7
// reads the seat's keyboard when an input method takes the keys, and
// crashes when that keyboard has ended.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include "virtual-keyboard-unstable-v1-client-protocol.h"

namespace {

struct Globals {
    wl_seat* seat = nullptr;
    zwp_virtual_keyboard_manager_v1* manager = nullptr;
};

void announced(void* data, wl_registry* registry, uint32_t name, const char* interface,
               uint32_t /*version*/) {
    auto* globals = static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && globals->seat == nullptr) {
        globals->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
        globals->manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    }
}

void removed(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registryListener{announced, removed};

// A key of the keymap and the level (0 plain, 1 with Shift) that gives a keysym.
struct KeyLevel {
    xkb_keycode_t code;
    xkb_level_index_t level;
};

std::optional<KeyLevel> find(xkb_keymap* keymap, xkb_keysym_t wanted) {
    for (xkb_level_index_t level = 0; level < 2; ++level) {
        for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap); code <= xkb_keymap_max_keycode(keymap);
             ++code) {
            const xkb_keysym_t* syms = nullptr;
            const int count = xkb_keymap_key_get_syms_by_level(keymap, code, 0, level, &syms);
            for (int i = 0; i < count; ++i)
                if (syms[i] == wanted) return KeyLevel{code, level};
        }
    }
    return std::nullopt;
}

class Keyboard {
public:
    Keyboard(zwp_virtual_keyboard_v1* keyboard, xkb_keymap* keymap)
        : keyboard_(keyboard), keymap_(keymap), state_(xkb_state_new(keymap)) {}
    ~Keyboard() { xkb_state_unref(state_); }
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    // An empty answer when done, else what was wrong.
    std::string type(const std::string& line) {
        std::istringstream words(line);
        std::string command, name;
        words >> command >> name;
        if ((command != "key" && command != "down" && command != "up") || name.empty()) return "not a key line";
        const xkb_keysym_t keysym = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_NO_FLAGS);
        if (keysym == XKB_KEY_NoSymbol) return "no keysym " + name;
        const std::optional<KeyLevel> key = find(keymap_, keysym);
        if (!key) return "no key gives " + name;
        if (command != "key") {
            send(key->code, command == "down");
            return {};
        }
        std::vector<std::string> modifiers;
        for (std::string m; words >> m;) modifiers.push_back(m);
        if (key->level == 1 && std::find(modifiers.begin(), modifiers.end(), "shift") == modifiers.end())
            modifiers.push_back("shift");
        std::vector<xkb_keycode_t> held;
        for (const std::string& m : modifiers) {
            const char* keysymName = m == "shift" ? "Shift_L" : m == "ctrl" ? "Control_L" : m == "alt" ? "Alt_L" : nullptr;
            if (keysymName == nullptr) return "no modifier " + m;
            const std::optional<KeyLevel> modifier = find(keymap_, xkb_keysym_from_name(keysymName, XKB_KEYSYM_NO_FLAGS));
            if (!modifier) return std::string("no key gives ") + keysymName;
            held.push_back(modifier->code);
        }
        for (xkb_keycode_t code : held) send(code, true);
        send(key->code, true);
        send(key->code, false);
        for (auto code = held.rbegin(); code != held.rend(); ++code) send(*code, false);
        return {};
    }

private:
    // The protocol's keys are evdev codes: the xkb keycode less 8.
    void send(xkb_keycode_t code, bool down) {
        zwp_virtual_keyboard_v1_key(keyboard_, clock_ += 10, code - 8,
                                    down ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
        const auto changed = xkb_state_update_key(state_, code, down ? XKB_KEY_DOWN : XKB_KEY_UP);
        if (changed != 0)
            zwp_virtual_keyboard_v1_modifiers(keyboard_, xkb_state_serialize_mods(state_, XKB_STATE_MODS_DEPRESSED),
                                              xkb_state_serialize_mods(state_, XKB_STATE_MODS_LATCHED),
                                              xkb_state_serialize_mods(state_, XKB_STATE_MODS_LOCKED),
                                              xkb_state_serialize_layout(state_, XKB_STATE_LAYOUT_EFFECTIVE));
    }

    zwp_virtual_keyboard_v1* keyboard_;
    xkb_keymap* keymap_;
    xkb_state* state_;
    // Milliseconds for the events' time stamps; the compositor only orders them.
    uint32_t clock_ = 0;
};

// The keymap's text in a file in memory, for the compositor to map.
int keymapFile(const std::string& text) {
    const int fd = memfd_create("shingo-test-keymap", MFD_CLOEXEC);
    if (fd < 0) return -1;
    const char* data = text.c_str();
    std::size_t left = text.size() + 1;
    while (left > 0) {
        const ssize_t written = write(fd, data, left);
        if (written <= 0) {
            close(fd);
            return -1;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return fd;
}

}  // namespace

int main() {
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "virtual_keyboard: no Wayland display\n");
        return 1;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &globals);
    wl_display_roundtrip(display);
    if (globals.manager == nullptr || globals.seat == nullptr) {
        std::fprintf(stderr, "virtual_keyboard: the compositor offers no zwp_virtual_keyboard_manager_v1\n");
        wl_display_disconnect(display);
        return 1;
    }
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
    xkb_keymap* keymap = context != nullptr ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS)
                                            : nullptr;
    char* text = keymap != nullptr ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
    const int fd = text != nullptr ? keymapFile(text) : -1;
    if (fd < 0) {
        std::fprintf(stderr, "virtual_keyboard: no US keymap (xkb-data?)\n");
        return 1;
    }
    zwp_virtual_keyboard_v1* keyboard =
        zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(globals.manager, globals.seat);
    zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, static_cast<uint32_t>(fd),
                                   static_cast<uint32_t>(std::strlen(text) + 1));
    close(fd);
    std::free(text);
    wl_display_roundtrip(display);
    std::printf("ready\n");
    std::fflush(stdout);

    int status = 0;
    {
        Keyboard typist(keyboard, keymap);
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, stdin) != nullptr) {
            const std::string wrong = typist.type(buffer);
            if (!wrong.empty()) {
                std::printf("error: %s\n", wrong.c_str());
            } else if (wl_display_roundtrip(display) < 0) {
                std::fprintf(stderr, "virtual_keyboard: the compositor went away\n");
                status = 1;
                break;
            } else {
                std::printf("ok\n");
            }
            std::fflush(stdout);
        }
    }
    zwp_virtual_keyboard_v1_destroy(keyboard);
    zwp_virtual_keyboard_manager_v1_destroy(globals.manager);
    wl_seat_destroy(globals.seat);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    return status;
}
