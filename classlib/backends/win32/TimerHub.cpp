#include "classlib/backends/win32/TimerHub.h"

#include <algorithm>
#include <stdexcept>

#include "classlib/backends/win32/TimerWatcher.h"

namespace classlib::win32 {
namespace {

constexpr wchar_t kClassName[] = L"ShingoTimerHub";
constexpr UINT kTickMessage = WM_APP + 1;

// How far ahead a timer's first tick is waited for before a paint: about
// the frame a paint would hold the next change for (PaintPacer), so the
// paint is late by no more than it would otherwise hold the step.
constexpr std::chrono::milliseconds kFirstTickAhead{15};

}  // namespace

TimerHub::TimerHub(LoopState& loop) : loop_(loop) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &TimerHub::windowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kClassName;
    // A second backend in the same process finds the class registered.
    if (RegisterClassExW(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw std::runtime_error("cannot register the timer window class");
    window_ = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, this);
    if (window_ == nullptr) throw std::runtime_error("cannot create the timer window");
    try {
        watcher_ = std::make_unique<TimerWatcher>(activity_);
    } catch (...) {
        DestroyWindow(window_);
        throw;
    }
}

TimerHub::~TimerHub() {
    // The watcher goes first: it posts to the window.
    watcher_.reset();
    // Any tick still queued finds no window and is dropped with the queue.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
}

void TimerHub::Channel::post() {
    if (queued.exchange(true)) return;
    if (!PostMessageW(target, kTickMessage, static_cast<WPARAM>(id), 0)) queued = false;
}

std::shared_ptr<TimerHub::Channel> TimerHub::add(std::function<void()> tick, HANDLE timer,
                                                 std::chrono::steady_clock::time_point firstDue) {
    auto channel = std::make_shared<Channel>();
    channel->target = window_;
    channel->id = nextId_++;
    channel->timer = timer;
    // The watcher waits on fewer handles than the loop can (whose one wait
    // takes MAXIMUM_WAIT_OBJECTS, one of them the message queue's), so the
    // loop waits on every timer the watcher takes.
    if (timer != nullptr && !watcher_->watch(channel)) return nullptr;
    timers_.emplace(channel->id,
                    Entry{channel, std::make_shared<const std::function<void()>>(std::move(tick)), firstDue});
    return channel;
}

void TimerHub::remove(std::uintptr_t id) {
    const auto found = timers_.find(id);
    if (found == timers_.end()) return;
    if (found->second.channel->timer != nullptr) watcher_->forget(id);
    timers_.erase(found);
}

void TimerHub::deliver(std::uintptr_t id) {
    // A tick that was queued before its timer stopped finds nothing here
    // and is dropped: no tick after a timer is destroyed.
    const auto found = timers_.find(id);
    if (found == timers_.end()) return;
    // The next expiration may queue a tick again from now on, even while
    // this one runs.
    found->second.channel->queued = false;
    found->second.ticked = true;
    const std::shared_ptr<const std::function<void()>> tick = found->second.tick;
    loop_.guarded([&] { (*tick)(); });
}

bool TimerHub::waitForTickOrMessage() {
    handles_.clear();
    handleIds_.clear();
    for (const auto& [id, entry] : timers_) {
        if (entry.channel->timer == nullptr) continue;
        handles_.push_back(entry.channel->timer);
        handleIds_.push_back(id);
    }
    // The wait reports the first of several expired handles; starting
    // each turn at another one keeps a busy timer from starving the rest.
    const std::uint64_t turn = activity_->turns.load(std::memory_order_relaxed);
    if (!handles_.empty()) {
        const auto first = static_cast<std::ptrdiff_t>(turn % handles_.size());
        std::rotate(handles_.begin(), handles_.begin() + first, handles_.end());
        std::rotate(handleIds_.begin(), handleIds_.begin() + first, handleIds_.end());
    }
    const auto count = static_cast<DWORD>(handles_.size());
    activity_->waiting = true;
    const DWORD woken = MsgWaitForMultipleObjectsEx(count, handles_.data(), INFINITE, QS_ALLINPUT,
                                                    MWMO_INPUTAVAILABLE);
    activity_->waiting = false;
    activity_->turns = turn + 1;
    if (woken == WAIT_FAILED) return false;
    if (woken < WAIT_OBJECT_0 + count) deliver(handleIds_[woken - WAIT_OBJECT_0]);
    return true;
}

void TimerHub::tickBeforeFirstPaint() {
    const auto now = std::chrono::steady_clock::now();
    handles_.clear();
    handleIds_.clear();
    auto last = now;
    for (const auto& [id, entry] : timers_) {
        if (entry.ticked || entry.channel->timer == nullptr || entry.firstDue - now > kFirstTickAhead) continue;
        handles_.push_back(entry.channel->timer);
        handleIds_.push_back(id);
        last = std::max(last, entry.firstDue);
    }
    if (handles_.empty()) return;
    // A millisecond more than the latest of them is due, for a system
    // clock that is late; any message but the paint ends the wait.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(last - now) + std::chrono::milliseconds{1};
    const auto count = static_cast<DWORD>(handles_.size());
    const DWORD woken = MsgWaitForMultipleObjectsEx(count, handles_.data(), static_cast<DWORD>(wait.count()),
                                                    QS_ALLINPUT & ~QS_PAINT, MWMO_INPUTAVAILABLE);
    if (woken < WAIT_OBJECT_0 + count) deliver(handleIds_[woken - WAIT_OBJECT_0]);
}

LRESULT CALLBACK TimerHub::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    } else if (message == kTickMessage) {
        if (auto* hub = reinterpret_cast<TimerHub*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
            hub->deliver(static_cast<std::uintptr_t>(wParam));
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace classlib::win32
