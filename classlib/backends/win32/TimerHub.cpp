#include "classlib/backends/win32/TimerHub.h"

#include <stdexcept>

namespace classlib::win32 {
namespace {

constexpr wchar_t kClassName[] = L"ShingoTimerHub";
constexpr UINT kTickMessage = WM_APP + 1;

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
}

TimerHub::~TimerHub() {
    // Any tick still queued finds no window and is dropped with the queue.
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
}

void TimerHub::Channel::post() {
    if (queued.exchange(true)) return;
    if (!PostMessageW(target, kTickMessage, static_cast<WPARAM>(id), 0)) queued = false;
}

std::shared_ptr<TimerHub::Channel> TimerHub::add(std::function<void()> tick) {
    auto channel = std::make_shared<Channel>();
    channel->target = window_;
    channel->id = nextId_++;
    timers_.emplace(channel->id, Entry{channel, std::make_shared<const std::function<void()>>(std::move(tick))});
    return channel;
}

void TimerHub::remove(std::uintptr_t id) { timers_.erase(id); }

void TimerHub::deliver(std::uintptr_t id) {
    // A tick that was queued before its timer stopped finds nothing here
    // and is dropped: no tick after a timer is destroyed.
    const auto found = timers_.find(id);
    if (found == timers_.end()) return;
    // The next expiration may queue a tick again from now on, even while
    // this one runs.
    found->second.channel->queued = false;
    const std::shared_ptr<const std::function<void()>> tick = found->second.tick;
    loop_.guarded([&] { (*tick)(); });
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
