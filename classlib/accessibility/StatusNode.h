#pragma once
// The node of a window's status line: where the messages that the program
// says without moving the focus are published (AccessibleWindow::
// Announce). It is the window's last child, shows nothing on screen, never
// takes the focus and is in nobody's tab order; its name is the last
// message said, so a reader that looks at it later finds it there.

#include <string>

#include "classlib/platform/Accessibility.h"

namespace classlib::accessibility {

class AccessibleWindow;

class StatusNode final : public platform::AccessibleNode {
public:
    explicit StatusNode(AccessibleWindow& tree) : tree_(tree) {}

    void SetMessage(std::string message) { message_ = std::move(message); }

    // platform::AccessibleNode
    [[nodiscard]] platform::AccessibleRole role() const override { return platform::AccessibleRole::Status; }
    [[nodiscard]] std::string name() const override { return message_; }
    [[nodiscard]] std::string description() const override { return {}; }
    [[nodiscard]] platform::AccessibleStates states() const override;
    [[nodiscard]] platform::Rect bounds() const override { return {}; }
    [[nodiscard]] std::optional<platform::Rect> imageBounds() const override { return std::nullopt; }
    [[nodiscard]] platform::AccessibleNode* parent() const override;
    [[nodiscard]] std::vector<platform::AccessibleNode*> children() const override { return {}; }
    [[nodiscard]] std::vector<platform::AccessibleNode*> labelledBy() const override { return {}; }
    [[nodiscard]] std::vector<platform::AccessibleNode*> labelFor() const override { return {}; }
    [[nodiscard]] std::vector<platform::AccessibleAction> actions() const override { return {}; }
    bool doAction(std::size_t) override { return false; }
    [[nodiscard]] std::optional<platform::AccessibleRange> range() const override { return std::nullopt; }
    bool setValue(double) override { return false; }
    [[nodiscard]] std::optional<std::string> text() const override { return std::nullopt; }
    bool grabFocus() override { return false; }
    void listenerArrived() override;

private:
    AccessibleWindow& tree_;
    std::string message_;
};

}  // namespace classlib::accessibility
