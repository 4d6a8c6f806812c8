#pragma once
// A top-level window in the page: a <div> holding the <canvas> the library
// draws on (its pixels the screen's device pixels, the client area's one to
// one) and the mirror of its accessible tree. Keys come through
// Emscripten's html5.h callbacks, the pointer (mouse, touch, pen) and the
// screen's scale through js/window.js; both only queue them for the loop.

#include <emscripten/html5.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "classlib/backends/web/WebFonts.h"
#include "classlib/backends/web/WebLoop.h"
#include "classlib/platform/Backend.h"

namespace classlib::web {

class WebWindow final : public platform::NativeWindow {
public:
    WebWindow(int id, platform::WindowEvents& events, WebLoop& loop, WebFonts& fonts);
    ~WebWindow() override;
    WebWindow(const WebWindow&) = delete;
    WebWindow& operator=(const WebWindow&) = delete;

    void setCaption(std::string_view utf8) override;
    void setClientSize(platform::Size size) override;
    void setIcon(const platform::Image& icon) override;
    void show(platform::ShowState state) override;
    void hide() override;
    void invalidate(const platform::Rect& rect) override;
    [[nodiscard]] platform::Size clientSize() const override { return size_; }
    [[nodiscard]] platform::Point screenOrigin() const override;

    [[nodiscard]] int id() const { return id_; }
    // Paints what was invalidated, as the loop does when it is idle.
    void paintPending();
    [[nodiscard]] bool hasPendingPaint() const { return shown_ && !pending_.empty(); }
    // From js/window.js: a pointer's press (button 0-2), move, release or
    // loss, at client pixel `where`; the screen's new resolution.
    void pointerFromPage(int type, platform::Point where, int button);
    void screenDpiFromPage(int dpi);

private:
    static EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* event, void* self);
    static EM_BOOL onFocus(int type, const EmscriptenFocusEvent* event, void* self);
    // Queues `deliver` for the loop; it is dropped if the window is gone by then.
    void post(bool isInput, std::function<void(platform::WindowEvents&)> deliver);

    int id_;
    std::string rootSelector_;
    platform::WindowEvents& events_;
    WebLoop& loop_;
    WebFonts& fonts_;
    platform::Size size_;
    platform::Rect pending_;
    bool shown_ = false;
    bool active_ = false;
    bool painted_ = false;
    int buttonsHeld_ = 0;
    // Queued work refers to the window through this; the destructor clears it.
    std::shared_ptr<WebWindow*> alive_;
};

}  // namespace classlib::web
