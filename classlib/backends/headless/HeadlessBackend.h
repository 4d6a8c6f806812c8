#pragma once
// The headless backend: a complete backend with no display. It keeps a
// virtual clock that only moves when told to, takes input events as a user
// would give them, and records every invalidation and every painted frame.
// It paints with the pixel canvas the desktops show (backends/pixels), in
// the system's fonts where the build has them (fontconfig and FreeType:
// the faces, metrics and glyphs the desktop draws with), so what a test
// reads is what a screen shows; a build without them (Windows) measures
// text with fixed proportions and draws no glyphs.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "classlib/backends/headless/HeadlessAccessibility.h"
#include "classlib/backends/headless/RecordingCanvas.h"
#include "classlib/backends/pixels/TextRasteriser.h"
#include "classlib/platform/Backend.h"

namespace classlib::headless {

using platform::Key;
using platform::Modifiers;
using platform::MouseButton;

struct Frame {
    Rect dirty;
    std::vector<DrawOp> ops;
};

class HeadlessBackend;

class HeadlessWindow : public platform::NativeWindow {
public:
    HeadlessWindow(HeadlessBackend& backend, platform::WindowEvents& events, std::string className);
    ~HeadlessWindow() override;

    void setCaption(std::string_view utf8) override { caption_ = utf8; }
    void setClientSize(platform::Size size) override;
    void setIcon(const platform::Image& icon) override { icon_ = &icon; }
    void show(platform::ShowState state) override;
    void hide() override;
    void invalidate(const Rect& rect) override;
    [[nodiscard]] platform::Size clientSize() const override { return size_; }
    void makeModalOver(platform::NativeWindow* owner) override;

    [[nodiscard]] const std::string& caption() const { return caption_; }
    [[nodiscard]] const std::string& className() const { return className_; }
    [[nodiscard]] const platform::Image* icon() const { return icon_; }
    [[nodiscard]] bool shown() const { return shown_; }
    // The state the window was last shown in.
    [[nodiscard]] platform::ShowState showState() const { return showState_; }
    [[nodiscard]] platform::WindowEvents& events() { return events_; }
    [[nodiscard]] const Rect& pending() const { return pending_; }
    // The window's picture, as the screen would show it.
    [[nodiscard]] const Raster& raster() const { return raster_; }
    [[nodiscard]] bool modal() const { return modal_; }
    // Whether the window is the active one, as this backend's stand-in for
    // a window manager last made it (activate(), a modal window's coming
    // and going).
    [[nodiscard]] bool active() const { return active_; }
    void setActive(bool active);

    // Paints the pending region, if any, as the event loop does when idle.
    void paintPending();

private:
    friend class HeadlessBackend;
    HeadlessBackend& backend_;
    platform::WindowEvents& events_;
    std::string className_;
    std::string caption_;
    const platform::Image* icon_ = nullptr;
    platform::Size size_;
    bool shown_ = false;
    platform::ShowState showState_ = platform::ShowState::Normal;
    Rect pending_;
    Raster raster_;
    bool modal_ = false;
    bool active_ = false;
    // The window that was active when this modal one came up, and gets the
    // activation back when it goes.
    HeadlessWindow* returnTo_ = nullptr;
};

class HeadlessBackend : public platform::Backend {
public:
    // `dpi` is the screen's resolution; `textHeightPercent` scales the line
    // height of every font (100: as the fonts measure), standing in for a
    // font that measures taller or shorter than its em.
    explicit HeadlessBackend(int dpi = 96, int textHeightPercent = 100);
    ~HeadlessBackend() override;

    // ---- platform::Backend
    std::unique_ptr<platform::NativeWindow> createWindow(platform::WindowEvents& events,
                                                         std::string_view className) override;
    std::unique_ptr<platform::SystemTimer> startTimer(std::uint32_t intervalMs, std::function<void()> tick) override;
    void runLoop() override;
    void quit() override { quitRequested_ = true; }
    // Runs whileModalLoop first, as the user's doing while the modal form
    // is open, then what was posted, until `finished`, quit() or nothing
    // is left; a form still open then is closed by its caller as if
    // dismissed, since nothing could ever close it.
    void runModalLoop(const std::function<bool()>& finished) override;
    [[nodiscard]] platform::ShowState startupShowState() override { return startupShowState_; }
    [[nodiscard]] int screenDpi() override { return dpi_; }
    [[nodiscard]] platform::FontMetrics fontMetrics(const platform::FontSpec& font) override;
    [[nodiscard]] int textWidth(const platform::FontSpec& font, std::string_view utf8) override;
    [[nodiscard]] platform::AccessibilityPublisher* accessibility() override { return accessibility_.get(); }

    // ---- Accessibility: off unless a test asks for it, as on a desktop
    // without a screen reader. Windows created afterwards publish their
    // accessible trees here.
    HeadlessAccessibility& enableAccessibility();

