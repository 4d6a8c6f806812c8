/*
 * Puts one program window into the page as a canvas and turns browser events into calls on its
 * WindowEvents. The page's callbacks do not call the program themselves: they go through post(),
 * which queues the call and wakes the loop. Painting runs the other way: changes gather in
 * pending_, and the loop calls paintPending() when it has no other work. The active flag and the
 * count of held buttons change in the callbacks, so they follow the page even while queued events
 * wait.
 */
#include "classlib/backends/web/WebWindow.h"

#include <emscripten.h>

#include <cmath>
#include <utility>

#include "classlib/backends/web/KeyMapping.h"
#include "classlib/backends/web/WebCanvas.h"

// The window's elements in the page's host element (#shingo, else the
// body), hidden until shown. Pointer capture keeps a held button's moves and
// release with the canvas wherever the pointer goes.
EM_JS(void, shingo_web_create_window, (int id), {
    const host = document.getElementById('shingo') || document.body;
    const root = document.createElement('div');
    root.id = 'shingo-window-' + id;
    root.className = 'shingo-window';
    root.tabIndex = -1;
    root.hidden = true;
    const canvas = document.createElement('canvas');
    canvas.id = 'shingo-canvas-' + id;
    canvas.className = 'shingo-canvas';
    canvas.setAttribute('aria-hidden', 'true');
    canvas.addEventListener('pointerdown', (e) => {
        if (e.pointerType === 'mouse') canvas.setPointerCapture(e.pointerId);
    });
    canvas.addEventListener('contextmenu', (e) => e.preventDefault());
    const mirror = document.createElement('div');
    mirror.className = 'shingo-mirror';
    root.append(canvas, mirror);
    host.appendChild(root);
    Module.shingoWindows.set(id, {
        root, canvas, mirror, ctx: canvas.getContext('2d'), dpr: window.devicePixelRatio || 1,
        width: 0, height: 0, lamps: new Map(), images: new Map(),
    });
});
// Removing the root takes the canvas and the mirror with it. An id that is already gone is
// ignored.
EM_JS(void, shingo_web_destroy_window, (int id), {
    const w = Module.shingoWindows.get(id);
    if (!w) return;
    w.root.remove();
    Module.shingoWindows.delete(id);
});
// Sizes the canvas to the client area in CSS pixels and its backing store
// to the device's pixels; a new scale drops the pictures made for the old.
EM_JS(void, shingo_web_size_window, (int id, int width, int height), {
    const w = Module.shingoWindows.get(id);
    const dpr = window.devicePixelRatio || 1;
    if (dpr !== w.dpr) {
        // Lamps are rendered at the device scale: one made at a ratio of 1 would be stretched and
        // blurred at 2.
        w.lamps.clear();
        w.dpr = dpr;
    }
    w.width = width;
    w.height = height;
    w.canvas.style.width = width + 'px';
    w.canvas.style.height = height + 'px';
    w.root.style.width = width + 'px';
    w.root.style.height = height + 'px';
    w.canvas.width = Math.max(1, Math.round(width * dpr));
    w.canvas.height = Math.max(1, Math.round(height * dpr));
});
EM_JS(int, shingo_web_scale_changed, (int id), {
    const w = Module.shingoWindows.get(id);
    return (window.devicePixelRatio || 1) !== w.dpr ? 1 : 0;
});
// The root is unhidden before it is focused because a hidden element cannot take the focus. Its
// tabIndex of -1 is what lets a plain div be focused from script.
EM_JS(void, shingo_web_show_window, (int id, int visible), {
    const w = Module.shingoWindows.get(id);
    w.root.hidden = !visible;
    // The program has the keyboard when its window opens, as on a desktop.
    if (visible) w.root.focus({ preventScroll: true });
});
EM_JS(void, shingo_web_refocus, (int id), { Module.shingoA11y.refocus(id); });
// For the benchmarks: when the window's first complete frame was drawn.
EM_JS(void, shingo_web_mark_first_frame, (), { performance.mark('shingo-first-frame'); });
EM_JS(int, shingo_web_page_has_focus, (), { return document.hasFocus() ? 1 : 0; });
EM_JS(void, shingo_web_set_title, (const char* utf8), { document.title = UTF8ToString(utf8); });
EM_JS(void, shingo_web_set_favicon, (int width, int height, const std::uint32_t* argb), {
    const canvas = Module.shingoPictureCanvas(argb, width, height, true);
    let link = document.querySelector('link[rel="icon"]');
    if (!link) {
        // A link is added only if the page has none; later icons reuse it.
        link = document.createElement('link');
        link.rel = 'icon';
        document.head.appendChild(link);
    }
    link.type = 'image/png';
    link.href = canvas.toDataURL('image/png');
});
// Adds the canvas's place in the viewport to the browser window's place on the screen: 40.4 and
// 100 give 140.
EM_JS(int, shingo_web_window_left, (int id), {
    const w = Module.shingoWindows.get(id);
    return Math.round(w.canvas.getBoundingClientRect().left + window.screenX);
});
EM_JS(int, shingo_web_window_top, (int id), {
    const w = Module.shingoWindows.get(id);
    return Math.round(w.canvas.getBoundingClientRect().top + window.screenY);
});

