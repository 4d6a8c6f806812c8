#pragma once
// A top-level X window on which the library paints everything itself: a
// picture in memory (pixels/PixelCanvas) presented to the window, at most
// once a frame (common/PaintPacer), with the ICCCM and EWMH hints a
// desktop reads (title, class, icon, the close protocol, the process and
// its machine, the show state). No input method is opened: the program
// takes no text, and keys go to it as the keyboard sends them.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <X11/Xlib.h>

#include "classlib/backends/common/PaintPacer.h"
#include "classlib/backends/pixels/PixelBuffer.h"
#include "classlib/backends/pixels/TextRasteriser.h"
#include "classlib/backends/linux/DesktopLoop.h"
#include "classlib/backends/linux/ReportedKeys.h"
#include "classlib/backends/xlib/Presenter.h"
#include "classlib/backends/xlib/XConnection.h"
#include "classlib/platform/Backend.h"

namespace classlib::xlib {

class WindowRegistry;

class XlibWindow final : public platform::NativeWindow {
public:
    XlibWindow(WindowRegistry& registry, platform::WindowEvents& events, std::string_view className);
    ~XlibWindow() override;
    XlibWindow(const XlibWindow&) = delete;
    XlibWindow& operator=(const XlibWindow&) = delete;

    void setCaption(std::string_view utf8) override;
    void setClientSize(platform::Size size) override;
    void setIcon(const platform::Image& icon) override;
    void show(platform::ShowState state) override;
    void hide() override;
    void invalidate(const platform::Rect& rect) override;
    [[nodiscard]] platform::Size clientSize() const override { return size_; }
    [[nodiscard]] platform::Point screenOrigin() const override;
    void makeModalOver(platform::NativeWindow* owner) override;

    [[nodiscard]] Window id() const { return window_; }
    // Shown by the program and not hidden since (minimised still counts).
    [[nodiscard]] bool shown() const { return shown_; }
    // One event for this window, from the backend's dispatch.
    void handle(const XEvent& event);
    // Paints what is damaged if its frame has come; otherwise answers how
    // many milliseconds until it comes (-1: nothing waits).
    int paintIfDue(std::chrono::steady_clock::time_point now);

private:
    template <typename Call>
    bool notify(Call&& call);
    void setActive(bool active);
    void endPress();
    void paint(const platform::Rect& rect);
    void damage(const platform::Rect& rect);
    void key(const XKeyEvent& event);
    // Offers the key to an assistive technology, if one listens; true if it
    // consumed the key or the window went away meanwhile.
    bool takenByAssistiveTechnology(const XKeyEvent& event, KeySym typed, const char* text, int length);
    void setNetWmState(bool maximised);

    WindowRegistry& registry_;
    platform::WindowEvents& events_;
    Display* display_;
    Window window_;
    bool dialog_ = false;  // a modal dialog of fixed size (makeModalOver)
    platform::Size size_{1, 1};
    pixels::PixelBuffer picture_;
    std::unique_ptr<Presenter> presenter_;
    backends::PaintPacer pacer_;
    std::optional<std::chrono::steady_clock::time_point> frameEnds_;
    std::optional<platform::Rect> damaged_;
    bool painted_ = false;  // the picture holds a whole paint
    bool shown_ = false;
    bool mapped_ = false;  // as the server last said
    bool active_ = false;
    bool pressed_ = false;  // a button is down and its release not yet seen
    linuxdesktop::ReportedKeys pressedKeys_;
    // Set false when the window is destroyed, so that a handler that
    // destroyed it is noticed by the code that called the handler.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// What the windows share: the connection, the loop, text, and which window
// is which, so the backend's dispatch finds a window by its id.
class WindowRegistry {
public:
    WindowRegistry(const XConnection& connection, linuxdesktop::DesktopLoop& loop, pixels::TextRasteriser& text)
        : connection_(connection), loop_(loop), text_(text) {}
    [[nodiscard]] const XConnection& connection() const { return connection_; }
    [[nodiscard]] linuxdesktop::DesktopLoop& loop() const { return loop_; }
    [[nodiscard]] pixels::TextRasteriser& text() const { return text_; }
    void add(XlibWindow& window) { windows_.push_back(&window); }
    void remove(const XlibWindow& window);
    [[nodiscard]] XlibWindow* find(Window id) const;
    [[nodiscard]] const std::vector<XlibWindow*>& windows() const { return windows_; }
    [[nodiscard]] bool anyShown() const;

private:
    const XConnection& connection_;
    linuxdesktop::DesktopLoop& loop_;
    pixels::TextRasteriser& text_;
    std::vector<XlibWindow*> windows_;
};

}  // namespace classlib::xlib
