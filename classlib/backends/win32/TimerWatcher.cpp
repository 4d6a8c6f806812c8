#include "classlib/backends/win32/TimerWatcher.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace classlib::win32 {
namespace {

// How often the thread looks whether the backend's loop still runs the
// ticks: a tick behind a message box that has just opened comes this much
// late, once.
constexpr DWORD kLookMs = 25;

}  // namespace

TimerWatcher::TimerWatcher(std::shared_ptr<const TimerHub::LoopActivity> loop) : loop_(std::move(loop)) {
    stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    changed_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    try {
        if (stop_ == nullptr || changed_ == nullptr) throw std::runtime_error("cannot create the timer thread's events");
        try {
            thread_ = std::thread(&TimerWatcher::run, this);
        } catch (const std::system_error&) {
            throw std::runtime_error("cannot start the timer thread");
        }
    } catch (...) {
        if (stop_ != nullptr) CloseHandle(stop_);
        if (changed_ != nullptr) CloseHandle(changed_);
        throw;
    }
}

TimerWatcher::~TimerWatcher() {
    SetEvent(stop_);
    thread_.join();
    for (const Watched& watched : watched_) CloseHandle(watched.timer);
    for (HANDLE timer : retired_) CloseHandle(timer);
    CloseHandle(stop_);
    CloseHandle(changed_);
}

bool TimerWatcher::watch(std::shared_ptr<TimerHub::Channel> channel) {
    HANDLE own = nullptr;
    {
        const std::lock_guard lock(mutex_);
        if (watched_.size() >= kMostTimers) return false;
        const HANDLE process = GetCurrentProcess();
        if (!DuplicateHandle(process, channel->timer, process, &own, SYNCHRONIZE, FALSE, 0)) return false;
        watched_.push_back({own, std::move(channel)});
    }
    SetEvent(changed_);
    return true;
}

void TimerWatcher::forget(std::uintptr_t id) {
    {
        const std::lock_guard lock(mutex_);
        const auto found = std::find_if(watched_.begin(), watched_.end(),
                                        [&](const Watched& watched) { return watched.channel->id == id; });
        if (found == watched_.end()) return;
        retired_.push_back(found->timer);
        watched_.erase(found);
    }
    SetEvent(changed_);
}

void TimerWatcher::takeChanges(std::vector<Watched>& watched) {
    const std::lock_guard lock(mutex_);
    watched = watched_;
    for (HANDLE timer : retired_) CloseHandle(timer);
    retired_.clear();
}

void TimerWatcher::run() {
    // The thread does nothing but wake and post, so it may run ahead of
    // the rest of a busy system: a late wake-up is a late step.
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
    std::vector<Watched> watched;
    std::vector<HANDLE> handles;
    bool serving = false;
    std::uint64_t seen = loop_->turns;
    for (;;) {
        handles.assign({stop_, changed_});
        if (serving)
            for (const Watched& each : watched) handles.push_back(each.timer);
        // With no timer there is nothing to look after.
        const DWORD timeout = serving || watched.empty() ? INFINITE : kLookMs;
        const DWORD woken = WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, timeout);
        if (woken == WAIT_OBJECT_0 + 1) {
            takeChanges(watched);
            continue;
        }
        const std::uint64_t turns = loop_->turns;
        if (woken == WAIT_TIMEOUT) {
            serving = turns == seen && !loop_->waiting;
        } else if (woken > WAIT_OBJECT_0 + 1 && woken < WAIT_OBJECT_0 + handles.size()) {
            watched[woken - WAIT_OBJECT_0 - 2].channel->post();
            serving = turns == seen;
        } else {
            return;  // stopped, or the wait failed
        }
        seen = turns;
    }
}

}  // namespace classlib::win32
