/*
 * Ties one window of the program to its elements in the page. Requests from the program go
 * straight out through the small JavaScript functions, while keys, pointer, focus and scale
 * changes come in through callbacks that turn them into WindowEvents calls on the loop's queue, so
 * the program is not entered from a browser handler. Painting takes another path: invalidate()
 * gathers a rectangle in pending_, and the loop calls paintPending() once it has no work or ticks.
 * The shown, active and held-button state changes at once, ahead of the queued events that report
 * it.
 */
#include "classlib/backends/web/WebWindow.h"

#include <emscripten.h>

#include <cmath>
#include <utility>

#include "classlib/backends/web/KeyMapping.h"
#include "classlib/backends/web/WebCanvas.h"

// The window's elements, its size and place on the page, the pointer and
// the screen's scale: js/window.js.
EM_JS(void, shingo_web_create_window, (int id, void* self), { Module.shingoWindowPage.create(id, self); });
EM_JS(void, shingo_web_destroy_window, (int id), { Module.shingoWindowPage.destroy(id); });
// The client area, in the screen's device pixels.
EM_JS(void, shingo_web_size_window, (int id, int width, int height), {
    Module.shingoWindowPage.size(id, width, height);
});
EM_JS(void, shingo_web_leave_window, (int id), { Module.shingoWindowPage.leave(id); });
EM_JS(void, shingo_web_show_window, (int id, int visible), { Module.shingoWindowPage.show(id, visible !== 0); });
// For the benchmarks: when the window's first complete frame was drawn.
EM_JS(void, shingo_web_mark_first_frame, (), { performance.mark('shingo-first-frame'); });
EM_JS(int, shingo_web_page_has_focus, (), { return document.hasFocus() ? 1 : 0; });
EM_JS(void, shingo_web_set_title, (const char* utf8), { document.title = UTF8ToString(utf8); });
EM_JS(void, shingo_web_set_favicon, (int width, int height, const std::uint32_t* argb), {
    const canvas = Module.shingoPictureCanvas(argb, width, height, true);
    let link = document.querySelector('link[rel="icon"]');
    if (!link) {
        // Made only when the page has no icon link; later calls find this one and replace its
        // picture.
        link = document.createElement('link');
        link.rel = 'icon';
        document.head.appendChild(link);
    }
    link.type = 'image/png';
    link.href = canvas.toDataURL('image/png');
});
// The canvas's place in the viewport plus the browser window's place on the screen: 100.4 and 50
// give 150.
EM_JS(int, shingo_web_window_left, (int id), {
    const w = Module.shingoWindows.get(id);
    return Math.round(w.canvas.getBoundingClientRect().left + window.screenX);
});
EM_JS(int, shingo_web_window_top, (int id), {
    const w = Module.shingoWindows.get(id);
    return Math.round(w.canvas.getBoundingClientRect().top + window.screenY);
});

extern "C" EMSCRIPTEN_KEEPALIVE void shingo_web_pointer(classlib::web::WebWindow* window, int type, int x, int y,
                                                       int button) {
    window->pointerFromPage(type, {x, y}, button);
}
extern "C" EMSCRIPTEN_KEEPALIVE void shingo_web_scale_changed(classlib::web::WebWindow* window, int dpi) {
    window->screenDpiFromPage(dpi);
}

namespace classlib::web {
namespace {

std::optional<platform::MouseButton> mouseButton(int button) {
    switch (button) {
        case 0: return platform::MouseButton::Left;
        case 1: return platform::MouseButton::Middle;
        case 2: return platform::MouseButton::Right;
        // Further buttons, such as 3 or 4, give no value, and the caller drops the press or
        // release.
        default: return std::nullopt;
    }
}

// What js/window.js says a pointer did.
enum PointerEvent { kPointerDown = 0, kPointerMove = 1, kPointerUp = 2, kPointerLost = 3 };

}  // namespace

WebWindow::WebWindow(int id, platform::WindowEvents& events, WebLoop& loop, WebFonts& fonts)
    : id_(id),
      rootSelector_("#shingo-window-" + std::to_string(id)),
      events_(events),
      loop_(loop),
      fonts_(fonts),
      alive_(std::make_shared<WebWindow*>(this)) {
    // The elements come first, because Emscripten looks the selector up when a handler is
    // registered. For id 3 it is "#shingo-window-3".
    shingo_web_create_window(id_, this);
    const char* root = rootSelector_.c_str();
    emscripten_set_keydown_callback(root, this, EM_FALSE, &WebWindow::onKey);
    emscripten_set_keyup_callback(root, this, EM_FALSE, &WebWindow::onKey);
    emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, &WebWindow::onFocus);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, &WebWindow::onFocus);
    loop_.addWindow(*this);
}

