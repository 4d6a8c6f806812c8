#include "classlib/backends/linux/atspi/GlibLoop.h"

#include <poll.h>

#include <utility>

namespace classlib::atspi {
namespace {

using linuxdesktop::BridgeReadable;
using linuxdesktop::BridgeWritable;

// How many prepare-dispatch rounds one pass may run while GLib keeps saying
// that more is ready; then the loop gets its turn (input, painting) and the
// next pass goes on.
constexpr int kRoundsPerPass = 8;

// A descriptor that the loop cannot watch is looked at this often instead.
constexpr gint kUnwatchedRecheckMs = 100;

short LoopConditions(gushort events) {
    short conditions = 0;
    if ((events & (G_IO_IN | G_IO_HUP | G_IO_ERR | G_IO_PRI)) != 0) conditions |= BridgeReadable;
    if ((events & G_IO_OUT) != 0) conditions |= BridgeWritable;
    return conditions;
}

}  // namespace

GlibLoop::GlibLoop(linuxdesktop::BridgeLoop& loop) : loop_(loop), context_(g_main_context_default()) {
    // The GUI thread owns the context for as long as we run it.
    g_main_context_acquire(context_);
    hook_ = loop_.beforeWait([this] { return run(); });
}

GlibLoop::~GlibLoop() {
    hook_.reset();
    wake_.reset();
    watched_.clear();
    g_main_context_release(context_);
}

void GlibLoop::pass() {
    (void)run();
    wake_ = loop_.after(0, [] {});
}

void GlibLoop::pollNow() {
    for (GPollFD& p : fds_) p.revents = 0;
    if (fds_.empty()) return;
    // GPollFD has pollfd's layout on Unix (GLib checks it when it builds).
    static_assert(sizeof(GPollFD) == sizeof(pollfd));
    (void)::poll(reinterpret_cast<pollfd*>(fds_.data()), fds_.size(), 0);
}

int GlibLoop::run() {
    // GLib's callbacks may run code that waits in the loop again (a nested
    // loop); that inner wait must not start a second pass over the same
    // query.
    if (running_) return -1;
    running_ = true;
    gint timeout = -1;
    loop_.guarded([&] {
        bool dispatched = false;
        auto dispatchReady = [&] {
            pollNow();
            if (g_main_context_check(context_, priority_, fds_.data(), static_cast<gint>(fds_.size()))) {
                g_main_context_dispatch(context_);
                dispatched = true;
            }
            queried_ = false;
        };
        if (queried_) dispatchReady();
        for (int round = 1;; ++round) {
            const gboolean ready = g_main_context_prepare(context_, &priority_);
            if (fds_.size() < 4) fds_.resize(4);
            for (;;) {
                const gint needed = g_main_context_query(context_, priority_, &timeout, fds_.data(),
                                                         static_cast<gint>(fds_.size()));
                if (static_cast<std::size_t>(needed) <= fds_.size()) {
                    fds_.resize(static_cast<std::size_t>(needed));
                    break;
                }
                fds_.resize(static_cast<std::size_t>(needed));
            }
            queried_ = true;
            if (!ready && timeout != 0) break;
            if (round == kRoundsPerPass) {
                timeout = 0;  // more is due: come back right after the loop's turn
                break;
            }
            dispatchReady();
        }
        // What GLib ran may have asked the loop to end (a screen reader
        // pressed the close button) or queued work for it; this pass runs
        // before the loop's wait, so the wait must not sleep.
        if (dispatched) timeout = 0;
        if (!watchDescriptors() && (timeout < 0 || timeout > kUnwatchedRecheckMs)) timeout = kUnwatchedRecheckMs;
    });
    running_ = false;
    return timeout;
}

bool GlibLoop::watchDescriptors() {
    std::map<int, short> wanted;
    for (const GPollFD& p : fds_) {
        if (p.fd >= 0) wanted[p.fd] = static_cast<short>(wanted[p.fd] | LoopConditions(p.events));
    }
    for (auto it = watched_.begin(); it != watched_.end();) {
        auto want = wanted.find(it->first);
        if (want == wanted.end() || want->second != it->second.conditions) {
            it = watched_.erase(it);
        } else {
            ++it;
        }
    }
    bool unwatched = false;
    for (const auto& [fd, conditions] : wanted) {
        if (watched_.contains(fd) || conditions == 0) continue;
        // A ready descriptor only has to wake the loop; the pass that
        // follows lets GLib read it.
        std::unique_ptr<linuxdesktop::BridgeLoop::Handle> watch = loop_.watch(fd, conditions, [] {});
        if (watch == nullptr) {
            unwatched = true;  // beyond what the loop can watch
            continue;
        }
        watched_[fd] = {conditions, std::move(watch)};
    }
    return !unwatched;
}

}  // namespace classlib::atspi
