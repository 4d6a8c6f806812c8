#pragma once
// The event loop as the accessibility bridge (OnDemandBridge, the D-Bus
// watch, the module with ATK and GLib in it) sees it, whatever loop the
// backend runs (today the shared poll() loop of EventLoop.h, through
// EventLoopBridge).
// The module reaches the program's loop only through this interface, so the
// process keeps one registry of descriptors: the backend's.
//
// Calls across the module boundary are virtual calls on an object the
// program owns, so the program exports no symbol for the module to bind.

#include <functional>
#include <memory>
#include <string>

namespace classlib::linuxdesktop {

// A key press or release as the X server reported it, for an assistive
// technology that sees every key before the program does (a screen
// reader's own commands, its key echo).
struct RawKey {
    bool press = true;
    unsigned long keysym = 0;  // with the modifiers applied (the shift level)
    unsigned keycode = 0;      // the key on the keyboard
    unsigned state = 0;        // the modifier mask just before this key
    unsigned long time = 0;    // the server's timestamp, ms
    std::string text;          // what the key types if visible, else the keysym's name
    int length = 0;            // how many bytes the key types
};

// What to wait for on a descriptor; combine with |.
enum BridgeCondition : short { BridgeReadable = 1, BridgeWritable = 4 };

class BridgeLoop {
public:
    // Destroying one stops what it stands for; it may be destroyed from
    // inside its own callback.
    class Handle {
    public:
        virtual ~Handle() = default;
    };

    virtual ~BridgeLoop() = default;

    // `ready` runs from the loop when `fd` has one of `conditions`. Null
    // when the loop cannot watch it.
    [[nodiscard]] virtual std::unique_ptr<Handle> watch(int fd, short conditions, std::function<void()> ready) = 0;
    // For a descriptor the caller owns and is about to watch: a descriptor
    // of the same open file that the loop can watch (`fd` itself, or a
    // duplicate where the loop cannot watch that number, `fd` then
    // closed); -1, leaving `fd` as it was, when there is none.
    [[nodiscard]] virtual int adopt(int fd) { return fd; }
    // `hook` runs before every wait of the loop and answers the longest the
    // wait may take, in milliseconds (-1: no limit of its own).
    [[nodiscard]] virtual std::unique_ptr<Handle> beforeWait(std::function<int()> hook) = 0;
    // `call` runs once from the loop, `ms` milliseconds from now (0: on the
    // loop's next turn, never from inside this call).
    [[nodiscard]] virtual std::unique_ptr<Handle> after(int ms, std::function<void()> call) = 0;

    // Runs a call into the library inside the loop's guard, so that an
    // exception cannot cross C frames (GLib's, libdbus's).
    virtual void guarded(const std::function<void()>& call) = 0;
    // Every key that reaches a window is offered here first while set;
    // true means it was consumed and the program does not act on it.
    virtual void setKeyListener(std::function<bool(const RawKey&)> listener) = 0;
    // `call` runs once, after the first paint of any window (null: none).
    virtual void setAfterFirstPaint(std::function<void()> call) = 0;
};

}  // namespace classlib::linuxdesktop
