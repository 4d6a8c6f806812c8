#pragma once
// The shared poll() loop (EventLoop.h) as the accessibility bridge sees it
// (BridgeLoop.h). The backend that runs the loop says how a call into the
// library is guarded and where keys and the first paint are reported.

#include <chrono>
#include <functional>
#include <memory>

#include "classlib/backends/linux/BridgeLoop.h"
#include "classlib/backends/linux/EventLoop.h"

namespace classlib::linuxdesktop {

class EventLoopBridge final : public BridgeLoop {
public:
    struct Hooks {
        std::function<void(const std::function<void()>&)> guarded;
        std::function<void(std::function<bool(const RawKey&)>)> setKeyListener;
        std::function<void(std::function<void()>)> setAfterFirstPaint;
    };
    EventLoopBridge(EventLoop& loop, Hooks hooks) : loop_(loop), hooks_(std::move(hooks)) {}

    [[nodiscard]] std::unique_ptr<Handle> watch(int fd, short conditions, std::function<void()> ready) override;
    [[nodiscard]] std::unique_ptr<Handle> beforeWait(std::function<int()> hook) override;
    [[nodiscard]] std::unique_ptr<Handle> after(int ms, std::function<void()> call) override;
    void guarded(const std::function<void()>& call) override { hooks_.guarded(call); }
    void setKeyListener(std::function<bool(const RawKey&)> listener) override {
        hooks_.setKeyListener(std::move(listener));
    }
    void setAfterFirstPaint(std::function<void()> call) override { hooks_.setAfterFirstPaint(std::move(call)); }

private:
    EventLoop& loop_;
    Hooks hooks_;
};

}  // namespace classlib::linuxdesktop
