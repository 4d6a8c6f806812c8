/*
 * Turns the seat's pointer and keyboard events into calls on the window that has the focus.
 * capabilities() creates and releases the two devices, whose listeners get the Seat back through
 * their data pointer. Enter events look the surface up and set the focus, leave events clear it,
 * and what comes between goes to the focused window. Keys need a keymap first: keymap() installs
 * it together with its state, key() reads through both, and a timer watched by the event loop
 * sends a held key again through the same read().
 */
#include "classlib/backends/wayland/Seat.h"

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <wayland-cursor.h>
#include <xkbcommon/xkbcommon.h>

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace classlib::wayland {
namespace {

// The size of the pointer's arrow, in logical pixels: what the desktop
// says (XCURSOR_SIZE, which GTK and Qt read too), else the usual 24.
int cursorSize() {
    const char* value = std::getenv("XCURSOR_SIZE");
    int size = 0;
    if (value != nullptr) std::from_chars(value, value + std::strlen(value), size);
    // from_chars leaves size at 0 when the text does not start with a number, so "32" gives 32,
    // while "big", "0" and "512" give 24.
    return size > 0 && size <= 256 ? size : 24;
}

// libwayland aborts on an event whose listener entry is null, so ignored events still need a
// function.
void noAxis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
void noFrame(void*, wl_pointer*) {}
void noAxisSource(void*, wl_pointer*, std::uint32_t) {}
void noAxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void noAxisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}

// tv_nsec must stay below one second, so 1500 ms becomes 1 s and 500000000 ns.
timespec msToTimespec(int ms) {
    timespec t{};
    t.tv_sec = ms / 1000;
    t.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    return t;
}

}  // namespace

const wl_pointer_listener Seat::pointerListener{
    // enter
    [](void* data, wl_pointer*, std::uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y) {
        auto* self = static_cast<Seat*>(data);
        self->pointerFocus_ = self->windows_.find(surface);
        // The protocol accepts a cursor only with the serial of the enter event. setCursor() takes
        // the scale from pointerFocus_, so the focus is set first.
        self->setCursor(serial);
        if (self->pointerFocus_ != nullptr)
            self->pointerFocus_->pointerMoved(wl_fixed_to_double(x), wl_fixed_to_double(y));
    },
    // leave
    [](void* data, wl_pointer*, std::uint32_t, wl_surface*) {
        auto* self = static_cast<Seat*>(data);
        // The focus is cleared before the window is told, so whatever the window does in answer
        // already finds it gone.
        if (WaylandWindow* window = std::exchange(self->pointerFocus_, nullptr)) window->pointerLeft();
    },
    // motion
    [](void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
        auto* self = static_cast<Seat*>(data);
        if (self->pointerFocus_ != nullptr)
            self->pointerFocus_->pointerMoved(wl_fixed_to_double(x), wl_fixed_to_double(y));
    },
    // button
    [](void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t button, std::uint32_t state) {
        auto* self = static_cast<Seat*>(data);
        if (self->pointerFocus_ == nullptr) return;
        platform::MouseButton which{};
        switch (button) {
            case BTN_LEFT: which = platform::MouseButton::Left; break;
            case BTN_RIGHT: which = platform::MouseButton::Right; break;
            case BTN_MIDDLE: which = platform::MouseButton::Middle; break;
            default: return;  // the side buttons
        }
        self->pointerFocus_->pointerButton(which, state == WL_POINTER_BUTTON_STATE_PRESSED);
    },
    // The wheel: the library has nothing to scroll with it.
    noAxis, noFrame, noAxisSource, noAxisStop, noAxisDiscrete, nullptr};

