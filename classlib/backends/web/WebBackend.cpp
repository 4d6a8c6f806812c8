#include "classlib/backends/web/WebBackend.h"

#include <emscripten.h>

#include <utility>

#include "classlib/backends/web/WebAccessibility.h"
#include "classlib/backends/web/WebFonts.h"
#include "classlib/backends/web/WebLoop.h"
#include "classlib/backends/web/WebMessageBox.h"
#include "classlib/backends/web/WebTimer.h"
#include "classlib/backends/web/WebWindow.h"
#include "classlib/core/SysUtils.h"

EM_JS(void, shingo_web_prepare_page, (), {
    Module.shingoWindows = Module.shingoWindows || new Map();
});
EM_JS(int, shingo_web_screen_dpi, (), { return Math.max(1, Math.round(96 * (window.devicePixelRatio || 1))); });

namespace classlib::web {
namespace {

class WebBackend final : public platform::Backend {
public:
    explicit WebBackend(bool refuseTimers) : refuseTimers_(refuseTimers), accessibility_(loop_) {
        shingo_web_prepare_page();
    }

    std::unique_ptr<platform::NativeWindow> createWindow(platform::WindowEvents& events,
                                                         std::string_view /*className*/) override {
        // The window holds references to loop_ and fonts_ and takes itself off the loop when
        // destroyed, so it must go before this backend does. Ids count up and are not handed out
        // again, which keeps the element ids in the page distinct.
        return std::make_unique<WebWindow>(nextWindow_++, events, loop_, fonts_);
    }

    std::unique_ptr<platform::SystemTimer> startTimer(std::uint32_t intervalMs,
                                                      std::function<void()> tick) override {
        if (refuseTimers_) return nullptr;
        return startWebTimer(loop_, intervalMs, std::move(tick));
    }

    // Not input: a message box open meanwhile does not drop it.
    void post(std::function<void()> task) override {
        loop_.post(false, std::move(task));
        wakeLoop();
    }

    void runLoop() override { loop_.run(); }
    void quit() override { loop_.quit(); }

    // A page cannot wait inside a handler for more events: the browser
    // runs the loop, and the page's message box is a <dialog> of its own.
    void runModalLoop(const std::function<bool()>& /*finished*/) override {
        throw Exception("a web page runs no modal loop inside a handler");
    }

    bool messageBox(std::string_view caption, std::string_view text, platform::MessageIcon icon) override {
        runMessageBox(loop_, caption, text, icon);
        return true;
    }

    // A page is shown as it is: nothing hands it a show state.
    platform::ShowState startupShowState() override { return platform::ShowState::Normal; }
    // CSS pixels are 96 to the inch by definition, so a device pixel ratio
    // of r is a screen of 96 r dots to the inch: the window is laid out for
    // it as a desktop lays it out, and drawn in device pixels.
    int screenDpi() override { return shingo_web_screen_dpi(); }
    platform::FontMetrics fontMetrics(const platform::FontSpec& font) override { return fonts_.metrics(font); }
    int textWidth(const platform::FontSpec& font, std::string_view utf8) override {
        return fonts_.textWidth(font, utf8);
    }
    platform::AccessibilityPublisher* accessibility() override { return &accessibility_; }

private:
    bool refuseTimers_;
    int nextWindow_ = 1;
    // Declared before accessibility_, which keeps a reference to it: members are destroyed in
    // reverse order, so the loop outlives the publisher.
    WebLoop loop_;
    WebFonts fonts_;
    WebAccessibility accessibility_;
};

}  // namespace

std::unique_ptr<platform::Backend> makeWebBackend(bool refuseTimers) {
    return std::make_unique<WebBackend>(refuseTimers);
}

}  // namespace classlib::web