namespace classlib::web {
namespace {

// These are the DOM's button numbers, where 1 is the middle button and 2 the right. Others, such
// as back and forward, give nothing and are left to the browser.
std::optional<platform::MouseButton> mouseButton(unsigned short button) {
    switch (button) {
        case 0: return platform::MouseButton::Left;
        case 1: return platform::MouseButton::Middle;
        case 2: return platform::MouseButton::Right;
        default: return std::nullopt;
    }
}

}  // namespace

WebWindow::WebWindow(int id, platform::WindowEvents& events, WebLoop& loop, WebFonts& fonts)
    : id_(id),
      rootSelector_("#shingo-window-" + std::to_string(id)),
      canvasSelector_("#shingo-canvas-" + std::to_string(id)),
      events_(events),
      loop_(loop),
      fonts_(fonts),
      alive_(std::make_shared<WebWindow*>(this)) {
    // The elements must exist before the callbacks below are set, since Emscripten finds each
    // target by its selector.
    shingo_web_create_window(id_);
    const char* canvas = canvasSelector_.c_str();
    const char* root = rootSelector_.c_str();
    // `this` is handed over as the callbacks' user data, so the window must stay at one address
    // until the destructor unhooks them.
    emscripten_set_mousedown_callback(canvas, this, EM_FALSE, &WebWindow::onMouse);
    emscripten_set_mouseup_callback(canvas, this, EM_FALSE, &WebWindow::onMouse);
    emscripten_set_mousemove_callback(canvas, this, EM_FALSE, &WebWindow::onMouse);
    // Keys are taken at the root, which holds the focus; those pressed on elements inside it
    // bubble up to here.
    emscripten_set_keydown_callback(root, this, EM_FALSE, &WebWindow::onKey);
    emscripten_set_keyup_callback(root, this, EM_FALSE, &WebWindow::onKey);
    emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, &WebWindow::onFocus);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, &WebWindow::onFocus);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, &WebWindow::onResize);
    loop_.addWindow(*this);
}

WebWindow::~WebWindow() {
    *alive_ = nullptr;
    // The loop looks a window up in its list again before painting it, so one destroyed halfway
    // through a painting round is skipped.
    loop_.removeWindow(*this);
    const char* canvas = canvasSelector_.c_str();
    const char* root = rootSelector_.c_str();
    // A null callback removes the handler. This comes before the elements are destroyed, while the
    // selectors still find them.
    emscripten_set_mousedown_callback(canvas, nullptr, EM_FALSE, nullptr);
    emscripten_set_mouseup_callback(canvas, nullptr, EM_FALSE, nullptr);
    emscripten_set_mousemove_callback(canvas, nullptr, EM_FALSE, nullptr);
    emscripten_set_keydown_callback(root, nullptr, EM_FALSE, nullptr);
    emscripten_set_keyup_callback(root, nullptr, EM_FALSE, nullptr);
    emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
    emscripten_set_resize_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, nullptr);
    shingo_web_destroy_window(id_);
}

// Queued work can outlive the window, so it holds only a weak reference to the slot that the
// destructor clears. If the window is gone by the time the work runs, the event is dropped.
void WebWindow::post(bool isInput, std::function<void(platform::WindowEvents&)> deliver) {
    loop_.post(isInput, [alive = std::weak_ptr<WebWindow*>(alive_), deliver = std::move(deliver)] {
        const auto window = alive.lock();
        if (window && *window != nullptr) deliver((*window)->events_);
    });
    // Waking comes after queuing, so the loop finds the work when it resumes.
    wakeLoop();
}

// A page has one title, so with several windows the last caption set is the one shown.
void WebWindow::setCaption(std::string_view utf8) { shingo_web_set_title(std::string(utf8).c_str()); }

void WebWindow::setClientSize(platform::Size size) {
    size_ = size;
    shingo_web_size_window(id_, size.width, size.height);
    // Setting a canvas's width or height clears it, even to the same value, so the whole client
    // area has to be painted again.
    pending_ = platform::Rect{0, 0, size.width, size.height};
}

void WebWindow::setIcon(const platform::Image& icon) {
    // The page reads width times height pixels, so an icon with a shorter buffer is ignored and
    // the present one stays.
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
    // If the page already has the focus, no focus event will come to report it, and one that came
    // while the window was hidden was ignored by onFocus. The news is queued, so the program hears
    // it from the loop and not inside show().
    if (shingo_web_page_has_focus() != 0) {
        active_ = true;
        post(false, [](platform::WindowEvents& events) { events.activeChanged(true); });
    }
}

void WebWindow::hide() {
    shown_ = false;
    shingo_web_show_window(id_, 0);
}

void WebWindow::invalidate(const platform::Rect& rect) {
    // pending_ is one rectangle, so two changes far apart are painted as the area spanning both.
    // Nothing is woken here: the loop gets to the painting once its queue and due ticks are done.
    pending_ = pending_.united(rect.intersected(platform::Rect{0, 0, size_.width, size_.height}));
}

