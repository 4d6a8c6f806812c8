#pragma once
// The one boundary between the component library and a window system.
//
// A backend knows top-level windows, a canvas to draw on, input events,
// periodic system timers, the loop of a modal window, fonts, and the
// system's own message box where the program should use that. It knows nothing of
// components: buttons, labels and scroll bars are drawn and driven by the
// library itself on the surface of one top-level window. No toolkit type
// appears here, so a new backend (X11, headless, Windows) slots in by
// implementing these interfaces and nothing else.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/platform/Geometry.h"
#include "classlib/platform/SystemColour.h"

namespace classlib::platform {

class AccessibilityPublisher;

// A font as the library asks for it: a face name and an em height in pixels
// (the character height without internal leading).
struct FontSpec {
    std::string face;
    int pixelHeight = 12;
    friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

struct FontMetrics {
    int height = 0;  // line height: ascent + descent, what a text extent reports
    int ascent = 0;  // baseline offset from the top of a text line
};

// A small 32-bit picture (0xAARRGGBB per pixel, rows top to bottom). Pixels
// with alpha 0 are not drawn; every other pixel is drawn opaque.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
};

enum class Key {
    Other,
    Tab,
    Enter,
    Space,
    Escape,
    Left,
    Right,
    Up,
    Down,
    PageUp,
    PageDown,
    Home,
    End,
    F4,
    Character,  // a printable key; KeyEvent::character holds it (lower case)
};

struct Modifiers {
    bool shift = false;
    bool control = false;
    bool alt = false;
    friend bool operator==(const Modifiers&, const Modifiers&) = default;
};

struct KeyEvent {
    Key key = Key::Other;
    char32_t character = 0;
    Modifiers modifiers;
};

enum class MouseButton { Left, Middle, Right };

enum class MessageIcon { Error, Information };

// How the program's main window first appears, as the system asked when it
// started the program: normally, maximised, or minimised without taking the
// focus (the whole application waits as its taskbar button or icon).
enum class ShowState { Normal, Maximized, MinimizedNoActivate };

// Drawing on the client area of a window, in client coordinates. Every call
// is clipped to the region being painted and to the current clip rectangle.
class Canvas {
public:
    virtual ~Canvas() = default;
    // Restricts later drawing to `clip` (within the painted region).
    virtual void setClip(const Rect& clip) = 0;
    virtual void fillRect(const Rect& rect, Rgb colour) = 0;
    // An ellipse inscribed in `bounds` (right/bottom exclusive), outlined
    // with a pen of `penWidth` pixels (0: no outline) inside the bounds and
    // filled with `fill`.
    virtual void ellipse(const Rect& bounds, Rgb pen, int penWidth, Rgb fill) = 0;
    // A one-pixel line from `from` to `to`, the end point excluded.
    virtual void line(Point from, Point to, Rgb colour) = 0;
    // Every other pixel of the outline of `rect`, starting at its top-left.
    virtual void dottedRect(const Rect& rect, Rgb colour) = 0;
    // One line of UTF-8 text whose line box has its top-left at `origin`.
    virtual void text(Point origin, const FontSpec& font, std::string_view utf8, Rgb colour) = 0;
    // The part `source` of `image` with its top-left at `origin`.
    virtual void image(Point origin, const Image& image, const Rect& source) = 0;
    // The user's colour for `colour`, read when drawing. A window system
    // without a colour scheme of its own answers nothing, and the library
    // draws its classic scheme.
    [[nodiscard]] virtual std::optional<Rgb> systemColour(SystemColour /*colour*/) { return std::nullopt; }
};

// What a window tells its owner. The library implements this for a form.
//
// Mouse capture: from a mouseDown until the matching mouseUp, the backend
// sends every mouseMove and the mouseUp to the window that had the press,
// wherever the pointer goes, even outside the window (X11: the server's
// implicit grab; Windows: SetCapture). The library decides which control
// the captured input goes to. If the system takes the capture away before
// the release (another window grabs the mouse), the backend says so with
// captureLost and sends no mouseUp for that press; the window stopping being
// the active one ends a press the same way.
class WindowEvents {
public:
    virtual ~WindowEvents() = default;
    virtual void paint(Canvas& canvas, const Rect& dirty) = 0;
    virtual void mouseDown(Point where, MouseButton button) = 0;
    virtual void mouseMove(Point where) = 0;
    virtual void mouseUp(Point where, MouseButton button) = 0;
    // The press in progress ended without a release (see above).
    virtual void captureLost() = 0;
    virtual void keyDown(const KeyEvent& key) = 0;
    virtual void keyUp(const KeyEvent& key) = 0;
    // The window became (true) or stopped being (false) the active window.
    virtual void activeChanged(bool active) = 0;
    // The user or the session asked the window to close (close box, Alt+F4,
    // a taskbar's Close, the window manager's delete request).
    virtual void closeRequested() = 0;
    virtual void resized(Size client) = 0;
    // The screen's logical resolution became `dpi` (a page moved to a
    // screen of another scale, the page zoomed). A window system that never
    // changes it never calls this.
    virtual void screenDpiChanged(int /*dpi*/) {}
};

class NativeWindow {
public:
    virtual ~NativeWindow() = default;
    virtual void setCaption(std::string_view utf8) = 0;
    virtual void setClientSize(Size size) = 0;
    virtual void setIcon(const Image& icon) = 0;
    // Shows the window as `state` says; a window shown minimised without
    // activation comes up when the user restores the application.
    virtual void show(ShowState state) = 0;
    virtual void hide() = 0;
    // Marks part of the client area for repainting. Marks are merged and
    // painted once the event loop is idle, never from inside this call.
    virtual void invalidate(const Rect& rect) = 0;
    [[nodiscard]] virtual Size clientSize() const = 0;
    // Where the client area's top-left corner is on the screen, for
    // assistive technology that shows or points at a control. A backend
    // without a screen (or that cannot tell) answers (0, 0).
    [[nodiscard]] virtual Point screenOrigin() const { return {}; }
    // How many of the client area's pixels make one unit of the desktop's
    // own coordinates, which assistive technology speaks in: 1 where those
    // are the screen's pixels (X11, Windows); a Wayland compositor's are
    // logical, and a window drawn at scale 2 has two pixels to each.
    [[nodiscard]] virtual int pixelsPerDesktopUnit() const { return 1; }
    // Called before the first show: the window is a modal dialog over
    // `owner` (null: over none of the program's windows). The window system
    // keeps it above its owner, frames it as a dialog of fixed size, and
    // gives the owner back the activation when it goes. Which windows take
    // input meanwhile is the library's business, not the window system's.
    virtual void makeModalOver(NativeWindow* /*owner*/) {}
};

// A running periodic system timer; destroying it stops it. No tick is
// delivered after destruction.
class SystemTimer {
public:
    virtual ~SystemTimer() = default;
};

class Backend {
public:
    virtual ~Backend() = default;

