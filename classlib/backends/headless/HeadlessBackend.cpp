/*
 * Stands in for a window system in memory: windows paint into rasters, time moves when advance()
 * is called, and input comes from method calls. An input call hands its event to the newest window
 * and then paints whatever the handlers invalidated, so the picture is current when the call
 * returns. Timer ticks and posted actions are followed by a paint in the same way. Windows and
 * timers are listed in the backend by reference or id and take themselves off when destroyed, so
 * the backend must outlive them.
 */
#include "classlib/backends/headless/HeadlessBackend.h"

#include <algorithm>
#include <utility>
#include <stdexcept>

#include "classlib/core/SysUtils.h"
#if SHINGO_SYSTEM_FONTS
#include "classlib/backends/pixels/SystemText.h"
#else
#include "classlib/backends/pixels/ModelText.h"
#endif

namespace classlib::headless {

// ---- Window -------------------------------------------------------------

HeadlessWindow::HeadlessWindow(HeadlessBackend& backend, platform::WindowEvents& events, std::string className)
    : backend_(backend), events_(events), className_(std::move(className)) {}

HeadlessWindow::~HeadlessWindow() { backend_.forgetWindow(this); }

// size_ is set before invalidate(), which clips to it; the other way round, a grown window would
// repaint just its old area. No event tells the library about the new size.
void HeadlessWindow::setClientSize(platform::Size size) {
    if (size == size_) return;
    size_ = size;
    raster_.resize(size.width, size.height);
    invalidate({0, 0, size.width, size.height});
}

void HeadlessWindow::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    events_.activeChanged(active);
}

void HeadlessWindow::makeModalOver(platform::NativeWindow* /*owner*/) { modal_ = true; }

// The state is recorded even for a window already shown, but the repaint and the change of
// activation happen just on the step from hidden to shown. A window that isn't modal is not
// activated here.
void HeadlessWindow::show(platform::ShowState state) {
    showState_ = state;
    if (shown_) return;
    shown_ = true;
    invalidate({0, 0, size_.width, size_.height});
    if (!modal_) return;
    // As a window manager does with a modal dialog: it takes the
    // activation from the window that had it.
    for (HeadlessWindow* other : backend_.windows_) {
        if (other == this || !other->active_) continue;
        returnTo_ = other;
        other->setActive(false);
        // Leaving the loop here also matters because the event handler may create or destroy
        // windows, which changes the list being walked.
        break;
    }
    setActive(true);
}

void HeadlessWindow::hide() {
    if (!shown_) return;
    shown_ = false;
    if (!modal_ || !active_) return;
    // ... and gives it back when the dialog goes.
    setActive(false);
    // Read after the deactivation event: if its handler destroys the other window, forgetWindow()
    // has already nulled returnTo_.
    HeadlessWindow* const back = std::exchange(returnTo_, nullptr);
    if (back != nullptr && back->shown_) back->setActive(true);
}

// Damage outside the client area is dropped, and the rest merges into one rectangle. A hidden
// window gathers damage too and paints it once shown.
void HeadlessWindow::invalidate(const Rect& rect) {
    const Rect r = rect.intersected({0, 0, size_.width, size_.height});
    if (r.empty()) return;
    if (backend_.recordInvalidations) backend_.invalidations.push_back(r);
    pending_ = pending_.united(r);
}

void HeadlessWindow::paintPending() {
    if (!shown_ || pending_.empty()) return;
    Frame frame{pending_, {}};
    // Cleared before the paint, so that what the handler invalidates while painting stays pending
    // for the next round instead of being wiped afterwards.
    pending_ = {};
    RecordingCanvas canvas(raster_, frame.ops, frame.dirty, *backend_.text_, backend_.recordFrames);
    canvas.useScheme(&backend_.userScheme);
    events_.paint(canvas, frame.dirty);
    if (backend_.recordFrames) backend_.frames.push_back(std::move(frame));
}

// ---- Timers ---------------------------------------------------------------