const wl_keyboard_listener Seat::keyboardListener{
    // keymap
    [](void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size) {
        static_cast<Seat*>(data)->keymap(format, fd, size);
    },
    // enter: the keys held then were pressed elsewhere and are not ours
    [](void* data, wl_keyboard*, std::uint32_t, wl_surface* surface, wl_array*) {
        auto* self = static_cast<Seat*>(data);
        self->keyboardFocus_ = self->windows_.find(surface);
    },
    // leave
    [](void* data, wl_keyboard*, std::uint32_t, wl_surface*) {
        auto* self = static_cast<Seat*>(data);
        // The key's release may go to another client from here on, and then nothing else would end
        // the repeat.
        self->stopRepeat();
        if (WaylandWindow* window = std::exchange(self->keyboardFocus_, nullptr)) window->keyboardLeft();
    },
    // key
    [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t time, std::uint32_t key, std::uint32_t state) {
        static_cast<Seat*>(data)->key(time, key, state == WL_KEYBOARD_KEY_STATE_PRESSED);
    },
    // modifiers
    [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched,
       std::uint32_t locked, std::uint32_t group) {
        auto* self = static_cast<Seat*>(data);
        // The compositor works out the modifiers and the state only stores them; group goes in as
        // the locked layout. Before the first keymap there is no state to update.
        if (self->state_ != nullptr) xkb_state_update_mask(self->state_, depressed, latched, locked, 0, 0, group);
    },
    // repeat_info
    [](void* data, wl_keyboard*, std::int32_t rate, std::int32_t delay) {
        auto* self = static_cast<Seat*>(data);
        // A rate of 0 turns repeat off in key(). The delay stays at 1 or more because a timer set
        // to 0 is disarmed, not started.
        self->repeatRate_ = std::max(0, static_cast<int>(rate));
        self->repeatDelay_ = std::max(1, static_cast<int>(delay));
    }};

Seat::Seat(WindowRegistry& windows, linuxdesktop::EventLoop& loop) : windows_(windows), loop_(loop) {
    xkb_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    WaylandConnection& connection = windows_.connection();
    // The current capabilities are applied by hand, since the callback brings only later changes.
    // The keyboard bit has no effect until windowShown().
    capabilities(connection.seatCapabilities());
    connection.onSeatCapabilities([this](std::uint32_t caps) { capabilities(caps); });
}

Seat::~Seat() {
    // The callback holds this object's address, so it is removed before anything is torn down.
    windows_.connection().onSeatCapabilities(nullptr);
    stopRepeat();
    // The watch goes before its descriptor is closed, so that the loop is not left watching a
    // number that may be reused.
    repeatWatch_.reset();
    if (repeatFd_ >= 0) ::close(repeatFd_);
    if (cursorSurface_ != nullptr) wl_surface_destroy(cursorSurface_);
    if (cursorTheme_ != nullptr) wl_cursor_theme_destroy(cursorTheme_);
    if (pointer_ != nullptr) wl_pointer_release(pointer_);
    if (keyboard_ != nullptr) wl_keyboard_release(keyboard_);
    if (state_ != nullptr) xkb_state_unref(state_);
    if (keymap_ != nullptr) xkb_keymap_unref(keymap_);
    if (xkb_ != nullptr) xkb_context_unref(xkb_);
}

// Clears the focus without the pointerLeft() or keyboardLeft() calls that a leave event brings, as
// the window is going.
void Seat::forget(const WaylandWindow& window) {
    if (pointerFocus_ == &window) pointerFocus_ = nullptr;
    if (keyboardFocus_ == &window) {
        keyboardFocus_ = nullptr;
        stopRepeat();
    }
}

void Seat::windowShown() {
    if (keyboardWanted_) return;
    keyboardWanted_ = true;
    // The capabilities have not changed, but keyboardWanted_ now lets the keyboard bit through.
    capabilities(windows_.connection().seatCapabilities());
}

// Repeating a call with the same bits changes nothing: a device is created only where there is
// none and released only where there is one.
void Seat::capabilities(std::uint32_t caps) {
    Seat* self = this;
    wl_seat* seat = windows_.connection().seat();
    if (seat == nullptr) return;
    const bool pointer = (caps & WL_SEAT_CAPABILITY_POINTER) != 0;
    const bool keyboard = (caps & WL_SEAT_CAPABILITY_KEYBOARD) != 0 && keyboardWanted_;
    if (pointer && self->pointer_ == nullptr) {
        self->pointer_ = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(self->pointer_, &pointerListener, self);
    } else if (!pointer && self->pointer_ != nullptr) {
        wl_pointer_release(std::exchange(self->pointer_, nullptr));
        // A released device delivers no leave event, so the window is told here.
        if (WaylandWindow* window = std::exchange(self->pointerFocus_, nullptr)) window->pointerLeft();
    }
    if (keyboard && self->keyboard_ == nullptr) {
        self->keyboard_ = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(self->keyboard_, &keyboardListener, self);
    } else if (!keyboard && self->keyboard_ != nullptr) {
        wl_keyboard_release(std::exchange(self->keyboard_, nullptr));
        self->stopRepeat();
        if (WaylandWindow* window = std::exchange(self->keyboardFocus_, nullptr)) window->keyboardLeft();
    }
}