    // ---- The virtual clock
    [[nodiscard]] std::int64_t now() const { return now_; }
    [[nodiscard]] std::int64_t monotonicMs() const override { return now_; }
    // Moves the clock on by `ms`, delivering every tick that falls due on
    // the way, in time order, each followed by the loop's idle painting.
    void advance(std::int64_t ms);
    // From now on the system refuses (or grants again) new timers.
    void refuseTimers(bool refuse) { refuseTimers_ = refuse; }
    // From now on the system refuses (or grants again) new windows:
    // createWindow throws EOutOfResources, as a platform does whose window
    // system will not create one.
    void refuseWindows(bool refuse) { refuseWindows_ = refuse; }
    // Refuses the next new window only, as a system short of resources
    // for a moment.
    void refuseNextWindow() { refuseNextWindow_ = true; }
    [[nodiscard]] std::size_t runningTimers() const { return timers_.size(); }
    // When the next tick of any timer falls due; -1 if none runs.
    [[nodiscard]] std::int64_t nextTickAt() const;

    // ---- Input, delivered to the most recently created window and followed
    // by the loop's idle painting.
    [[nodiscard]] HeadlessWindow& window();
    [[nodiscard]] bool hasWindow() const { return !windows_.empty(); }
    // The windows that exist, in the order they were made.
    [[nodiscard]] const std::vector<HeadlessWindow*>& windows() const { return windows_; }
    // Mouse buttons, the left one unless said otherwise.
    void mouseDown(Point where, MouseButton button = MouseButton::Left);
    void mouseMove(Point where);
    void mouseUp(Point where, MouseButton button = MouseButton::Left);
    void click(Point where, MouseButton button = MouseButton::Left);
    void keyDown(Key key, Modifiers modifiers = {}, char32_t character = 0);
    void keyUp(Key key, Modifiers modifiers = {}, char32_t character = 0);
    // A key pressed and released.
    void press(Key key, Modifiers modifiers = {});
    // A character key (lower case) pressed and released.
    void type(char32_t character, Modifiers modifiers = {});
    void activate(bool active = true);
    // The system takes the mouse away in the middle of a press.
    void loseCapture();
    // The show state "the system" starts the program with.
    void setStartupShowState(platform::ShowState state) { startupShowState_ = state; }
    void requestClose();
    // The screen's resolution becomes `dpi` under the running program (a
    // page moved to a screen of another scale).
    void changeScreenDpi(int dpi);

    // ---- Scripting the event loop: posted actions run in order inside
    // runLoop() (and a modal loop), one a turn, each followed by the loop's
    // idle painting; runLoop returns at quit() or when nothing is left to
    // do. The library's own posted tasks wait in the same queue.
    void post(std::function<void()> action) override { posted_.push_back(std::move(action)); }
    [[nodiscard]] bool quitRequested() const { return quitRequested_; }
    // Whether the last runLoop() ended for lack of events rather than quit().
    [[nodiscard]] bool loopRanDry() const { return loopRanDry_; }

    // ---- What was seen. Long runs that check only state can switch the
    // records off; painting still happens, as it must.
    bool recordFrames = true;
    bool recordInvalidations = true;
    std::vector<Rect> invalidations;
    std::vector<Frame> frames;
    // The user's colour scheme, by system colour index; empty: the classic
    // scheme. Read at every paint, as a desktop's scheme is.
    std::map<platform::SystemColour, Rgb> userScheme;
    // Runs when a modal loop starts: what the user does while a modal form
    // (the error box) is open. The form's window is window() meanwhile.
    std::function<void()> whileModalLoop;
    // How many modal loops have run.
    int modalLoops = 0;
    // The fonts text is measured and drawn with.
    [[nodiscard]] pixels::TextRasteriser& text() { return *text_; }
    // The picture of the first window the program made (its main window).
    [[nodiscard]] const Raster& raster() const {
        return windows_.empty() ? noWindow_ : windows_.front()->raster();
    }
    void paintPending();

private:
    friend class HeadlessWindow;
    friend class HeadlessTimer;
    struct TimerEntry {
        std::uint64_t id;
        std::int64_t interval;
        std::int64_t due;
        std::shared_ptr<std::function<void()>> tick;
    };
    void removeTimer(std::uint64_t id);
    void forgetWindow(HeadlessWindow* window);

    int dpi_;
    int textHeightPercent_;
    platform::ShowState startupShowState_ = platform::ShowState::Normal;
    std::int64_t now_ = 0;
    bool refuseTimers_ = false;
    bool refuseWindows_ = false;
    bool refuseNextWindow_ = false;
    std::uint64_t nextTimerId_ = 1;
    std::vector<TimerEntry> timers_;
    std::vector<HeadlessWindow*> windows_;
    std::deque<std::function<void()>> posted_;
    bool quitRequested_ = false;
    bool loopRanDry_ = false;
    std::unique_ptr<pixels::TextRasteriser> text_;
    Raster noWindow_;
    std::unique_ptr<HeadlessAccessibility> accessibility_;
};

}  // namespace classlib::headless
