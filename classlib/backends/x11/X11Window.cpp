// FLTK's per-window record (Fl_X: the native window, the damaged region
// waiting to be repainted), which our flush() reads as FLTK's own does.
#define FL_INTERNALS

#include "classlib/backends/x11/X11Window.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/Xutil.h>
// The rectangles of a region; Xlib offers no call that lists them.
#include <X11/Xregion.h>

#include "classlib/backends/x11/KeyMapping.h"
#include "classlib/backends/x11/X11Canvas.h"

namespace classlib::x11 {

// The FLTK side of a window. It forwards input, focus, size and paint to the
// library's WindowEvents and keeps FLTK's own window behaviour out of the
// way: no Escape-to-close, no Tab navigation, no hiding on the close box.
//
// It keeps its own back buffer rather than being an Fl_Double_Window:
// where the server has the double-buffer extension, FLTK's double window
// swaps the whole window on every repaint, so each step of the lamps (two
// lamps changed) cost the server a copy of the entire client area. Here a
// repaint copies only the damaged region from the back buffer.
class SurfaceWindow final : public Fl_Window {
public:
    SurfaceWindow(platform::WindowEvents& events, std::string_view className, FontResolver& fonts,
                  std::shared_ptr<LoopState> loop)
        : Fl_Window(1, 1), events_(events), fonts_(fonts), loop_(std::move(loop)) {
        // Fl_Window's constructor opens the window as the current group; the
        // library draws every control itself, so nothing may be added to it.
        end();
        // Any size from 1x1 up, with no maximum, so the window manager
        // offers resizing and maximising. Without a resizable widget FLTK
        // would pin the size range to the size on every size() from the
        // program; the window itself (it has no children) is that widget.
        resizable(this);
        size_range(1, 1, 0, 0);
        // FLTK writes res_name and res_class into a 1 KiB buffer.
        xclass(std::string(className.substr(0, 255)).c_str());
        callback(&SurfaceWindow::onCloseRequest, this);
    }

    ~SurfaceWindow() override {
        // Hiding sends focus and visibility events; the library may already
        // be tearing the form down, so it hears none of them.
        muted_ = true;
        hide();
    }

    SurfaceWindow(const SurfaceWindow&) = delete;
    SurfaceWindow& operator=(const SurfaceWindow&) = delete;

    int handle(int event) override;
    void resize(int x, int y, int w, int h) override;
    void hide() override;
    void flush() override;

    // Hides the window; a hidden window is no longer the active one, and
    // FLTK drops its focus without telling it.
    void hideWindow() {
        hide();
        setActive(false);
    }

    // True while one of this window's events is being handled by the
    // library; FLTK may still use the window once the handler returns.
    [[nodiscard]] bool dispatching() const { return dispatching_ > 0; }
    // Stops all calls into the library, whose objects may be gone.
    void mute() { muted_ = true; }

protected:
    void draw() override;

private:
    static void onCloseRequest(Fl_Widget*, void* self);
    // Every call into the library goes through here. The library may
    // destroy this window from inside the call (closing a form, say); the
    // tracker tells whether we are still there to count the call done.
    template <typename Call>
    void notify(Call&& call) {
        if (muted_) return;
        ++dispatching_;
        Fl_Widget_Tracker alive(this);
        loop_->guarded(std::forward<Call>(call));
        if (!alive.deleted()) --dispatching_;
    }
    bool blockedByModal() const { return Fl::modal() != nullptr && Fl::modal() != this; }
    // Offers the key event being handled to an assistive technology, if
    // one listens; true if it consumed the key or the window went away
    // meanwhile, so the program does nothing more with it.
    bool takenByAssistiveTechnology();
    static platform::Point eventPoint() { return {Fl::event_x(), Fl::event_y()}; }
    void setActive(bool active);
    // Makes the back buffer if there is none of the window's size; true
    // if it is new, so that all of it has to be drawn.
    bool ensureBackBuffer();
    // Frees the back buffer; the next repaint makes a new one and redraws
    // everything into it.
    void releaseBackBuffer();
    // Paints `damaged` (null: everything) into the back buffer and copies
    // it to the window; `fltkClipped` says whether FLTK's clip stack holds
    // that region already.
    void repaint(Fl_Region damaged, bool fltkClipped);
    // The library paints the damaged region into the back buffer.
    void paintBackBuffer(Fl_Region damaged, bool fltkClipped);
    // The bounding box of the damaged region within the window.
    [[nodiscard]] platform::Rect boxOf(Fl_Region damaged) const;

