#include "classlib/backends/win32/msaa/MsaaPublisher.h"

#include <oleacc.h>

#include <stdexcept>
#include <utility>

#include "classlib/backends/win32/msaa/AccessibleObject.h"

namespace classlib::win32 {
namespace {

constexpr wchar_t kPostClassName[] = L"ShingoAccessibilityPost";
constexpr UINT kSendEvents = WM_APP + 1;

using Kind = platform::AccessibleEvent::Kind;

}  // namespace

MsaaPublisher::MsaaPublisher(LoopState& loop) : loop_(loop) {
    // The objects live in this thread's single-threaded apartment: calls
    // from clients arrive through its message loops. A thread that already
    // chose otherwise still answers clients in its own process.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    comStarted_ = SUCCEEDED(com);

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &MsaaPublisher::postWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kPostClassName;
    if (RegisterClassExW(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        if (comStarted_) CoUninitialize();
        throw std::runtime_error("cannot register the accessibility window class");
    }
    postWindow_ = CreateWindowExW(0, kPostClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), this);
    if (postWindow_ == nullptr) {
        if (comStarted_) CoUninitialize();
        throw std::runtime_error("cannot create the accessibility window");
    }
}

MsaaPublisher::~MsaaPublisher() {
    for (auto& [node, object] : objects_) {
        object->disconnect();
        object->Release();
    }
    objects_.clear();
    SetWindowLongPtrW(postWindow_, GWLP_USERDATA, 0);
    DestroyWindow(postWindow_);
    if (comStarted_) CoUninitialize();
}

void MsaaPublisher::windowAdded(platform::AccessibleNode& window, platform::NativeWindow& native) {
    // `native` is the library's wrapper around one of our form windows, so
    // its type cannot tell which. Asked where it is, the form window behind
    // it names itself.
    identifying_ = true;
    identified_ = nullptr;
    (void)native.screenOrigin();
    identifying_ = false;
    windows_[&window] = Window{identified_, &native};
}

void MsaaPublisher::windowRemoved(platform::AccessibleNode& window) {
    for (platform::AccessibleNode* child : window.children()) Forget(*child);
    Forget(window);
    windows_.erase(&window);
}

void MsaaPublisher::nodeRemoved(platform::AccessibleNode& node) { Forget(node); }

void MsaaPublisher::Forget(platform::AccessibleNode& node) {
    const auto it = objects_.find(&node);
    if (it == objects_.end()) return;
    AccessibleObject* object = it->second;
    objects_.erase(it);
    object->disconnect();
    object->Release();
}

AccessibleObject& MsaaPublisher::ObjectFor(platform::AccessibleNode& node) {
    auto& slot = objects_[&node];
    if (slot == nullptr) slot = new AccessibleObject(*this, node);
    return *slot;
}

const platform::AccessibleNode& MsaaPublisher::RootOf(const platform::AccessibleNode& node) const {
    const platform::AccessibleNode* top = &node;
    while (top->parent() != nullptr) top = top->parent();
    return *top;
}

HWND MsaaPublisher::WindowOf(const platform::AccessibleNode& node) const {
    const auto it = windows_.find(&RootOf(node));
    return it == windows_.end() ? nullptr : it->second.handle;
}

platform::Point MsaaPublisher::ScreenOrigin(const platform::AccessibleNode& node) const {
    const auto it = windows_.find(&RootOf(node));
    return it == windows_.end() ? platform::Point{} : it->second.native->screenOrigin();
}

LRESULT MsaaPublisher::answerGetObject(HWND window, WPARAM wParam, LPARAM lParam) {
    // The object id is a signed 32-bit number; a 64-bit program receives it
    // zero-extended (OBJID_CLIENT is -4).
    const auto id = static_cast<LONG>(static_cast<DWORD>(lParam));
    if (id != static_cast<LONG>(OBJID_CLIENT)) return 0;
    for (auto& [node, entry] : windows_) {
        if (entry.handle != window) continue;
        AccessibleObject& object = ObjectFor(*const_cast<platform::AccessibleNode*>(node));
        const LRESULT result = LresultFromObject(__uuidof(IAccessible), wParam, object.dispatch());
        // A failure is an HRESULT, which the caller must not mistake for
        // an answer.
        return result > 0 ? result : 0;
    }
    return 0;
}

void MsaaPublisher::notify(const platform::AccessibleEvent& event) {
    if (event.node == nullptr) return;
    const HWND window = WindowOf(*event.node);
    if (window == nullptr) return;
    // The window itself is the client object; a control is its child by
    // its place among the window's controls, counted from 1.
    LONG child = CHILDID_SELF;
    if (const platform::AccessibleNode* parent = event.node->parent()) {
        const auto siblings = parent->children();
        LONG index = 1;
        for (const platform::AccessibleNode* sibling : siblings) {
            if (sibling == event.node) break;
            ++index;
        }
        if (index > static_cast<LONG>(siblings.size())) return;
        child = index;
    }
    DWORD winEvent = 0;
    switch (event.kind) {
        case Kind::NameChanged: winEvent = EVENT_OBJECT_NAMECHANGE; break;
        case Kind::DescriptionChanged: winEvent = EVENT_OBJECT_DESCRIPTIONCHANGE; break;
        // A label's text is its value for a client.
        case Kind::TextChanged:
        case Kind::ValueChanged: winEvent = EVENT_OBJECT_VALUECHANGE; break;
        case Kind::BoundsChanged: winEvent = EVENT_OBJECT_LOCATIONCHANGE; break;
        case Kind::StateChanged:
            if (event.state == platform::AccessibleState::Focused && event.on) {
                // A state change first, for the state itself, then the focus.
                events_.push_back({EVENT_OBJECT_STATECHANGE, window, child});
                winEvent = EVENT_OBJECT_FOCUS;
            } else {
                winEvent = EVENT_OBJECT_STATECHANGE;
            }
            break;
        // The status line, an alert object named with the message: NVDA
        // and JAWS speak an alert's name when it raises this, without
        // moving the focus. (EVENT_OBJECT_LIVEREGIONCHANGED as well would
        // have NVDA say it twice.)
        case Kind::Announcement: winEvent = EVENT_SYSTEM_ALERT; break;
    }
    events_.push_back({winEvent, window, child});
    // Sent from the loop, not from here: a change made by a client's own
    // call (a press, a new value) is reported while that call is still
    // being answered, and Wine stops delivering WinEvents to
    // out-of-context listeners that are sent from inside such a call.
    if (!eventsPending_) eventsPending_ = PostMessageW(postWindow_, kSendEvents, 0, 0) != FALSE;
}

void MsaaPublisher::sendEvents() {
    eventsPending_ = false;
    std::vector<WinEvent> events;
    events.swap(events_);
    for (const WinEvent& e : events) NotifyWinEvent(e.kind, e.window, OBJID_CLIENT, e.child);
}

LRESULT CALLBACK MsaaPublisher::postWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<MsaaPublisher*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self != nullptr && message == kSendEvents) {
        self->sendEvents();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace classlib::win32
