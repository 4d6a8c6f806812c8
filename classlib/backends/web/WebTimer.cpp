/*
 * Gives a tick to the loop and has a page worker say when it is due, both under one id, so
 * destroying the returned object ends the two together.
 */
#include "classlib/backends/web/WebTimer.h"

#include <emscripten.h>

#include <utility>

#include "classlib/backends/web/TimerPeriod.h"

EM_JS(int, shingo_web_start_timer, (void* loop, std::uint32_t id, std::uint32_t period), {
    return Module.shingoRuntime.startTimer(loop, id, period) ? 1 : 0;
});
EM_JS(void, shingo_web_stop_timer, (std::uint32_t id), { Module.shingoRuntime.stopTimer(id); });

namespace classlib::web {
namespace {

class WebTimer final : public platform::SystemTimer {
public:
    WebTimer(WebLoop& loop, std::uint32_t id) : loop_(loop), id_(id) {}
    ~WebTimer() override {
        // A due call that still arrives after this is harmless: ids count up, and the loop ignores
        // one it no longer holds.
        shingo_web_stop_timer(id_);
        loop_.removeTimer(id_);
    }
    WebTimer(const WebTimer&) = delete;
    WebTimer& operator=(const WebTimer&) = delete;

private:
    WebLoop& loop_;
    std::uint32_t id_;
};

}  // namespace

std::unique_ptr<platform::SystemTimer> startWebTimer(WebLoop& loop, std::uint32_t intervalMs,
                                                     std::function<void()> tick) {
    // The loop must know the id before the worker starts, since it drops due calls for unknown
    // ids.
    const std::uint32_t id = loop.addTimer(std::move(tick));
    if (shingo_web_start_timer(&loop, id, WorkerPeriod(intervalMs)) == 0) {
        loop.removeTimer(id);
        return nullptr;
    }
    return std::make_unique<WebTimer>(loop, id);
}

}  // namespace classlib::web