platform::Point WebWindow::screenOrigin() const {
    return {shingo_web_window_left(id_), shingo_web_window_top(id_)};
}

void WebWindow::paintPending() {
    if (!shown_ || pending_.empty()) return;
    // Emptied before painting starts, so an area invalidated by the paint handler itself is kept
    // for a later round and not wiped out afterwards.
    const platform::Rect dirty = std::exchange(pending_, platform::Rect{});
    {
        // The inner scope ends the canvas, and with it the paint pass, before the first frame is
        // marked.
        WebCanvas canvas(id_, dirty, fonts_);
        events_.paint(canvas, dirty);
    }
    if (!painted_) {
        painted_ = true;
        shingo_web_mark_first_frame();
    }
}

void WebWindow::deviceScaleMayHaveChanged() {
    // A resize that leaves the device pixel ratio alone needs nothing, as the client size is set
    // by the program and not by the page.
    if (shingo_web_scale_changed(id_) == 0) return;
    shingo_web_size_window(id_, size_.width, size_.height);
    pending_ = platform::Rect{0, 0, size_.width, size_.height};
    // This runs in a page callback while the loop may be waiting, so the repaint would not happen
    // until some other event without this.
    wakeLoop();
}

EM_BOOL WebWindow::onMouse(int type, const EmscriptenMouseEvent* event, void* self) {
    auto& window = *static_cast<WebWindow*>(self);
    // The event is valid only during the callback, so the position is copied into the queued work.
    // It is relative to the canvas.
    const platform::Point where{static_cast<int>(event->targetX), static_cast<int>(event->targetY)};
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
        window.post(true, [where](platform::WindowEvents& events) { events.mouseMove(where); });
        return EM_FALSE;
    }
    const std::optional<platform::MouseButton> button = mouseButton(event->button);
    if (!button) return EM_FALSE;
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) {
        // Counts presses so that a release can be matched with one: onFocus sets the count to 0
        // when the page loses the focus.
        ++window.buttonsHeld_;
        // The page's focus goes back to the program's window (a press keeps
        // it where it was otherwise, or takes it to the page's body).
        shingo_web_refocus(window.id_);
        window.post(true, [where, b = *button](platform::WindowEvents& events) { events.mouseDown(where, b); });
        // EM_TRUE stops the browser's own response to the press, such as starting a text
        // selection.
        return EM_TRUE;
    }
    // A release without a counted press is not passed on. After a press and a loss of focus the
    // program has already had captureLost, so the late release must not reach it as a mouseUp.
    if (window.buttonsHeld_ == 0) return EM_FALSE;
    --window.buttonsHeld_;
    window.post(true, [where, b = *button](platform::WindowEvents& events) { events.mouseUp(where, b); });
    return EM_TRUE;
}

EM_BOOL WebWindow::onKey(int type, const EmscriptenKeyboardEvent* event, void* self) {
    auto& window = *static_cast<WebWindow*>(self);
    const platform::KeyEvent key =
        mapDomKey({event->key, event->code, event->shiftKey != 0, event->ctrlKey != 0, event->altKey != 0});
    // Keys with no mapping stay entirely with the browser, and the program does not hear of them.
    if (key.key == platform::Key::Other) return EM_FALSE;
    if (type == EMSCRIPTEN_EVENT_KEYDOWN)
        window.post(true, [key](platform::WindowEvents& events) { events.keyDown(key); });
    else
        window.post(true, [key](platform::WindowEvents& events) { events.keyUp(key); });
    // The key has been queued either way; this answer only decides whether the browser acts on it
    // too.
    return programTakesKey(key) ? EM_TRUE : EM_FALSE;
}

EM_BOOL WebWindow::onFocus(int type, const EmscriptenFocusEvent* /*event*/, void* self) {
    auto& window = *static_cast<WebWindow*>(self);
    const bool active = type == EMSCRIPTEN_EVENT_FOCUS;
    // Only real changes go on. A focus event after show() has already set active_ would otherwise
    // tell the program twice.
    if (!window.shown_ || active == window.active_) return EM_FALSE;
    window.active_ = active;
    // A release may never arrive once the focus is gone, so the press is ended here, and
    // captureLost is queued ahead of activeChanged.
    if (!active && window.buttonsHeld_ > 0) {
        window.buttonsHeld_ = 0;
        window.post(false, [](platform::WindowEvents& events) { events.captureLost(); });
    }
    // Not posted as input, so it gets through while a message box is open, when the loop drops
    // input.
    window.post(false, [active](platform::WindowEvents& events) { events.activeChanged(active); });
    return EM_FALSE;
}

EM_BOOL WebWindow::onResize(int /*type*/, const EmscriptenUiEvent* /*event*/, void* self) {
    static_cast<WebWindow*>(self)->deviceScaleMayHaveChanged();
    return EM_FALSE;
}

}  // namespace classlib::web