// Takes over the descriptor and closes it on each path. A mapping outlives its descriptor, so the
// close can come straight after mmap.
void Seat::keymap(std::uint32_t format, int fd, std::uint32_t size) {
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || xkb_ == nullptr) {
        ::close(fd);
        return;
    }
    // The keymap is private to us (mapped read-only, copied by xkbcommon).
    void* text = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (text == MAP_FAILED) return;
    const char* chars = static_cast<const char*>(text);
    // strnlen leaves out the terminating zero that size counts, and stays inside the mapping if
    // there is none.
    xkb_keymap* keymap = xkb_keymap_new_from_buffer(xkb_, chars, ::strnlen(chars, size), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                    XKB_KEYMAP_COMPILE_NO_FLAGS);
    ::munmap(text, size);
    if (keymap == nullptr) return;
    xkb_state* state = xkb_state_new(keymap);
    if (state == nullptr) {
        xkb_keymap_unref(keymap);
        return;
    }
    // Reached only when both new parts exist, so a keymap that fails to compile leaves the old one
    // working, and state_ and keymap_ change as a pair. A held key stops repeating, as its code
    // may mean something else now.
    stopRepeat();
    if (state_ != nullptr) xkb_state_unref(state_);
    if (keymap_ != nullptr) xkb_keymap_unref(keymap_);
    keymap_ = keymap;
    state_ = state;
}

// Needs state_ and keymap_, so both callers check state_ first. A repeat is read afresh and so
// follows the modifiers held at that moment, not those at the press.
KeyInput Seat::read(std::uint32_t keycode, bool pressed, std::uint32_t time) const {
    KeyInput input;
    input.press = pressed;
    input.keycode = keycode;
    input.time = time;
    input.typed = xkb_state_key_get_one_sym(state_, keycode);
    // The first level's keysym, whatever Shift and Caps Lock say: a letter
    // is its small letter.
    const xkb_layout_index_t layout = xkb_state_key_get_layout(state_, keycode);
    const xkb_keysym_t* syms = nullptr;
    const int count = xkb_keymap_key_get_syms_by_level(keymap_, keycode, layout, 0, &syms);
    // With Shift held on the A key, typed is "A" and unshifted is "a". A key with no symbol on the
    // first level falls back to typed.
    input.unshifted = count > 0 ? syms[0] : input.typed;
    // The result is -1 when the keymap has no such modifier, hence the test for more than 0.
    input.modifiers.shift = xkb_state_mod_name_is_active(state_, XKB_MOD_NAME_SHIFT, XKB_STATE_MODS_EFFECTIVE) > 0;
    input.modifiers.control = xkb_state_mod_name_is_active(state_, XKB_MOD_NAME_CTRL, XKB_STATE_MODS_EFFECTIVE) > 0;
    input.modifiers.alt = xkb_state_mod_name_is_active(state_, XKB_MOD_NAME_ALT, XKB_STATE_MODS_EFFECTIVE) > 0;
    // xkbcommon numbers the eight core modifiers as X does (Shift, Lock,
    // Control, Mod1 to Mod5), so its mask is X's.
    input.state = xkb_state_serialize_mods(state_, XKB_STATE_MODS_EFFECTIVE) & 0xffu;
    char typed[64] = {};
    const int length = xkb_state_key_get_utf8(state_, keycode, typed, sizeof typed);
    // xkbcommon returns the length the whole text needs, which can exceed the buffer; at most 63
    // bytes fit before the zero.
    input.length = std::max(0, std::min(length, static_cast<int>(sizeof typed) - 1));
    const auto first = static_cast<unsigned char>(typed[0]);
    // One visible ASCII character stands for itself and other keys go by their keysym's name: the
    // space bar gives "space", and Control with A, whose text is the control character 1, gives
    // "a".
    if (input.length == 1 && first > 0x20 && first < 0x7f) {
        input.text.assign(1, typed[0]);
    } else {
        char name[64] = {};
        if (xkb_keysym_get_name(input.typed, name, sizeof name) > 0) input.text = name;
    }
    return input;
}

void Seat::key(std::uint32_t time, std::uint32_t key, bool pressed) {
    if (state_ == nullptr) return;
    // Wayland sends evdev codes; xkbcommon (and X) number them from 8.
    const std::uint32_t keycode = key + 8;
    const KeyInput input = read(keycode, pressed, time);
    // A second repeating key takes the repeat over, and releasing the first then no longer matches
    // repeatKey_. A key that does not repeat, such as Shift, leaves a running repeat alone.
    if (pressed && repeatRate_ > 0 && xkb_keymap_key_repeats(keymap_, keycode) != 0)
        startRepeat(keycode, time);
    else if (!pressed && keycode == repeatKey_)
        stopRepeat();
    // The window comes last, so if its answer leads to forget(), the repeat started above is
    // stopped.
    if (keyboardFocus_ != nullptr) keyboardFocus_->key(input);
}

