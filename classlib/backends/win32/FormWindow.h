#pragma once
// A form's top-level window: a plain Win32 window without child windows,
// on which the library paints every control itself. It turns the window's
// messages into WindowEvents, always through LoopState::guarded, and paints
// only what was invalidated, through a back buffer copied to the screen
// once per paint, at most once a frame (PaintPacer).

#include <windows.h>

#include <memory>
#include <string_view>

#include "classlib/backends/win32/ApplicationWindow.h"
#include "classlib/backends/win32/BackBuffer.h"
#include "classlib/backends/win32/FontResolver.h"
#include "classlib/backends/win32/HeldInput.h"
#include "classlib/backends/win32/LoopState.h"
#include "classlib/backends/common/PaintPacer.h"
#include "classlib/platform/Backend.h"

namespace classlib::win32 {

using backends::PaintPacer;

class MsaaPublisher;

class FormWindow final : public platform::NativeWindow {
public:
    // `accessibility` answers screen readers' requests for the window's
    // objects; null when nobody can be answered.
    FormWindow(platform::WindowEvents& events, ApplicationWindow& application, FontResolver& fonts,
               LoopState& loop, MsaaPublisher* accessibility);
    ~FormWindow() override;
    FormWindow(const FormWindow&) = delete;
    FormWindow& operator=(const FormWindow&) = delete;

    void setCaption(std::string_view utf8) override;
    void setClientSize(platform::Size size) override;
    void setIcon(const platform::Image& icon) override;
    void show(platform::ShowState state) override;
    void hide() override;
    void invalidate(const platform::Rect& rect) override;
    [[nodiscard]] platform::Size clientSize() const override;
    [[nodiscard]] platform::Point screenOrigin() const override;

    [[nodiscard]] HWND handle() const { return window_; }
    // The application window's hooks: its restore shows this window again,
    // its Close item asks this window to close.
    void showAfterRestore();
    void requestClose();

    static void registerClass();

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    // Every call into the library goes through here. The library may
    // destroy this window from inside the call; the result says whether
    // the object still exists.
    template <typename Call>
    bool notify(Call&& call);
    void paint();
    void markForPaint(const platform::Rect& rect);
    // The frame timer fired: the changes held since the last paint are
    // marked for the next one.
    void frameEnded();
    void mouseButton(UINT message, LPARAM lParam);
    void key(UINT message, WPARAM wParam, LPARAM lParam);

    HWND window_ = nullptr;
    platform::WindowEvents& events_;
    ApplicationWindow& application_;
    FontResolver& fonts_;
    LoopState& loop_;
    MsaaPublisher* accessibility_;
    // Shared with a paint in progress, which may outlive this object.
    std::shared_ptr<BackBuffer> buffer_ = std::make_shared<BackBuffer>();
    // Shared with every call in progress, which reads it afterwards to
    // learn whether the window was destroyed meanwhile.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // Mouse buttons pressed in this window and keys whose press the library
    // heard, not yet released (the rules are in HeldInput.h).
    HeldButtons buttons_;
    HeldKeys keys_;
    PaintPacer pacer_;
    bool active_ = false;
};

}  // namespace classlib::win32
