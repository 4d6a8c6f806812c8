/*
 * Adapts FLTK's callbacks to the handles the accessibility bridge holds. Each handle made here
 * registers or owns its callback when constructed and withdraws it when destroyed, so the caller
 * keeps a callback alive by keeping its handle. FLTK gets the handle's own address as callback
 * argument, which is how the static functions find their object.
 */
#include "classlib/backends/x11/FltkBridgeLoop.h"

#include <utility>

#include <FL/Fl.H>

#include "classlib/backends/x11/FdWatch.h"

namespace classlib::x11 {
namespace {

class Watch final : public linuxdesktop::BridgeLoop::Handle {
public:
    explicit Watch(std::unique_ptr<FdWatch> watch) : watch_(std::move(watch)) {}

private:
    std::unique_ptr<FdWatch> watch_;
};

// A check runs after every FLTK wait and before the next; the hook's
// answer becomes a timeout that only wakes FLTK's loop (the check that
// follows the wake-up runs the hook again).
class Check final : public linuxdesktop::BridgeLoop::Handle {
public:
    explicit Check(std::function<int()> hook) : hook_(std::move(hook)) { Fl::add_check(&Check::onCheck, this); }
    ~Check() override {
        // FLTK matches entries by function and argument together, so other live handles of this
        // class keep theirs.
        Fl::remove_check(&Check::onCheck, this);
        Fl::remove_timeout(&Check::onDeadline, this);
    }
    Check(const Check&) = delete;
    Check& operator=(const Check&) = delete;

private:
    static void onCheck(void* self) {
        auto* check = static_cast<Check*>(self);
        const int ms = check->hook_();
        // Dropping the previous deadline first leaves at most one pending per handle, however
        // often the loop turns.
        Fl::remove_timeout(&Check::onDeadline, self);
        // A negative answer sets no deadline; 0 wakes the loop at once, and 250 becomes 0.25 s.
        // Dividing by an integer 1000 would truncate that to 0.
        if (ms >= 0) Fl::add_timeout(ms / 1000.0, &Check::onDeadline, self);
    }
    static void onDeadline(void*) {}
    std::function<int()> hook_;
};

class Timeout final : public linuxdesktop::BridgeLoop::Handle {
public:
    Timeout(int ms, std::function<void()> call) : call_(std::move(call)) {
        Fl::add_timeout(ms / 1000.0, &Timeout::onTimeout, this);
    }
    // FLTK timeouts fire once, so after the call this finds nothing to remove; before it, this
    // cancels the call.
    ~Timeout() override { Fl::remove_timeout(&Timeout::onTimeout, this); }
    Timeout(const Timeout&) = delete;
    Timeout& operator=(const Timeout&) = delete;

private:
    static void onTimeout(void* self) {
        // The call may destroy this handle: it runs from a copy.
        const std::function<void()> call = static_cast<Timeout*>(self)->call_;
        call();
    }
    std::function<void()> call_;
};

}  // namespace

int FltkBridgeLoop::adopt(int fd) { return moveWithinLoopReach(fd); }

std::unique_ptr<linuxdesktop::BridgeLoop::Handle> FltkBridgeLoop::watch(int fd, short conditions,
                                                                       std::function<void()> ready) {
    // Bits other than these two are dropped.
    int fltkConditions = 0;
    if ((conditions & linuxdesktop::BridgeReadable) != 0) fltkConditions |= FdReadable;
    if ((conditions & linuxdesktop::BridgeWritable) != 0) fltkConditions |= FdWritable;
    std::unique_ptr<FdWatch> watch = FdWatch::start(fd, fltkConditions, [ready = std::move(ready)](int) { ready(); });
    // Null tells the caller that no watch was started and `ready` will not be called.
    if (!watch) return nullptr;
    return std::make_unique<Watch>(std::move(watch));
}

std::unique_ptr<linuxdesktop::BridgeLoop::Handle> FltkBridgeLoop::beforeWait(std::function<int()> hook) {
    return std::make_unique<Check>(std::move(hook));
}

std::unique_ptr<linuxdesktop::BridgeLoop::Handle> FltkBridgeLoop::after(int ms, std::function<void()> call) {
    return std::make_unique<Timeout>(ms, std::move(call));
}

}  // namespace classlib::x11
