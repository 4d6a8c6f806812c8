#include "classlib/backends/linux/EventLoop.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace classlib::linuxdesktop {

struct FdWatch::Entry {
    int fd;
    short conditions;
    // Shared so that a callback which destroys its own watch keeps the
    // function it is running alive until it returns.
    std::shared_ptr<const EventLoop::FdCallback> callback;
    bool alive = true;
};

struct WaitHook::Entry {
    std::function<int()> hook;
    bool alive = true;
};

namespace {

short pollEvents(short conditions) {
    short events = 0;
    if ((conditions & FdReadable) != 0) events |= POLLIN;
    if ((conditions & FdWritable) != 0) events |= POLLOUT;
    return events;
}

// The shorter of two waits, where -1 is for ever.
int shorter(int a, int b) {
    if (a < 0) return b;
    if (b < 0) return a;
    return std::min(a, b);
}

}  // namespace

FdWatch::FdWatch(EventLoop& loop, std::shared_ptr<Entry> entry) : loop_(loop), entry_(std::move(entry)) {}

FdWatch::~FdWatch() {
    // A loop that went first has cut its watches off already.
    if (entry_->alive) loop_.remove(entry_.get());
}

int FdWatch::fd() const { return entry_->fd; }

void FdWatch::setConditions(short conditions) { entry_->conditions = conditions; }

WaitHook::WaitHook(EventLoop& loop, std::shared_ptr<Entry> entry) : loop_(loop), entry_(std::move(entry)) {}

WaitHook::~WaitHook() {
    if (entry_->alive) loop_.remove(entry_.get());
}

EventLoop::~EventLoop() {
    // Watches that outlive the loop would call into nothing; they are
    // cut off here and do nothing when destroyed later.
    for (auto& entry : watches_) entry->alive = false;
    for (auto& entry : hooks_) entry->alive = false;
}

std::unique_ptr<FdWatch> EventLoop::watch(int fd, short conditions, FdCallback callback) {
    if (fd < 0 || (conditions & (FdReadable | FdWritable)) == 0) return nullptr;
    auto entry = std::make_shared<FdWatch::Entry>(
        FdWatch::Entry{fd, conditions, std::make_shared<const FdCallback>(std::move(callback))});
    watches_.push_back(entry);
    return std::unique_ptr<FdWatch>(new FdWatch(*this, std::move(entry)));
}

std::unique_ptr<WaitHook> EventLoop::beforeWait(std::function<int()> hook) {
    auto entry = std::make_shared<WaitHook::Entry>(WaitHook::Entry{std::move(hook)});
    hooks_.push_back(entry);
    return std::unique_ptr<WaitHook>(new WaitHook(*this, std::move(entry)));
}

void EventLoop::remove(const FdWatch::Entry* entry) {
    const auto found = std::find_if(watches_.begin(), watches_.end(),
                                    [entry](const auto& held) { return held.get() == entry; });
    if (found == watches_.end()) return;  // the loop went first
    (*found)->alive = false;
    watches_.erase(found);
}

void EventLoop::remove(const WaitHook::Entry* entry) {
    const auto found =
        std::find_if(hooks_.begin(), hooks_.end(), [entry](const auto& held) { return held.get() == entry; });
    if (found == hooks_.end()) return;
    (*found)->alive = false;
    hooks_.erase(found);
}

void EventLoop::post(std::function<void()> task) { posted_.push_back(std::move(task)); }

bool EventLoop::runPosted() {
    // Only what was posted before this turn: work that posts more work
    // cannot keep the loop from waiting for ever.
    std::deque<std::function<void()>> due;
    due.swap(posted_);
    for (auto& task : due) task();
    return !due.empty();
}

bool EventLoop::turn(int timeoutMs) {
    const bool ranPosted = runPosted();
    int timeout = timeoutMs;
    const std::vector<std::shared_ptr<WaitHook::Entry>> hooks = hooks_;
    for (const auto& hook : hooks) {
        if (hook->alive) timeout = shorter(timeout, hook->hook());
    }
    if (!posted_.empty()) timeout = 0;

    // The set is taken now; a watch added by a callback of this pass is
    // waited for from the next one.
    const std::vector<std::shared_ptr<FdWatch::Entry>> taken = watches_;
    std::vector<pollfd> fds;
    std::vector<std::shared_ptr<FdWatch::Entry>> polled;
    fds.reserve(taken.size());
    for (const auto& entry : taken) {
        const short events = pollEvents(entry->conditions);
        if (events == 0) continue;
        fds.push_back(pollfd{entry->fd, events, 0});
        polled.push_back(entry);
    }
    if (fds.empty() && timeout < 0) return ranPosted;

    const int ready = ::poll(fds.data(), fds.size(), timeout);
    if (ready <= 0) return true;  // the deadline, or a signal (EINTR): the next turn sees what it did
    for (std::size_t i = 0; i < fds.size(); ++i) {
        if (fds[i].revents == 0) continue;
        const std::shared_ptr<FdWatch::Entry>& entry = polled[i];
        if (!entry->alive) continue;  // destroyed by an earlier callback of this pass
        const std::shared_ptr<const FdCallback> callback = entry->callback;
        (*callback)(fds[i].revents);
    }
    return true;
}

}  // namespace classlib::linuxdesktop