WebWindow::~WebWindow() {
    *alive_ = nullptr;
    // From here a paint round already under way skips this window, as the loop checks its list
    // before each one.
    loop_.removeWindow(*this);
    const char* root = rootSelector_.c_str();
    emscripten_set_keydown_callback(root, nullptr, EM_FALSE, nullptr);
    emscripten_set_keyup_callback(root, nullptr, EM_FALSE, nullptr);
    emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
    shingo_web_destroy_window(id_);
}

void WebWindow::post(bool isInput, std::function<void(platform::WindowEvents&)> deliver) {
    // The weak pointer lets queued work outlive the window without keeping anything of it in use.
    loop_.post(isInput, [alive = std::weak_ptr<WebWindow*>(alive_), deliver = std::move(deliver)] {
        const auto window = alive.lock();
        // Both tests count: if a delivery destroys the window and then runs a nested loop, its own
        // lock still keeps the pointer's holder alive, but with null inside.
        if (window && *window != nullptr) deliver((*window)->events_);
    });
    wakeLoop();
}

// The copy supplies the terminating zero, which a string_view does not promise.
void WebWindow::setCaption(std::string_view utf8) { shingo_web_set_title(std::string(utf8).c_str()); }

void WebWindow::setClientSize(platform::Size size) {
    size_ = size;
    shingo_web_size_window(id_, size.width, size.height);
    // Replaces the old rectangle instead of joining it, since that one was clipped to the former
    // size and could reach past a smaller new one.
    pending_ = platform::Rect{0, 0, size.width, size.height};
}

void WebWindow::setIcon(const platform::Image& icon) {
    // The page gets a pointer and the two dimensions but no length, so a short buffer must stop
    // here: 16 by 16 needs at least 256 pixels.
    if (icon.width <= 0 || icon.height <= 0 ||
        icon.argb.size() < static_cast<std::size_t>(icon.width) * icon.height)
        return;
    shingo_web_set_favicon(icon.width, icon.height, icon.argb.data());
}

void WebWindow::show(platform::ShowState /*state*/) {
    // A page has no minimised or maximised state: the window is simply there.
    shown_ = true;
    shingo_web_show_window(id_, 1);
    pending_ = platform::Rect{0, 0, size_.width, size_.height};
    // A page that already has the focus sends no new focus event, so the activation is reported
    // here; otherwise onFocus() does it later.
    if (shingo_web_page_has_focus() != 0) {
        active_ = true;
        post(false, [](platform::WindowEvents& events) { events.activeChanged(true); });
    }
}

void WebWindow::hide() {
    // Rectangles still gather while hidden, but the loop sees nothing to paint until show() marks
    // the whole client area.
    shown_ = false;
    shingo_web_show_window(id_, 0);
}

void WebWindow::invalidate(const platform::Rect& rect) {
    // Does not wake the loop: work or a tick that invalidates is followed by another look at
    // pending_ before the loop waits.
    pending_ = pending_.united(rect.intersected(platform::Rect{0, 0, size_.width, size_.height}));
}

platform::Point WebWindow::screenOrigin() const {
    return {shingo_web_window_left(id_), shingo_web_window_top(id_)};
}

