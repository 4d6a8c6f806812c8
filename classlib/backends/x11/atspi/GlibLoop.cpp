#include "classlib/backends/x11/atspi/GlibLoop.h"

#include <poll.h>

#include <utility>

#include <FL/Fl.H>

namespace classlib::x11 {
namespace {

// How many prepare-dispatch rounds one pass may run while GLib keeps saying
// that more is ready; then FLTK gets its turn (input, painting) and the next
// pass goes on.
constexpr int kRoundsPerPass = 8;

// A descriptor that the loop cannot watch is looked at this often instead.
constexpr double kUnwatchedRecheckSeconds = 0.1;

int LoopConditions(gushort events) {
    int conditions = 0;
    if ((events & (G_IO_IN | G_IO_HUP | G_IO_ERR)) != 0) conditions |= FdReadable;
    if ((events & G_IO_OUT) != 0) conditions |= FdWritable;
    if ((events & G_IO_PRI) != 0) conditions |= FdException;
    return conditions;
}

}  // namespace

GlibLoop::GlibLoop(std::shared_ptr<LoopState> loop)
    : loop_(std::move(loop)), context_(g_main_context_default()) {
    // The GUI thread owns the context for as long as we run it.
    g_main_context_acquire(context_);
    Fl::add_check(&GlibLoop::onCheck, this);
}

GlibLoop::~GlibLoop() {
    Fl::remove_check(&GlibLoop::onCheck, this);
    Fl::remove_timeout(&GlibLoop::onDeadline, this);
    watched_.clear();
    g_main_context_release(context_);
}

void GlibLoop::onCheck(void* self) { static_cast<GlibLoop*>(self)->pass(); }

// It only wakes FLTK's loop, as a ready descriptor does; the check that
// follows every wake-up runs the pass.
void GlibLoop::onDeadline(void*) {}

void GlibLoop::pollNow() {
    for (GPollFD& p : fds_) p.revents = 0;
    if (fds_.empty()) return;
    // GPollFD has pollfd's layout on Unix (GLib checks it when it builds).
    static_assert(sizeof(GPollFD) == sizeof(pollfd));
    (void)::poll(reinterpret_cast<pollfd*>(fds_.data()), fds_.size(), 0);
}

void GlibLoop::pass() {
    // GLib's callbacks may run code that waits in FLTK again (a nested
    // loop); that inner wait must not start a second pass over the same
    // query.
    if (running_) return;
    running_ = true;
    loop_->guarded([this] {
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
        gint timeout = -1;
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
                timeout = 0;  // more is due: come back right after FLTK's turn
                break;
            }
            dispatchReady();
        }
        // What GLib ran may have asked the loop to end (a screen reader
        // pressed the close button) or queued work for FLTK; this pass runs
        // before FLTK's wait, so the wait must not sleep.
        if (dispatched) timeout = 0;
        if (!watchDescriptors()) {
            const gint recheck = static_cast<gint>(kUnwatchedRecheckSeconds * 1000);
            if (timeout < 0 || timeout > recheck) timeout = recheck;
        }
        setDeadline(timeout);
    });
    running_ = false;
}

bool GlibLoop::watchDescriptors() {
    std::map<int, int> wanted;
    for (const GPollFD& p : fds_) {
        if (p.fd >= 0) wanted[p.fd] |= LoopConditions(p.events);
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
        std::unique_ptr<FdWatch> watch = FdWatch::start(fd, conditions, [](int) {});
        if (watch == nullptr) {
            unwatched = true;  // beyond what select() can hold
            continue;
        }
        watched_[fd] = {conditions, std::move(watch)};
    }
    return !unwatched;
}

void GlibLoop::setDeadline(gint timeoutMs) {
    Fl::remove_timeout(&GlibLoop::onDeadline, this);
    if (timeoutMs >= 0) Fl::add_timeout(timeoutMs / 1000.0, &GlibLoop::onDeadline, this);
}

}  // namespace classlib::x11