    // The library calls the next three only through its application
    // object, which passes every event, tick and posted task they deliver
    // through its one guarded dispatch; a backend calls back without
    // catching anything itself.
    //
    // `className` groups the program's windows for the desktop (the
    // application title); the window starts hidden.
    virtual std::unique_ptr<NativeWindow> createWindow(WindowEvents& events,
                                                       std::string_view className) = 0;

    // Starts a periodic timer whose first tick comes one full interval from
    // now, then every interval. Returns null when the system refuses one.
    virtual std::unique_ptr<SystemTimer> startTimer(std::uint32_t intervalMs,
                                                    std::function<void()> tick) = 0;

    // Runs `task` from the event loop soon, as it runs input: after every
    // task posted before it, never from inside this call, and a task posted
    // by a task on a later turn. Waiting work keeps runLoop from ending for
    // want of anything to do; what still waits when the backend goes never
    // runs.
    virtual void post(std::function<void()> task) = 0;

    // Runs the event loop until quit() is called.
    virtual void runLoop() = 0;
    virtual void quit() = 0;

    // Runs the event loop, as runLoop does, until `finished` answers true
    // (it is asked after every event) or quit() is called; a quit request
    // stays for the loop outside, which then ends too. Ticks and paints of
    // every window go on meanwhile: this is the loop of a modal form.
    virtual void runModalLoop(const std::function<bool()>& finished) = 0;

    // The system's own modal message box with one OK button, where the
    // program should use it (Windows, whose screen readers know it; a web
    // page's dialog): shows it, returns true when the user has closed it.
    // Timers and painting go on while it is open, input to the program's
    // other windows does not. A window system without one answers false at
    // once, and the library shows a message form of its own, drawn on a
    // window of this backend like any other form.
    [[nodiscard]] virtual bool messageBox(std::string_view /*caption*/, std::string_view /*text*/,
                                          MessageIcon /*icon*/) {
        return false;
    }

    // The show state the system handed the program when it started it; the
    // application applies it to its main window's first showing only.
    [[nodiscard]] virtual ShowState startupShowState() = 0;

    // Milliseconds on a clock that only goes forward, from any start, for
    // pacing what assistive technology is told. A backend with a clock of
    // its own (the headless one's virtual clock) answers from it.
    [[nodiscard]] virtual std::int64_t monotonicMs() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    // Logical resolution of the screen in pixels per inch.
    [[nodiscard]] virtual int screenDpi() = 0;
    [[nodiscard]] virtual FontMetrics fontMetrics(const FontSpec& font) = 0;
    [[nodiscard]] virtual int textWidth(const FontSpec& font, std::string_view utf8) = 0;

    // Where the library's accessible trees go (Accessibility.h); null when
    // the backend publishes none or no assistive technology can listen, in
    // which case the library keeps no accessible model at all.
    [[nodiscard]] virtual AccessibilityPublisher* accessibility() { return nullptr; }
};

}  // namespace classlib::platform
