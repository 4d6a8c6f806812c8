#pragma once
// A top-level Wayland window (xdg_toplevel) on which the library paints
// everything itself: a picture in memory (pixels/PixelCanvas) copied into
// a wl_shm buffer and committed at most once a frame, when the compositor's
// frame callback says the last one is on screen, so that each frame shows
// the state at the end of the last handler. Drawn at the scale of the
// outputs it is on (the largest of them), laid out for 96 dpi times that
// scale. Decorations are the compositor's where it offers xdg-decoration.
// No input method: the program takes no text, and keys come as the
// keyboard sends them.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <wayland-client.h>

#include "classlib/backends/linux/DesktopLoop.h"
#include "classlib/backends/linux/ReportedKeys.h"
#include "classlib/backends/pixels/PixelBuffer.h"
#include "classlib/backends/pixels/TextRasteriser.h"
#include "classlib/backends/wayland/ShellRole.h"
#include "classlib/backends/wayland/ShmBuffer.h"
#include "classlib/backends/wayland/WaylandConnection.h"
#include "classlib/platform/Backend.h"

namespace classlib::wayland {

class WindowRegistry;

// A key as the seat read it through xkbcommon.
struct KeyInput {
    bool press = true;
    std::uint32_t keycode = 0;    // xkbcommon's (the evdev code + 8, as X numbers keys)
    std::uint32_t typed = 0;      // the keysym the modifiers select
    std::uint32_t unshifted = 0;  // the keysym at the first shift level
    platform::Modifiers modifiers;
    unsigned state = 0;  // the modifier mask, bit for bit as X has it
    std::uint32_t time = 0;
    std::string text;  // what the key types if visible, else the keysym's name
    int length = 0;    // how many bytes the key types
};

class WaylandWindow final : public platform::NativeWindow, private RoleOwner {
public:
    WaylandWindow(WindowRegistry& registry, platform::WindowEvents& events, std::string_view className);
    ~WaylandWindow() override;
    WaylandWindow(const WaylandWindow&) = delete;
    WaylandWindow& operator=(const WaylandWindow&) = delete;

    void setCaption(std::string_view utf8) override;
    void setClientSize(platform::Size size) override;
    // Wayland has no window icon of its own: the desktop takes it from the
    // desktop entry that the app id names.
    void setIcon(const platform::Image&) override {}
    void show(platform::ShowState state) override;
    void hide() override;
    void invalidate(const platform::Rect& rect) override;
    [[nodiscard]] platform::Size clientSize() const override { return size_; }
    void makeModalOver(platform::NativeWindow* owner) override;
    [[nodiscard]] int pixelsPerDesktopUnit() const override { return scale_; }

    [[nodiscard]] wl_surface* surface() const { return surface_; }
    [[nodiscard]] bool shown() const { return shown_; }
    [[nodiscard]] int scale() const { return scale_; }

    // From the seat; positions in the surface's coordinates (logical).
    void pointerMoved(double x, double y);
    void pointerButton(platform::MouseButton button, bool pressed);
    void pointerLeft();
    void keyboardLeft();
    void key(const KeyInput& key);

    // Paints what is damaged if the last frame is on screen.
    void paintIfDue();
    // The outputs' scales changed: the window's may have too.
    void outputsChanged();

private:
    template <typename Call>
    bool notify(Call&& call);
    void createRole();
    void destroyRole();
    void roleConfigured(const RoleConfigure& configure) override;
    void roleCloseRequested() override;
    void roleWantsCommit() override;
    [[nodiscard]] platform::Size roleContentSize(const RoleConfigure& configure) const override;
    [[nodiscard]] platform::Size sizeFor(const RoleConfigure& configure) const;
    void applyScale(int scale);
    void resizePicture(platform::Size size);
    void damage(const platform::Rect& rect);
    void paint(const platform::Rect& rect);
    bool commit(const platform::Rect& rect);
    void setActive(bool active);
    void endPress();
    bool takenByAssistiveTechnology(const KeyInput& key);
    [[nodiscard]] platform::Point devicePoint(double x, double y) const;
    [[nodiscard]] platform::Size bufferSize() const;
    void setFixedSize();
    void tellRoleTheSize();

    static void onFrameDone(void* data, wl_callback* callback, std::uint32_t time);
    static void onEnterOutput(void* data, wl_surface* surface, wl_output* output);
    static void onLeaveOutput(void* data, wl_surface* surface, wl_output* output);

    WindowRegistry& registry_;
    platform::WindowEvents& events_;
    std::string appId_;
    std::string title_;
    wl_surface* surface_ = nullptr;
    std::unique_ptr<ShellRole> role_;  // while shown
    wl_callback* frame_ = nullptr;  // the frame callback of the last commit
    WaylandWindow* owner_ = nullptr;  // a modal dialog's (makeModalOver)
    platform::Size requested_{1, 1};  // the library's size, where the compositor sets none
    bool dialog_ = false;
    platform::ShowState showState_ = platform::ShowState::Normal;
    bool minimiseWhenMapped_ = false;

    RoleConfigure last_;  // what the compositor asked for last
    bool configuredOnce_ = false;  // the role's first configure came

    int scale_ = 1;
    std::vector<wl_output*> entered_;  // the outputs the surface is on
    platform::Size size_{1, 1};        // in pixels, scale_ per logical unit
    pixels::PixelBuffer picture_;
    // Buffers enough that one is free while the compositor reads the
    // others; what each missed since it was last shown is copied in first.
    struct Slot {
        std::unique_ptr<ShmBuffer> buffer;
        std::optional<platform::Rect> stale;
    };
    Slot slots_[3];
    std::optional<platform::Rect> damaged_;
    std::optional<platform::Size> shownSize_;  // of the buffer on screen, while mapped
    bool shown_ = false;
    bool active_ = false;
    bool pressed_ = false;
    platform::Point pointer_{};  // where the pointer was last, in pixels
    linuxdesktop::ReportedKeys pressedKeys_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// What the windows share: the connection, the loop and text, and which
// window owns which surface, so the seat finds a window by its surface.
class WindowRegistry {
public:
    WindowRegistry(WaylandConnection& connection, linuxdesktop::DesktopLoop& loop, pixels::TextRasteriser& text)
        : connection_(connection), loop_(loop), text_(text) {}
    [[nodiscard]] WaylandConnection& connection() const { return connection_; }
    [[nodiscard]] linuxdesktop::DesktopLoop& loop() const { return loop_; }
    [[nodiscard]] pixels::TextRasteriser& text() const { return text_; }
    void add(WaylandWindow& window) { windows_.push_back(&window); }
    void remove(const WaylandWindow& window);
    [[nodiscard]] WaylandWindow* find(const wl_surface* surface) const;
    [[nodiscard]] const std::vector<WaylandWindow*>& windows() const { return windows_; }
    [[nodiscard]] bool anyShown() const;
    // The seat forgets a window that goes, and hears of one whose first
    // frame is on its way.
    std::function<void(const WaylandWindow&)> forget;
    std::function<void()> shown;

private:
    WaylandConnection& connection_;
    linuxdesktop::DesktopLoop& loop_;
    pixels::TextRasteriser& text_;
    std::vector<WaylandWindow*> windows_;
};

}  // namespace classlib::wayland