void WebWindow::paintPending() {
    if (!shown_ || pending_.empty()) return;
    // Emptied before painting, so that an area invalidated by the paint handler itself is kept for
    // a later round.
    const platform::Rect dirty = std::exchange(pending_, platform::Rect{});
    {
        WebCanvas canvas(id_, dirty, fonts_);
        events_.paint(canvas, dirty);
    }
    if (!painted_) {
        painted_ = true;
        shingo_web_mark_first_frame();
    }
}

void WebWindow::screenDpiFromPage(int dpi) {
    // The page shows the canvas at the new ratio already; the program lays
    // the window out for it and paints it again.
    post(false, [dpi](platform::WindowEvents& events) { events.screenDpiChanged(dpi); });
}

// buttonsHeld_ counts the presses passed on and not yet ended. Left and right down make 2; a loss
// then sets 0 and posts a single captureLost, and the two releases that may follow are dropped.
void WebWindow::pointerFromPage(int type, platform::Point where, int button) {
    switch (type) {
        case kPointerMove:
            post(true, [where](platform::WindowEvents& events) { events.mouseMove(where); });
            return;
        case kPointerDown:
            if (const std::optional<platform::MouseButton> b = mouseButton(button)) {
                ++buttonsHeld_;
                post(true, [where, b = *b](platform::WindowEvents& events) { events.mouseDown(where, b); });
            }
            return;
        case kPointerUp:
            // A release with no counted press, such as one begun outside the window, is not passed
            // on.
            if (const std::optional<platform::MouseButton> b = mouseButton(button); b && buttonsHeld_ > 0) {
                --buttonsHeld_;
                post(true, [where, b = *b](platform::WindowEvents& events) { events.mouseUp(where, b); });
            }
            return;
        case kPointerLost:
            if (buttonsHeld_ > 0) {
                buttonsHeld_ = 0;
                post(true, [](platform::WindowEvents& events) { events.captureLost(); });
            }
            return;
        default: return;
    }
}

EM_BOOL WebWindow::onKey(int type, const EmscriptenKeyboardEvent* event, void* self) {
    auto& window = *static_cast<WebWindow*>(self);
    // Mapped now and captured by value, because Emscripten's event is valid only during the
    // callback.
    const platform::KeyEvent key =
        mapDomKey({event->key, event->code, event->shiftKey != 0, event->ctrlKey != 0, event->altKey != 0});
    // Keys without a mapping are left to the browser and never reach the program.
    if (key.key == platform::Key::Other) return EM_FALSE;
    if (type == EMSCRIPTEN_EVENT_KEYDOWN)
        window.post(true, [key](platform::WindowEvents& events) { events.keyDown(key); });
    else
        window.post(true, [key](platform::WindowEvents& events) { events.keyUp(key); });
    // Esc does nothing in the program, so it is the keyboard's way out of
    // the window to the rest of the page (Tab and Shift+Tab go round the
    // program's controls, as on a desktop). The program still gets the key.
    if (type == EMSCRIPTEN_EVENT_KEYDOWN && leavesTheWindow(key)) shingo_web_leave_window(window.id_);
    // The browser needs its answer before the queued key is handled, so it depends on the key
    // alone. EM_TRUE suppresses the browser's default action.
    return programTakesKey(key) ? EM_TRUE : EM_FALSE;
}

EM_BOOL WebWindow::onFocus(int type, const EmscriptenFocusEvent* /*event*/, void* self) {
    auto& window = *static_cast<WebWindow*>(self);
    const bool active = type == EMSCRIPTEN_EVENT_FOCUS;
    // Ignores a repeat of the known state, for example the focus event after show() has already
    // reported the activation.
    if (!window.shown_ || active == window.active_) return EM_FALSE;
    window.active_ = active;
    // The release may now happen where the page cannot see it, so the press is ended here, before
    // the deactivation is queued. Posted as non-input, it gets through even while a message box is
    // open.
    if (!active && window.buttonsHeld_ > 0) {
        window.buttonsHeld_ = 0;
        window.post(false, [](platform::WindowEvents& events) { events.captureLost(); });
    }
    window.post(false, [active](platform::WindowEvents& events) { events.activeChanged(active); });
    return EM_FALSE;
}

}  // namespace classlib::web
