#pragma once
// A top-level window: an FLTK double-buffered window without child widgets,
// on which the library paints everything itself.

#include <memory>
#include <string_view>

#include "classlib/backends/x11/FontResolver.h"
#include "classlib/backends/x11/LoopState.h"
#include "classlib/platform/Backend.h"

namespace classlib::x11 {

class SurfaceWindow;

class X11Window final : public platform::NativeWindow {
public:
    X11Window(platform::WindowEvents& events, std::string_view className, FontResolver& fonts,
              std::shared_ptr<LoopState> loop);
    ~X11Window() override;
    X11Window(const X11Window&) = delete;
    X11Window& operator=(const X11Window&) = delete;

    void setCaption(std::string_view utf8) override;
    void setClientSize(platform::Size size) override;
    void setIcon(const platform::Image& icon) override;
    void show(platform::ShowState state) override;
    void hide() override;
    void invalidate(const platform::Rect& rect) override;
    [[nodiscard]] platform::Size clientSize() const override;

    // Asked of the server: the window manager's frame moves the window.
    [[nodiscard]] platform::Point screenOrigin() const override;
    void makeModalOver(platform::NativeWindow* owner) override;

private:
    std::unique_ptr<SurfaceWindow> window_;
    bool fixedSize_ = false;
};

}  // namespace classlib::x11
