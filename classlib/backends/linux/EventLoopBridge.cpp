#include "classlib/backends/linux/EventLoopBridge.h"

#include <memory>
#include <optional>
#include <utility>

namespace classlib::linuxdesktop {
namespace {

using Clock = std::chrono::steady_clock;

template <typename Held>
class Holder final : public BridgeLoop::Handle {
public:
    explicit Holder(std::unique_ptr<Held> held) : held_(std::move(held)) {}

private:
    std::unique_ptr<Held> held_;
};

// A call due at a time: the loop's wait is cut short for it, and it runs
// from the first turn at or after that time, once. It needs no descriptor
// of its own (a refused timerfd would leave a screen reader waiting).
class Deadline final : public BridgeLoop::Handle {
public:
    Deadline(EventLoop& loop, int ms, std::function<void()> call)
        : due_(Clock::now() + std::chrono::milliseconds(ms < 0 ? 0 : ms)), call_(std::move(call)) {
        hook_ = loop.beforeWait([this] { return check(); });
    }

private:
    int check() {
        if (done_) return -1;
        const Clock::time_point now = Clock::now();
        if (now < due_)
            return static_cast<int>(
                std::max<long long>(1, std::chrono::ceil<std::chrono::milliseconds>(due_ - now).count()));
        done_ = true;
        // The call may destroy this handle: it runs from a copy, and
        // nothing here is touched after it.
        const std::function<void()> call = call_;
        call();
        return 0;  // what it did may want the loop to look again at once
    }
    Clock::time_point due_;
    std::function<void()> call_;
    bool done_ = false;
    std::unique_ptr<WaitHook> hook_;
};

}  // namespace

std::unique_ptr<BridgeLoop::Handle> EventLoopBridge::watch(int fd, short conditions, std::function<void()> ready) {
    short wanted = 0;
    if ((conditions & BridgeReadable) != 0) wanted |= FdReadable;
    if ((conditions & BridgeWritable) != 0) wanted |= FdWritable;
    std::unique_ptr<FdWatch> watch = loop_.watch(fd, wanted, [ready = std::move(ready)](short) { ready(); });
    if (!watch) return nullptr;
    return std::make_unique<Holder<FdWatch>>(std::move(watch));
}

std::unique_ptr<BridgeLoop::Handle> EventLoopBridge::beforeWait(std::function<int()> hook) {
    return std::make_unique<Holder<WaitHook>>(loop_.beforeWait(std::move(hook)));
}

std::unique_ptr<BridgeLoop::Handle> EventLoopBridge::after(int ms, std::function<void()> call) {
    return std::make_unique<Deadline>(loop_, ms, std::move(call));
}

}  // namespace classlib::linuxdesktop