    platform::WindowEvents& events_;
    FontResolver& fonts_;
    EllipseCache ellipses_;  // the lamps' runs, kept from paint to paint
    EllipseStamps stamps_;   // and their pixmaps on the server
    std::shared_ptr<LoopState> loop_;
    // The window's contents, drawn here and copied to the window.
    Pixmap backBuffer_ = 0;
    platform::Size backBufferSize_{};
    // Copies from the buffer to the window, without the NoExpose event
    // that FLTK's own GC would ask the server for on every copy.
    GC copyGc_ = nullptr;
    bool copyGcClipped_ = false;
    // Fills the buffer where the canvas has cut a fill to its clip itself.
    GC fillGc_ = nullptr;
    // FLTK's GC as its flush left it last, to know that it is still the
    // current one.
    GC fltkGc_ = nullptr;
    // Keys pressed here and not yet released (FLTK key symbols).
    std::vector<int> pressedKeys_;
    int dispatching_ = 0;
    bool active_ = false;
    bool muted_ = false;
};

namespace {

// Asks the window manager to maximise a mapped window (EWMH
// _NET_WM_STATE, action 1 = add, both directions). FLTK 1.3 has no call
// for it.
void askMaximized(Fl_Window& window) {
    if (!window.shown()) return;
    Display* display = fl_display;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = fl_xid(&window);
    event.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1;
    event.xclient.data.l[1] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_VERT", False));
    event.xclient.data.l[2] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    event.xclient.data.l[3] = 1;  // a normal application asks
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

bool mouseButton(int flButton, platform::MouseButton& button) {
    switch (flButton) {
        case FL_LEFT_MOUSE: button = platform::MouseButton::Left; return true;
        case FL_MIDDLE_MOUSE: button = platform::MouseButton::Middle; return true;
        case FL_RIGHT_MOUSE: button = platform::MouseButton::Right; return true;
        default: return false;
    }
}

// The X key event being handled, as an assistive technology reads keys:
// the keysym at the shift level the modifiers select, and for text the
// visible character typed or else the keysym's name ("Tab", "KP_Enter").
std::optional<RawKey> currentRawKey() {
    if (fl_xevent == nullptr || (fl_xevent->type != KeyPress && fl_xevent->type != KeyRelease)) return std::nullopt;
    XKeyEvent event = fl_xevent->xkey;
    char typed[32] = {};
    KeySym keysym = NoSymbol;
    const int length = XLookupString(&event, typed, sizeof typed - 1, &keysym, nullptr);
    RawKey key;
    key.press = fl_xevent->type == KeyPress;
    key.keysym = keysym;
    key.keycode = event.keycode;
    key.state = event.state;
    key.time = event.time;
    key.length = std::max(length, 0);
    const auto first = static_cast<unsigned char>(typed[0]);
    if (length == 1 && first > 0x20 && first < 0x7f) {
        key.text.assign(1, typed[0]);
    } else if (key.press && Fl::event_length() > 0 && static_cast<unsigned char>(Fl::event_text()[0]) >= 0x80) {
        key.text = Fl::event_text();  // a character beyond ASCII, in UTF-8
    } else if (const char* name = XKeysymToString(keysym)) {
        key.text = name;
    }
    return key;
}

platform::KeyEvent currentKey() {
    return mapKey(Fl::event_key(), Fl::event_state(),
                  std::string_view(Fl::event_text(),
                                   static_cast<std::size_t>(std::max(Fl::event_length(), 0))));
}

}  // namespace

void SurfaceWindow::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    notify([&] { events_.activeChanged(active); });
}

bool SurfaceWindow::takenByAssistiveTechnology() {
    if (!loop_->offerKey || muted_) return false;
    const std::optional<RawKey> key = currentRawKey();
    if (!key) return false;
    // The screen reader may act on the window while it decides (press a
    // button, close the form), so the offer counts as a call into the
    // library.
    bool consumed = false;
    Fl_Widget_Tracker alive(this);
    notify([&] { consumed = loop_->offerKey(*key); });
    if (alive.deleted()) return true;
    return consumed || muted_;
}

int SurfaceWindow::handle(int event) {
    switch (event) {
        case FL_PUSH:
        case FL_RELEASE: {
            if (blockedByModal()) return 0;
            platform::MouseButton button{};
            if (!mouseButton(Fl::event_button(), button)) return 1;
            const platform::Point where = eventPoint();
            if (event == FL_PUSH)
                notify([&] { events_.mouseDown(where, button); });
            else
                notify([&] { events_.mouseUp(where, button); });
            return 1;
        }
        case FL_DRAG:
        case FL_MOVE: {
            if (blockedByModal()) return 0;
            const platform::Point where = eventPoint();
            notify([&] { events_.mouseMove(where); });
            return 1;
        }
        case FL_ENTER:
        case FL_LEAVE:
            // Accepting FL_ENTER is what makes FLTK send FL_MOVE.
            return 1;
        case FL_KEYBOARD:
        case FL_SHORTCUT: {
            // FLTK offers a key to the focus widget as FL_KEYBOARD and, if
            // nobody took it, to the windows as FL_SHORTCUT (twice for letters,
            // the second time with the case swapped). Taking it on the first
            // offer gives the library one keyDown per press and keeps Escape
            // from reaching FLTK's "Escape closes the window" fallback.
            if (blockedByModal()) return 0;
            if (takenByAssistiveTechnology()) return 1;
            if (std::find(pressedKeys_.begin(), pressedKeys_.end(), Fl::event_key()) ==
                pressedKeys_.end())
                pressedKeys_.push_back(Fl::event_key());
            const platform::KeyEvent key = currentKey();
            notify([&] { events_.keyDown(key); });
            return 1;
        }
        case FL_KEYUP: {
            if (blockedByModal()) return 0;
            if (takenByAssistiveTechnology()) return 1;
            // Only the release of a key whose press this window reported: the
            // Enter or Space that dismissed a message box is released after the
            // box is gone, and the library must not see half a key stroke.
            const auto pressed =
                std::find(pressedKeys_.begin(), pressedKeys_.end(), Fl::event_key());
            if (pressed == pressedKeys_.end()) return 1;
            pressedKeys_.erase(pressed);
            const platform::KeyEvent key = currentKey();
            notify([&] { events_.keyUp(key); });
            return 1;
        }
        case FL_FOCUS:
            // Taking FLTK's focus makes this window the target of FL_KEYBOARD.
            // FLTK moves focus to a window when the window manager activates it
            // and away when it deactivates it (or a dialog takes over), so the
            // focus changes are the activation changes.
            setActive(true);
            return 1;
        case FL_UNFOCUS: setActive(false); return 1;
        case FL_MOUSEWHEEL: return 0;
        default: return Fl_Window::handle(event);
    }
}

void SurfaceWindow::resize(int x, int y, int w, int h) {
    const bool sizeChanged = w != this->w() || h != this->h();
    Fl_Window::resize(x, y, w, h);
    if (sizeChanged) {
        const platform::Size client{w, h};
        notify([&] { events_.resized(client); });
    }
}

void SurfaceWindow::hide() {
    releaseBackBuffer();
    Fl_Window::hide();
}

bool SurfaceWindow::ensureBackBuffer() {
    const platform::Size size{w(), h()};
    if (backBuffer_ != 0 && backBufferSize_ == size) return false;
    releaseBackBuffer();
    backBuffer_ = XCreatePixmap(fl_display, fl_xid(this), static_cast<unsigned>(size.width),
                                static_cast<unsigned>(size.height), static_cast<unsigned>(fl_visual->depth));
    backBufferSize_ = size;
    XGCValues values{};
    values.graphics_exposures = False;
    copyGc_ = XCreateGC(fl_display, backBuffer_, GCGraphicsExposures, &values);
    copyGcClipped_ = false;
    fillGc_ = XCreateGC(fl_display, backBuffer_, 0, nullptr);
    return true;
}

void SurfaceWindow::releaseBackBuffer() {
    if (fl_display != nullptr) {
        if (copyGc_ != nullptr) XFreeGC(fl_display, copyGc_);
        if (fillGc_ != nullptr) XFreeGC(fl_display, fillGc_);
        if (backBuffer_ != 0) XFreePixmap(fl_display, backBuffer_);
    }
    copyGc_ = nullptr;
    fillGc_ = nullptr;
    backBuffer_ = 0;
    backBufferSize_ = {};
}

void SurfaceWindow::flush() {
    Fl_X* const native = Fl_X::i(this);
    if (native == nullptr) return;
    // FLTK's own flush makes the window current, which takes the clip off
    // FLTK's GC, and then clips that GC to the damaged region: two requests
    // at every step of the lamps, which draw nothing with FLTK's GC. While
    // this window is still FLTK's current one, with FLTK's GC, and its
    // buffer has its size, the repaint keeps the damaged region on our
    // side and gives it to FLTK only when something is drawn with FLTK's
    // GC. Anything else (the first repaint, a resize, a message box drawn
    // meanwhile) goes FLTK's way.
    const bool bufferFits = backBuffer_ != 0 && backBufferSize_ == platform::Size{w(), h()};
    if (!bufferFits || Fl_Window::current() != this || fl_gc == nullptr || fl_gc != fltkGc_) {
        Fl_Window::flush();
        fltkGc_ = fl_gc;
        return;
    }
    fl_window = native->xid;
    Fl_Region damaged = std::exchange(native->region, nullptr);
    repaint(damaged, false);
    if (damaged != nullptr) XDestroyRegion(damaged);
}

void SurfaceWindow::draw() {
    // FLTK calls this with drawing clipped to the damaged region.
    repaint(fl_clip_region(), true);
}

void SurfaceWindow::repaint(Fl_Region damaged, bool fltkClipped) {
    // The damaged region is the merged invalidations and exposures. The
    // library paints it into the back buffer, which is then copied to the
    // window: the same pixels as drawing on the window, without the
    // flicker, and a window that is only exposed is restored from the
    // buffer without painting.
    if (muted_) return;  // going away: the library may be gone
    const bool fresh = ensureBackBuffer();
    if (fresh) {
        // A new buffer holds nothing yet: all of it is drawn.
        fl_push_no_clip();
        paintBackBuffer(nullptr, true);
        fl_pop_clip();
    } else if ((damage() & ~FL_DAMAGE_EXPOSE) != 0) {
        paintBackBuffer(damaged, fltkClipped);
    }
    const platform::Rect bounds = boxOf(damaged);
    if (bounds.empty()) return;
    // Only the damaged region is copied, not all of its bounding box. A
    // region that is one rectangle (two neighbouring lamps, say) is the
    // copy's own bounds and needs no clip request. A region of several is
    // still one copy, clipped to it: copied a rectangle at a time, a step
    // that turns one lamp off and another on would reach the screen in
    // two halves.
    if (damaged != nullptr && damaged->numRects > 1) {
        XSetRegion(fl_display, copyGc_, damaged);
        copyGcClipped_ = true;
    } else if (copyGcClipped_) {
        XSetClipMask(fl_display, copyGc_, None);
        copyGcClipped_ = false;
    }
    XCopyArea(fl_display, backBuffer_, fl_window, copyGc_, bounds.left, bounds.top,
              static_cast<unsigned>(bounds.width()), static_cast<unsigned>(bounds.height()), bounds.left,
              bounds.top);
}

platform::Rect SurfaceWindow::boxOf(Fl_Region damaged) const {
    const platform::Rect whole{0, 0, w(), h()};
    if (damaged == nullptr) return whole;
    platform::Rect box;
    for (long index = 0; index < damaged->numRects; ++index) {
        const BOX& piece = damaged->rects[index];
        box = box.united(platform::Rect{piece.x1, piece.y1, piece.x2, piece.y2}.intersected(whole));
    }
    return box;
}

void SurfaceWindow::paintBackBuffer(Fl_Region damaged, bool fltkClipped) {
    // The library repaints the bounding box of the damage; nothing is
    // drawn here besides what it paints.
    const platform::Rect dirty = boxOf(damaged);
    if (dirty.empty()) return;
    const Window window = fl_window;
    fl_window = backBuffer_;
    const std::shared_ptr<LoopState> loop = loop_;  // the paint may delete this window
    {
        X11Canvas canvas(fonts_, ellipses_, stamps_, fillGc_, {w(), h()}, damaged, fltkClipped);
        notify([&] { events_.paint(canvas, dirty); });
    }
    fl_window = window;
    if (loop->afterFirstPaint) loop->guarded(std::exchange(loop->afterFirstPaint, nullptr));
}

void SurfaceWindow::onCloseRequest(Fl_Widget*, void* self) {
    // The window manager's close (WM_DELETE_WINDOW) arrives here. The
    // library decides what closing means; the window stays as it is.
    auto* window = static_cast<SurfaceWindow*>(self);
    window->notify([window] { window->events_.closeRequested(); });
}

X11Window::X11Window(platform::WindowEvents& events, std::string_view className,
                     FontResolver& fonts, std::shared_ptr<LoopState> loop)
    : window_(std::make_unique<SurfaceWindow>(events, className, fonts, std::move(loop))) {}

X11Window::~X11Window() {
    // Destroyed from inside one of its own event handlers, the FLTK window
    // is still in use by the code that called the handler (drawing, event
    // dispatch). It goes silent now and FLTK deletes (and so hides) it at
    // the start of the next loop pass.
    if (window_->dispatching()) {
        window_->mute();
        Fl::delete_widget(window_.release());
    }
}

void X11Window::setCaption(std::string_view utf8) {
    // copy_label keeps FLTK's own copy; FLTK sets both WM_NAME and the UTF-8
    // _NET_WM_NAME from it.
    window_->copy_label(std::string(utf8).c_str());
}

void X11Window::setClientSize(platform::Size size) {
    const int width = std::max(size.width, 1);
    const int height = std::max(size.height, 1);
    if (fixedSize_) window_->size_range(width, height, width, height);
    // size() keeps the position, so the window manager's placement stands.
    window_->size(width, height);
}

void X11Window::makeModalOver(platform::NativeWindow* /*owner*/) {
    // FLTK's modal window: made transient for the program's first window
    // (the main one) and marked _NET_WM_STATE_MODAL when it is mapped, so
    // the window manager keeps it above, frames it as a dialog and gives
    // the activation back when it goes. It also keeps FLTK's input from the
    // other windows, as the library does anyway.
    window_->set_modal();
    fixedSize_ = true;
    window_->size_range(window_->w(), window_->h(), window_->w(), window_->h());
}

void X11Window::setIcon(const platform::Image& icon) {
    const std::size_t pixels = static_cast<std::size_t>(std::max(icon.width, 0)) *
                               static_cast<std::size_t>(std::max(icon.height, 0));
    if (pixels == 0 || icon.argb.size() < pixels) return;
    std::vector<unsigned char> rgba(pixels * 4);
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::uint32_t p = icon.argb[i];
        rgba[i * 4 + 0] = static_cast<unsigned char>(p >> 16);
        rgba[i * 4 + 1] = static_cast<unsigned char>(p >> 8);
        rgba[i * 4 + 2] = static_cast<unsigned char>(p);
        // As everywhere in the library: alpha 0 is a hole, any other alpha
        // is opaque.
        rgba[i * 4 + 3] = (p >> 24) == 0 ? 0 : 255;
    }
    // Fl_Window::icon() keeps a copy of the image and, once the window
    // exists, writes it to _NET_WM_ICON.
    const Fl_RGB_Image image(rgba.data(), icon.width, icon.height, 4);
    window_->icon(&image);
}

