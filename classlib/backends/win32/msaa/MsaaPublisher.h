#pragma once
// The Win32 backend's accessibility publisher: the library's accessible
// trees as Microsoft Active Accessibility objects, which Windows screen
// readers (NVDA, JAWS) read directly and Narrator reads through the
// system's MSAA-to-UI-Automation proxy.
//
// A client asks a form's window for its client object (WM_GETOBJECT with
// OBJID_CLIENT); the answer is the window's node as an IAccessible, handed
// over by LresultFromObject, with one object per control below it. Changes
// reach clients as WinEvents (NotifyWinEvent), told when the library
// reports them, which is once the handler that made them has finished.
//
// The objects live on the GUI thread (a single-threaded COM apartment):
// calls from other processes arrive as messages that any message loop of
// the thread dispatches, the error box's included. When a control or a
// window goes, its objects are cut off from it and from every client, and
// a call that still arrives answers CO_E_OBJNOTCONNECTED.

#include <windows.h>

#include <functional>
#include <unordered_map>
#include <vector>

#include "classlib/backends/win32/LoopState.h"
#include "classlib/platform/Accessibility.h"
#include "classlib/platform/Backend.h"

namespace classlib::win32 {

class AccessibleObject;

class MsaaPublisher final : public platform::AccessibilityPublisher {
public:
    explicit MsaaPublisher(LoopState& loop);
    ~MsaaPublisher() override;
    MsaaPublisher(const MsaaPublisher&) = delete;
    MsaaPublisher& operator=(const MsaaPublisher&) = delete;

    // platform::AccessibilityPublisher
    void windowAdded(platform::AccessibleNode& window, platform::NativeWindow& native) override;
    void windowRemoved(platform::AccessibleNode& window) override;
    void nodeRemoved(platform::AccessibleNode& node) override;
    void notify(const platform::AccessibleEvent& event) override;

    // A form window's answer to WM_GETOBJECT: its client object for
    // OBJID_CLIENT, 0 (let the system answer) for anything else.
    [[nodiscard]] LRESULT answerGetObject(HWND window, WPARAM wParam, LPARAM lParam);

    // A form window says which it is while windowAdded asks it (see there).
    void identify(HWND window) {
        if (identifying_) identified_ = window;
    }

    // For the objects.
    // The object of a node, made on first use; owned by the publisher
    // (not AddRef'ed for the caller).
    [[nodiscard]] AccessibleObject& ObjectFor(platform::AccessibleNode& node);
    // The window that shows a node, or null once it is gone.
    [[nodiscard]] HWND WindowOf(const platform::AccessibleNode& node) const;
    // Where a node's client coordinates start on the screen.
    [[nodiscard]] platform::Point ScreenOrigin(const platform::AccessibleNode& node) const;
    // Runs a client's request inside the loop's guard: no exception may
    // cross COM's frames.
    void Guarded(const std::function<void()>& request) { loop_.guarded(request); }

private:
    struct Window {
        HWND handle = nullptr;
        platform::NativeWindow* native = nullptr;
    };
    static LRESULT CALLBACK postWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void sendEvents();
    [[nodiscard]] const platform::AccessibleNode& RootOf(const platform::AccessibleNode& node) const;
    void Forget(platform::AccessibleNode& node);

    LoopState& loop_;
    bool identifying_ = false;
    HWND identified_ = nullptr;
    bool comStarted_ = false;
    HWND postWindow_ = nullptr;
    struct WinEvent {
        DWORD kind = 0;
        HWND window = nullptr;
        LONG child = CHILDID_SELF;
    };
    // WinEvents wait here for the loop (see notify).
    std::vector<WinEvent> events_;
    bool eventsPending_ = false;
    std::unordered_map<const platform::AccessibleNode*, Window> windows_;
    std::unordered_map<const platform::AccessibleNode*, AccessibleObject*> objects_;
};

}  // namespace classlib::win32