class HeadlessTimer : public platform::SystemTimer {
public:
    HeadlessTimer(HeadlessBackend& backend, std::uint64_t id) : backend_(backend), id_(id) {}
    ~HeadlessTimer() override { backend_.removeTimer(id_); }

private:
    HeadlessBackend& backend_;
    std::uint64_t id_;
};

// ---- Backend --------------------------------------------------------------

namespace {

std::unique_ptr<pixels::TextRasteriser> systemText() {
#if SHINGO_SYSTEM_FONTS
    return std::make_unique<pixels::SystemText>("shingo");
#else
    return std::make_unique<pixels::ModelText>();
#endif
}

}  // namespace

HeadlessBackend::HeadlessBackend(int dpi, int textHeightPercent)
    : dpi_(dpi), textHeightPercent_(textHeightPercent), text_(systemText()) {}

HeadlessBackend::~HeadlessBackend() = default;

HeadlessAccessibility& HeadlessBackend::enableAccessibility() {
    if (accessibility_ == nullptr) accessibility_ = std::make_unique<HeadlessAccessibility>();
    return *accessibility_;
}

std::unique_ptr<platform::NativeWindow> HeadlessBackend::createWindow(platform::WindowEvents& events,
                                                                      std::string_view className) {
    // While refuseWindows_ is set, the one-time refusal is not used up, because the exchange isn't
    // reached.
    if (refuseWindows_ || std::exchange(refuseNextWindow_, false)) throw EOutOfResources("Error creating window");
    auto window = std::make_unique<HeadlessWindow>(*this, events, std::string(className));
    windows_.push_back(window.get());
    return window;
}

// Besides leaving the list, the window must vanish from every returnTo_, or hiding a dialog later
// would activate a destroyed window.
void HeadlessBackend::forgetWindow(HeadlessWindow* window) {
    std::erase(windows_, window);
    for (HeadlessWindow* other : windows_)
        if (other->returnTo_ == window) other->returnTo_ = nullptr;
}

HeadlessWindow& HeadlessBackend::window() {
    if (windows_.empty()) throw std::logic_error("no window has been created");
    return *windows_.back();
}

// The first tick is due one full interval from now. Null means refused, as it is for an interval
// of 0, which would keep advance() from ever getting past the tick. Destroying the returned handle
// stops the timer.
std::unique_ptr<platform::SystemTimer> HeadlessBackend::startTimer(std::uint32_t intervalMs,
                                                                   std::function<void()> tick) {
    if (refuseTimers_ || intervalMs == 0) return nullptr;
    const std::uint64_t id = nextTimerId_++;
    timers_.push_back({id, intervalMs, now_ + intervalMs, std::make_shared<std::function<void()>>(std::move(tick))});
    return std::make_unique<HeadlessTimer>(*this, id);
}

void HeadlessBackend::removeTimer(std::uint64_t id) {
    std::erase_if(timers_, [id](const TimerEntry& t) { return t.id == id; });
}

// The time of the earliest tick, or -1 if no timer runs.
std::int64_t HeadlessBackend::nextTickAt() const {
    std::int64_t next = -1;
    for (const TimerEntry& t : timers_)
        if (next < 0 || t.due < next) next = t.due;
    return next;
}

// Plays the ticks in order of time, with now_ standing at each one's due time while it runs. From
// 0, advance(25) with a 10 ms timer ticks at 10 and 20, then leaves now_ at 25 and the next tick
// due at 30.
void HeadlessBackend::advance(std::int64_t ms) {
    const std::int64_t target = now_ + ms;
    for (;;) {
        // The earliest due tick; among equals, the timer started first.
        auto due = std::min_element(timers_.begin(), timers_.end(), [](const TimerEntry& a, const TimerEntry& b) {
            return a.due != b.due ? a.due < b.due : a.id < b.id;
        });
        if (due == timers_.end() || due->due > target) break;
        now_ = due->due;
        // Moved on before the call, since the handler may add or remove timers and leave `due`
        // invalid.
        due->due += due->interval;
        // A handler may stop or restart its own timer: keep the callback
        // alive for the length of the call.
        const std::shared_ptr<std::function<void()>> tick = due->tick;
        (*tick)();
        paintPending();
    }
    now_ = target;
}

