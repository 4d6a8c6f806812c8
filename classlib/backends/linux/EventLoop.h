#pragma once
// The event loop of a Linux desktop backend, shared by the X11 and Wayland
// windows: one poll() over every descriptor the process waits on (the
// display's connection, timers, the signal pipe, the screen-reader bus),
// work posted to run on the loop's next turn, and hooks that run before each
// wait for a loop of someone else's (GLib's) that has descriptors and a
// deadline of its own.
//
// There is one registry of descriptors per process: everything, the
// accessibility module included, watches through the loop the backend owns,
// so that a descriptor is never watched twice by two copies of a registry
// that know nothing of each other. poll() has no limit on descriptor
// numbers, so nothing here has to be moved below 1024.
//
// Callbacks run from inside wait(); each may destroy its own watch, any
// other watch, or post more work. A destroyed watch never calls back again,
// not even later in the same pass.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace classlib::linuxdesktop {

// What to wait for on a descriptor; combine with |.
enum FdCondition : short { FdReadable = 1, FdWritable = 4 };

class EventLoop;

// One descriptor watched by the loop; destroying it stops the watch.
class FdWatch {
public:
    ~FdWatch();
    FdWatch(const FdWatch&) = delete;
    FdWatch& operator=(const FdWatch&) = delete;
    [[nodiscard]] int fd() const;
    // Changes what is waited for (0: nothing for now, the watch stays).
    void setConditions(short conditions);

private:
    friend class EventLoop;
    struct Entry;
    FdWatch(EventLoop& loop, std::shared_ptr<Entry> entry);
    EventLoop& loop_;
    std::shared_ptr<Entry> entry_;
};

// Runs before every wait; answers the longest the wait may take in
// milliseconds (-1: no limit of its own, 0: do not sleep).
class WaitHook {
public:
    ~WaitHook();
    WaitHook(const WaitHook&) = delete;
    WaitHook& operator=(const WaitHook&) = delete;

private:
    friend class EventLoop;
    struct Entry;
    WaitHook(EventLoop& loop, std::shared_ptr<Entry> entry);
    EventLoop& loop_;
    std::shared_ptr<Entry> entry_;
};

class EventLoop {
public:
    // `revents` holds the poll() result bits (POLLIN, POLLOUT, POLLHUP, ...).
    using FdCallback = std::function<void(short revents)>;

    EventLoop() = default;
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    // Null when `fd` is negative or `conditions` has neither bit. Several
    // watches on one descriptor each get their own callback.
    [[nodiscard]] std::unique_ptr<FdWatch> watch(int fd, short conditions, FdCallback callback);

    // Runs `task` on the loop's next turn, in the order posted; never from
    // inside this call. Work posted from posted work runs on the turn after.
    void post(std::function<void()> task);

    [[nodiscard]] std::unique_ptr<WaitHook> beforeWait(std::function<int()> hook);

    // One turn: runs the posted work that is due, then the hooks, then waits
    // up to `timeoutMs` (-1: until something happens; 0 when work is
    // posted) and calls back every descriptor that is ready. False when
    // nothing ran and there was nothing at all to wait for: the wait would
    // have been for ever.
    bool turn(int timeoutMs = -1);

    // How many descriptors are watched now (for tests and the loop's end).
    [[nodiscard]] std::size_t watchCount() const { return watches_.size(); }
    [[nodiscard]] bool hasPosted() const { return !posted_.empty(); }

private:
    friend class FdWatch;
    friend class WaitHook;
    void remove(const FdWatch::Entry* entry);
    void remove(const WaitHook::Entry* entry);
    // True if there was any.
    bool runPosted();

    std::vector<std::shared_ptr<FdWatch::Entry>> watches_;
    std::vector<std::shared_ptr<WaitHook::Entry>> hooks_;
    std::deque<std::function<void()>> posted_;
};

}  // namespace classlib::linuxdesktop
