#pragma once
// FLTK's loop as the accessibility bridge sees it (linux/BridgeLoop.h):
// descriptors through FdWatch (kept within select()'s reach), FLTK's
// timeouts, and a check before every wait with a deadline of its own.

#include <memory>

#include "classlib/backends/linux/BridgeLoop.h"
#include "classlib/backends/x11/LoopState.h"

namespace classlib::x11 {

class FltkBridgeLoop final : public linuxdesktop::BridgeLoop {
public:
    explicit FltkBridgeLoop(std::shared_ptr<LoopState> loop) : loop_(std::move(loop)) {}

    [[nodiscard]] int adopt(int fd) override;
    [[nodiscard]] std::unique_ptr<Handle> watch(int fd, short conditions, std::function<void()> ready) override;
    [[nodiscard]] std::unique_ptr<Handle> beforeWait(std::function<int()> hook) override;
    [[nodiscard]] std::unique_ptr<Handle> after(int ms, std::function<void()> call) override;
    void guarded(const std::function<void()>& call) override { loop_->guarded(call); }
    void setKeyListener(std::function<bool(const linuxdesktop::RawKey&)> listener) override {
        loop_->offerKey = std::move(listener);
    }
    void setAfterFirstPaint(std::function<void()> call) override { loop_->afterFirstPaint = std::move(call); }

private:
    std::shared_ptr<LoopState> loop_;
};

}  // namespace classlib::x11
