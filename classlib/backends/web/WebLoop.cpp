#include "classlib/backends/web/WebLoop.h"

#include <emscripten.h>

#include <algorithm>
#include <utility>

#include "classlib/backends/web/WebWindow.h"

// Awaits the page's next event: the stack of the program is suspended here
// and resumed when a callback wakes the loop.
EM_ASYNC_JS(void, shingo_web_wait, (), { await Module.shingoRuntime.waitForWake(); });
EM_JS(void, shingo_web_wake, (), { Module.shingoRuntime.wake(); });
EM_JS(int, shingo_web_take_frame, (), { return Module.shingoRuntime.takeFrame() ? 1 : 0; });
EM_JS(void, shingo_web_request_frame, (), { Module.shingoRuntime.requestFrame(); });

// Called by a timer's worker when its next tick is due.
extern "C" EMSCRIPTEN_KEEPALIVE void shingo_web_timer_due(classlib::web::WebLoop* loop, std::uint32_t id) {
    loop->timerDue(id);
}

namespace classlib::web {

void wakeLoop() { shingo_web_wake(); }

void WebLoop::post(bool isInput, std::function<void()> work) {
    queue_.push_back({isInput, std::move(work)});
}

void WebLoop::run() {
    while (!quitRequested_) step();
    // The request is used up, as a quit message is by the loop that sees it.
    quitRequested_ = false;
}

void WebLoop::runModal(const std::function<bool()>& finished) {
    ++modalDepth_;
    try {
        while (!finished()) step();
    } catch (...) {
        --modalDepth_;
        throw;
    }
    --modalDepth_;
}

void WebLoop::step() {
    if (!queue_.empty()) {
        Work work = std::move(queue_.front());
        queue_.pop_front();
        if (!(work.isInput && modalDepth_ > 0)) work.run();
        return;
    }
    if (runDueTicks()) return;
    // The browser shows a canvas once a frame, so painting more often is
    // work nobody sees (at 1 ms, sixteen ticks a frame), and where the page
    // paints on its main thread it holds the ticks up: the windows paint at
    // most once a frame, and the first time at once.
    if (std::any_of(windows_.begin(), windows_.end(), [](const WebWindow* w) { return w->hasPendingPaint(); })) {
        if (shingo_web_take_frame() != 0) {
            for (WebWindow* window : std::vector<WebWindow*>(windows_)) {
                if (std::find(windows_.begin(), windows_.end(), window) != windows_.end()) window->paintPending();
            }
        } else {
            shingo_web_request_frame();
        }
    }
    if (queue_.empty() && std::none_of(timers_.begin(), timers_.end(),
                                       [](const auto& entry) { return entry.second.due; }))
        shingo_web_wait();
}

bool WebLoop::runDueTicks() {
    std::vector<std::uint32_t> due;
    for (auto& [id, timer] : timers_) {
        if (timer.due) due.push_back(id);
    }
    for (std::uint32_t id : due) {
        // A tick may stop this timer or another one.
        auto found = timers_.find(id);
        if (found == timers_.end() || !found->second.due) continue;
        found->second.due = false;
        // A copy: the tick may destroy its own timer.
        const std::function<void()> tick = found->second.tick;
        tick();
    }
    return !due.empty();
}

std::uint32_t WebLoop::addTimer(std::function<void()> tick) {
    const std::uint32_t id = nextTimer_++;
    timers_.emplace(id, Timer{std::move(tick), false});
    return id;
}

void WebLoop::removeTimer(std::uint32_t id) { timers_.erase(id); }

void WebLoop::timerDue(std::uint32_t id) {
    auto found = timers_.find(id);
    if (found != timers_.end()) found->second.due = true;
}

void WebLoop::removeWindow(WebWindow& window) { std::erase(windows_, &window); }

}  // namespace classlib::web
