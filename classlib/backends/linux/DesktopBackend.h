#pragma once
// The part of a Linux desktop backend that does not depend on the window
// system: the loop and the loop of a modal form, timerfd timers, the
// session's signals, text through fontconfig and FreeType, and the
// accessibility bridge on demand. The X11 and the Wayland backends derive
// from it and add their connection and their windows.

#include <memory>
#include <string>
#include <string_view>

#include "classlib/backends/linux/DesktopLoop.h"
#include "classlib/backends/linux/EventLoopBridge.h"
#include "classlib/backends/linux/SessionSignals.h"
#include "classlib/backends/pixels/SystemText.h"
#include "classlib/platform/Backend.h"

namespace classlib::linuxdesktop {

class OnDemandBridge;

class DesktopBackend : public platform::Backend {
public:
    ~DesktopBackend() override;
    DesktopBackend(const DesktopBackend&) = delete;
    DesktopBackend& operator=(const DesktopBackend&) = delete;

    std::unique_ptr<platform::SystemTimer> startTimer(std::uint32_t intervalMs, std::function<void()> tick) override;
    // The loop's posted work, which keeps runLoop going while it waits.
    void post(std::function<void()> task) override;
    void runLoop() override;
    void quit() override { loop_->quitRequested = true; }
    void runModalLoop(const std::function<bool()>& finished) override;
    platform::AccessibilityPublisher* accessibility() override;
    platform::FontMetrics fontMetrics(const platform::FontSpec& font) override { return text_.metrics(font); }
    int textWidth(const platform::FontSpec& font, std::string_view utf8) override { return text_.width(font, utf8); }

protected:
    DesktopBackend(std::string_view programName, std::shared_ptr<DesktopLoop> loop,
                   std::unique_ptr<SessionSignals> signals);

    // Whether the program shows any window (minimised counts): with none
    // shown and no timer running, nothing could ever happen again.
    [[nodiscard]] virtual bool anyWindowShown() const = 0;
    // Sends what is still buffered for the display server.
    virtual void flush() {}

    // The bridge on demand, once the derived backend can take windows
    // (unless NO_AT_BRIDGE=1 asks for no accessible model at all).
    void startAccessibility();
    // The bridge leaves the bus; the derived backend calls this first
    // thing in its destructor, before its windows' shared parts go.
    void endAccessibility();

    [[nodiscard]] DesktopLoop& loop() const { return *loop_; }
    [[nodiscard]] const std::shared_ptr<DesktopLoop>& sharedLoop() const { return loop_; }
    [[nodiscard]] pixels::SystemText& text() { return text_; }
    [[nodiscard]] SessionSignals& signals() { return *signals_; }

private:
    std::string programName_;
    std::shared_ptr<DesktopLoop> loop_;
    std::unique_ptr<SessionSignals> signals_;
    pixels::SystemText text_;
    EventLoopBridge bridgeLoop_;
    std::unique_ptr<OnDemandBridge> accessibility_;
};

// With no font at all every caption would be missing, and "no Japanese
// font" would be the wrong thing to tell the user: throws a
// std::runtime_error that says why fontconfig has none (most often it could
// not even read its configuration, for want of a file descriptor).
void requireSomeFont();

}  // namespace classlib::linuxdesktop