void X11Window::show(platform::ShowState state) {
    switch (state) {
        case platform::ShowState::Normal: window_->show(); break;
        case platform::ShowState::Maximized:
            window_->show();
            askMaximized(*window_);
            break;
        case platform::ShowState::MinimizedNoActivate:
            // On a window not yet shown, FLTK's iconize() maps it with the
            // initial state IconicState: the window manager keeps it as an
            // icon and gives it no focus until the user restores it. A
            // shown window is iconified the usual way.
            window_->iconize();
            break;
    }
}

void X11Window::hide() { window_->hideWindow(); }

void X11Window::invalidate(const platform::Rect& rect) {
    const platform::Rect r = rect.intersected({0, 0, window_->w(), window_->h()});
    if (r.empty()) return;
    // Damage only marks the region; FLTK merges the marks and repaints once
    // the loop has no more events to handle.
    window_->damage(FL_DAMAGE_USER1, r.left, r.top, r.width(), r.height());
}

platform::Size X11Window::clientSize() const { return {window_->w(), window_->h()}; }

platform::Point X11Window::screenOrigin() const {
    if (!window_->shown() || fl_display == nullptr) return {window_->x(), window_->y()};
    int x = 0;
    int y = 0;
    ::Window child = 0;
    XTranslateCoordinates(fl_display, fl_xid(window_.get()), RootWindow(fl_display, fl_screen), 0, 0, &x, &y,
                          &child);
    return {x, y};
}

}  // namespace classlib::x11
