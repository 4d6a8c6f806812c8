#pragma once
// The program's event loop in a browser. The page calls the program back
// from its own event handlers (input, timer workers, the accessible mirror);
// those callbacks only queue work and wake the loop, which runs the work in
// order from its own frames, as a desktop loop takes messages from a queue.
// While it has nothing to do the loop awaits the page (the build suspends
// the program's stack there), so an idle program costs nothing.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <vector>

namespace classlib::web {

class WebWindow;

// Wakes the loop if it is waiting: for work queued from a page's callback.
void wakeLoop();

class WebLoop {
public:
    WebLoop() = default;
    WebLoop(const WebLoop&) = delete;
    WebLoop& operator=(const WebLoop&) = delete;

    // Queues `work`. Input is dropped while a message box is open, as the
    // desktop's modal box keeps input from the program's windows.
    void post(bool isInput, std::function<void()> work);

    // Runs queued work, due ticks and painting until quit() or until
    // `finished` says so (a message box closing), awaiting the page whenever
    // nothing is left to do.
    void run();
    void runModal(const std::function<bool()>& finished);
    void quit() { quitRequested_ = true; }

    // Timers: a due tick is a flag, so ticks that pile up while the program
    // is busy come out as one.
    std::uint32_t addTimer(std::function<void()> tick);
    void removeTimer(std::uint32_t id);
    void timerDue(std::uint32_t id);
    [[nodiscard]] std::size_t runningTimers() const { return timers_.size(); }

    // Windows whose invalid regions the loop paints when idle.
    void addWindow(WebWindow& window) { windows_.push_back(&window); }
    void removeWindow(WebWindow& window);
    [[nodiscard]] const std::vector<WebWindow*>& windows() const { return windows_; }

private:
    struct Work {
        bool isInput = false;
        std::function<void()> run;
    };
    struct Timer {
        std::function<void()> tick;
        bool due = false;
    };
    // One piece of work, one round of due ticks, or the idle painting
    // followed by a wait.
    void step();
    bool runDueTicks();

    std::deque<Work> queue_;
    std::map<std::uint32_t, Timer> timers_;
    std::uint32_t nextTimer_ = 1;
    std::vector<WebWindow*> windows_;
    int modalDepth_ = 0;
    bool quitRequested_ = false;
};

}  // namespace classlib::web