// Needs repeatRate_ above 0, as it divides by it. The timer is made at the first repeat and then
// kept, only being set anew.
void Seat::startRepeat(std::uint32_t keycode, std::uint32_t time) {
    if (repeatFd_ < 0) {
        repeatFd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        if (repeatFd_ < 0) return;  // no repeat rather than no program
        repeatWatch_ = loop_.watch(repeatFd_, linuxdesktop::FdReadable, [this](short) { repeat(); });
    }
    repeatKey_ = keycode;
    repeatTime_ = time;
    itimerspec when{};
    when.it_value = msToTimespec(repeatDelay_);
    // A rate of 25 gives 40 ms. Above 1000 the division gives 0, which would make the timer fire
    // just once, so 1 ms is the least.
    when.it_interval = msToTimespec(std::max(1, 1000 / repeatRate_));
    ::timerfd_settime(repeatFd_, 0, &when, nullptr);
}

void Seat::stopRepeat() {
    // 0 stands for no key, as key() numbers them from 8.
    repeatKey_ = 0;
    if (repeatFd_ < 0) return;
    const itimerspec off{};
    ::timerfd_settime(repeatFd_, 0, &off, nullptr);
}

void Seat::repeat() {
    std::uint64_t expirations = 0;
    // The descriptor does not block: if the timer was stopped or set anew after the loop saw it
    // readable, the read fails and no stale repeat is sent.
    if (::read(repeatFd_, &expirations, sizeof expirations) != sizeof expirations) return;
    // A loop that stalled gets one repeat, not a burst of them.
    if (repeatKey_ == 0 || keyboardFocus_ == nullptr || state_ == nullptr) return;
    // Counted on from the press, not read from a clock: at 25 a second, 5000 is followed by 5040
    // and 5080. The rate can have become 0 while the key was held, hence the max.
    repeatTime_ += static_cast<std::uint32_t>(1000 / std::max(1, repeatRate_));
    keyboardFocus_->key(read(repeatKey_, true, repeatTime_));
}

void Seat::setCursor(std::uint32_t serial) {
    if (pointer_ == nullptr || pointerFocus_ == nullptr) return;
    const int scale = pointerFocus_->scale();
    // The theme is loaded in buffer pixels, 24 at scale 1 and 48 at scale 2, so entering a window
    // of another scale loads it again.
    if (cursorTheme_ == nullptr || cursorScale_ != scale) {
        if (cursorTheme_ != nullptr) wl_cursor_theme_destroy(cursorTheme_);
        // XCURSOR_THEME names the user's theme; null is the default one.
        cursorTheme_ = wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), cursorSize() * scale,
                                            windows_.connection().shm());
        cursorScale_ = scale;
    }
    wl_cursor* cursor = cursorTheme_ != nullptr ? wl_cursor_theme_get_cursor(cursorTheme_, "left_ptr") : nullptr;
    // Without a cursor theme the compositor's arrow stays: better than none.
    if (cursor == nullptr || cursor->image_count == 0) return;
    // Only the first image is shown, so an animated cursor stands still.
    wl_cursor_image* image = cursor->images[0];
    // The buffer belongs to the theme and is not destroyed here.
    wl_buffer* buffer = wl_cursor_image_get_buffer(image);
    if (buffer == nullptr) return;
    if (cursorSurface_ == nullptr) cursorSurface_ = wl_compositor_create_surface(windows_.connection().compositor());
    wl_surface_set_buffer_scale(cursorSurface_, scale);
    wl_surface_attach(cursorSurface_, buffer, 0, 0);
    wl_surface_damage_buffer(cursorSurface_, 0, 0, static_cast<std::int32_t>(image->width),
                             static_cast<std::int32_t>(image->height));
    wl_surface_commit(cursorSurface_);
    // The hotspot is given in surface coordinates, the image's in buffer pixels: 8 at scale 2
    // becomes 4.
    wl_pointer_set_cursor(pointer_, serial, cursorSurface_, static_cast<std::int32_t>(image->hotspot_x) / scale,
                          static_cast<std::int32_t>(image->hotspot_y) / scale);
}

}  // namespace classlib::wayland
