#pragma once
// The accessible node of one control, or of the form itself: everything is
// read from the component when asked, so the node never holds a stale copy;
// only the snapshot of what was last published is kept, to find changes.

#include <cstdint>
#include <optional>
#include <string>

#include "classlib/platform/Accessibility.h"

namespace classlib {
class TControl;
}

namespace classlib::accessibility {

class AccessibleWindow;

// What a listener was last told about a node.
struct Snapshot {
    std::string name;
    std::string description;
    std::optional<std::string> text;
    std::optional<platform::AccessibleRange> range;
    platform::Rect bounds;
    platform::AccessibleStates states;
};

class ControlNode final : public platform::AccessibleNode {
public:
    ControlNode(AccessibleWindow& tree, TControl& control);

    [[nodiscard]] TControl& Control() const { return control_; }
    [[nodiscard]] Snapshot Take() const;
    // Set while the node waits in its tree's list of changed nodes.
    bool changed = false;
    Snapshot published;
    // How many changes of its words or value the node may tell at once
    // (AccessibleWindow's pacing), since when it has been earning the next
    // one, and whether a change waits for its turn.
    int credit = 0;
    std::int64_t creditSince = 0;
    bool held = false;

    // platform::AccessibleNode
    [[nodiscard]] platform::AccessibleRole role() const override { return role_; }
    [[nodiscard]] std::string name() const override;
    [[nodiscard]] std::string description() const override;
    [[nodiscard]] platform::AccessibleStates states() const override;
    [[nodiscard]] platform::Rect bounds() const override;
    [[nodiscard]] std::optional<platform::Rect> imageBounds() const override;
    [[nodiscard]] platform::AccessibleNode* parent() const override;
    [[nodiscard]] std::vector<platform::AccessibleNode*> children() const override;
    [[nodiscard]] std::vector<platform::AccessibleNode*> labelledBy() const override;
    [[nodiscard]] std::vector<platform::AccessibleNode*> labelFor() const override;
    [[nodiscard]] std::vector<platform::AccessibleAction> actions() const override;
    bool doAction(std::size_t index) override;
    [[nodiscard]] std::optional<platform::AccessibleRange> range() const override;
    bool setValue(double value) override;
    [[nodiscard]] std::optional<std::string> text() const override;
    bool grabFocus() override;
    void listenerArrived() override;

private:
    [[nodiscard]] bool IsWindow() const {
        return role_ == platform::AccessibleRole::Window || role_ == platform::AccessibleRole::Alert;
    }

    AccessibleWindow& tree_;
    TControl& control_;
    platform::AccessibleRole role_;
};

}  // namespace classlib::accessibility
