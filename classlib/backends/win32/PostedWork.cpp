#include "classlib/backends/win32/PostedWork.h"

#include <stdexcept>
#include <utility>

namespace classlib::win32 {
namespace {

constexpr wchar_t kClassName[] = L"ShingoPostedWork";
constexpr UINT kRunDue = WM_APP + 1;

}  // namespace

PostedWork::PostedWork(LoopState& loop) : loop_(loop) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &PostedWork::windowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kClassName;
    // A second backend in the same process finds the class registered.
    if (RegisterClassExW(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw std::runtime_error("cannot register the posted work's window class");
    window_ = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, this);
    if (window_ == nullptr) throw std::runtime_error("cannot create the posted work's window");
}

PostedWork::~PostedWork() {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
}

void PostedWork::post(std::function<void()> task) {
    waiting_.push_back(std::move(task));
    // A queue that is full now takes the message with a later post.
    if (!messageQueued_) messageQueued_ = PostMessageW(window_, kRunDue, 0, 0) != FALSE;
}

void PostedWork::runDue() {
    messageQueued_ = false;
    // Only what waits now: work that this work posts comes with the next
    // message, after the input that came meanwhile.
    std::deque<std::function<void()>> due;
    due.swap(waiting_);
    for (auto& task : due) loop_.guarded(task);
}

LRESULT CALLBACK PostedWork::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<PostedWork*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self != nullptr && message == kRunDue) {
        self->runDue();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace classlib::win32
