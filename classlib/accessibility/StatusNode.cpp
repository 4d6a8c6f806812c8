#include "classlib/accessibility/StatusNode.h"

#include "classlib/accessibility/AccessibleWindow.h"

namespace classlib::accessibility {

platform::AccessibleStates StatusNode::states() const {
    // Part of the window as long as the window is there: enabled, visible
    // and showing with it, never focusable.
    const platform::AccessibleStates window = tree_.Root().states();
    platform::AccessibleStates s;
    s.enabled = true;
    s.visible = true;
    s.showing = window.showing;
    return s;
}

platform::AccessibleNode* StatusNode::parent() const { return &tree_.Root(); }

void StatusNode::listenerArrived() { tree_.ListenerArrived(); }

}  // namespace classlib::accessibility