// Never blocks: with nothing posted it returns and sets loopRanDry_, which tells this end from a
// requested quit.
void HeadlessBackend::runLoop() {
    quitRequested_ = false;
    loopRanDry_ = false;
    paintPending();
    while (!quitRequested_) {
        if (posted_.empty()) {
            loopRanDry_ = true;
            return;
        }
        auto action = std::move(posted_.front());
        // Taken off the queue before it runs, so that a modal loop opened by the action starts
        // with the next one.
        posted_.pop_front();
        action();
        paintPending();
    }
}

// Unlike runLoop(), this leaves quitRequested_ as it is, so a quit ends the nested loops and the
// outer one together. It also returns on an empty queue, even if `finished` still says no.
void HeadlessBackend::runModalLoop(const std::function<bool()>& finished) {
    ++modalLoops;
    paintPending();
    if (whileModalLoop) {
        // A copy: what the user does may open another modal form, whose
        // loop calls this again.
        auto during = whileModalLoop;
        during();
    }
    while (!quitRequested_ && !finished()) {
        if (posted_.empty()) return;
        auto action = std::move(posted_.front());
        posted_.pop_front();
        action();
        paintPending();
    }
}

platform::FontMetrics HeadlessBackend::fontMetrics(const platform::FontSpec& font) {
    platform::FontMetrics m = text_->metrics(font);
    if (textHeightPercent_ != 100) {
        // Rounded to the nearest pixel: a height of 15 at 125 percent gives (1875 + 50) / 100 =
        // 19. Widths are not scaled.
        m.height = (m.height * textHeightPercent_ + 50) / 100;
        m.ascent = (m.ascent * textHeightPercent_ + 50) / 100;
    }
    return m;
}

int HeadlessBackend::textWidth(const platform::FontSpec& font, std::string_view utf8) {
    return text_->width(font, utf8);
}

void HeadlessBackend::paintPending() {
    // By index: a paint that fails opens the error box, a window more.
    for (std::size_t i = 0; i < windows_.size(); ++i) windows_[i]->paintPending();
}

// ---- Input ----------------------------------------------------------------

void HeadlessBackend::mouseDown(Point where, MouseButton button) {
    window().events().mouseDown(where, button);
    paintPending();
}

void HeadlessBackend::mouseMove(Point where) {
    window().events().mouseMove(where);
    paintPending();
}

void HeadlessBackend::mouseUp(Point where, MouseButton button) {
    window().events().mouseUp(where, button);
    paintPending();
}

// Each half looks up the newest window afresh, so if the press opens a window, the release goes to
// that one.
void HeadlessBackend::click(Point where, MouseButton button) {
    mouseDown(where, button);
    mouseUp(where, button);
}

void HeadlessBackend::keyDown(Key key, Modifiers modifiers, char32_t character) {
    window().events().keyDown({key, character, modifiers});
    paintPending();
}

void HeadlessBackend::keyUp(Key key, Modifiers modifiers, char32_t character) {
    window().events().keyUp({key, character, modifiers});
    paintPending();
}

void HeadlessBackend::press(Key key, Modifiers modifiers) {
    keyDown(key, modifiers);
    keyUp(key, modifiers);
}

void HeadlessBackend::type(char32_t character, Modifiers modifiers) {
    keyDown(Key::Character, modifiers, character);
    keyUp(Key::Character, modifiers, character);
}

void HeadlessBackend::activate(bool active) {
    window().setActive(active);
    paintPending();
}

void HeadlessBackend::loseCapture() {
    window().events().captureLost();
    paintPending();
}

void HeadlessBackend::requestClose() {
    window().events().closeRequested();
    paintPending();
}

void HeadlessBackend::changeScreenDpi(int dpi) {
    // Set before the event, so that the backend already holds the new value while the handler
    // runs.
    dpi_ = dpi;
    window().events().screenDpiChanged(dpi);
    paintPending();
}

}  // namespace classlib::headless
