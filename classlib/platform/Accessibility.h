#pragma once
// What the component library tells assistive technology (screen readers, UI
// automation) and how a backend publishes it.
//
// The library draws every control itself, so the window system knows nothing
// of its buttons. Instead the library describes each window as a tree of
// AccessibleNode objects (the window, then its controls) and reports changes
// as AccessibleEvent values; a backend that can reach a platform's
// accessibility service (AT-SPI, UI Automation) implements
// AccessibilityPublisher and translates. Nothing here names a toolkit or a
// component class.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "classlib/platform/Geometry.h"

namespace classlib::platform {

class NativeWindow;

enum class AccessibleRole {
    Window,      // a top-level window (a frame)
    Alert,       // a modal window that tells the user something (a message box)
    PushButton,
    ScrollBar,   // horizontal; its value is the position
    Label,       // static text
    Image,       // a picture whose meaning is in its description (a lamp)
    // The window's status line: the messages the program says without
    // moving the focus (which lamp a press lit). Its name is the last one;
    // it never takes the focus and draws nothing.
    Status,
};

enum class AccessibleState { Focusable, Focused, Enabled, Visible, Showing, Active, Pressed };

struct AccessibleStates {
    bool focusable = false;  // can take the keyboard focus
    bool focused = false;    // has it, in the active window
    bool enabled = false;    // answers input
    bool visible = false;    // is meant to be seen
    bool showing = false;    // is on a window that is shown
    bool active = false;     // a window: the active window
    bool pressed = false;    // a button: held down (mouse or Space)
    // A label whose text is a readout that the program keeps up to date
    // (a status line), from the start; fixed for the node's life.
    bool live = false;
    [[nodiscard]] bool has(AccessibleState state) const;
    friend bool operator==(const AccessibleStates&, const AccessibleStates&) = default;
};

// A node's value with its range, in the node's own units.
struct AccessibleRange {
    double current = 0;
    double minimum = 0;
    double maximum = 0;
    double step = 0;  // the smallest change the user can make
    friend bool operator==(const AccessibleRange&, const AccessibleRange&) = default;
};

struct AccessibleAction {
    std::string name;  // "click"
    // The key that performs the action from anywhere in the window, upper
    // case ("C"), or empty. The window also takes it with Alt held.
    std::string accessKey;
};

class AccessibleNode {
public:
    virtual ~AccessibleNode() = default;

    [[nodiscard]] virtual AccessibleRole role() const = 0;
    [[nodiscard]] virtual std::string name() const = 0;
    // Words that go with the name: for a picture, what it shows now.
    [[nodiscard]] virtual std::string description() const = 0;
    [[nodiscard]] virtual AccessibleStates states() const = 0;

    // Where the node is, in its window's client coordinates (a window: its
    // client area, at 0, 0).
    [[nodiscard]] virtual Rect bounds() const = 0;
    // For a picture: where its picture is drawn within bounds(), in client
    // coordinates; empty for other nodes.
    [[nodiscard]] virtual std::optional<Rect> imageBounds() const = 0;

    [[nodiscard]] virtual AccessibleNode* parent() const = 0;
    [[nodiscard]] virtual std::vector<AccessibleNode*> children() const = 0;
    // The nodes whose text names this one, and the ones this one names.
    [[nodiscard]] virtual std::vector<AccessibleNode*> labelledBy() const = 0;
    [[nodiscard]] virtual std::vector<AccessibleNode*> labelFor() const = 0;

    [[nodiscard]] virtual std::vector<AccessibleAction> actions() const = 0;
    // Performs an action exactly as the user's input would, through the
    // library's guarded dispatch. An error it raises is reported in the
    // usual way, once the caller is back in the event loop. False for an
    // index out of range or a control that cannot act now.
    virtual bool doAction(std::size_t index) = 0;

    [[nodiscard]] virtual std::optional<AccessibleRange> range() const = 0;
    // Moves the value as the user's own move would, with every consequence
    // of that move; errors are reported as for doAction.
    virtual bool setValue(double value) = 0;

    // A label's text; empty for nodes that have no text of their own.
    [[nodiscard]] virtual std::optional<std::string> text() const = 0;

    // Gives the node the keyboard focus, as a click would; false if it
    // cannot take it.
    virtual bool grabFocus() = 0;
    // Called on a window's root when somebody starts to listen to a
    // publisher that nobody heard before: what the window's nodes show now
    // is what the changes told from here on start from.
    virtual void listenerArrived() {}
};

struct AccessibleEvent {
    // Name, description and text changes carry the words before and after
    // in oldText and newText.
    enum class Kind {
        NameChanged,
        DescriptionChanged,
        TextChanged,
        ValueChanged,
        BoundsChanged,
        StateChanged,   // state and on say which state went on or off
        // A status message to be said now, once, whatever the focus (its
        // words in newText): node is the window's status line, whose name
        // is these words from now on. The same words twice are said twice.
        Announcement,
    };
    Kind kind = Kind::NameChanged;
    AccessibleNode* node = nullptr;
    AccessibleState state = AccessibleState::Focused;
    bool on = false;
    std::string oldText;
    std::string newText;
};

// Implemented by a backend that publishes the library's trees. Every call
// comes on the GUI thread.
class AccessibilityPublisher {
public:
    virtual ~AccessibilityPublisher() = default;
    // A window's tree exists and can be read; `native` shows it on screen.
    virtual void windowAdded(AccessibleNode& window, NativeWindow& native) = 0;
    // The window's tree is about to go, with every node in it.
    virtual void windowRemoved(AccessibleNode& window) = 0;
    // One node (a control) is about to go.
    virtual void nodeRemoved(AccessibleNode& node) = 0;
    // Changes, in the order they happened. They come once the handler that
    // made them has finished, with the state that it left, as the screen
    // shows only the end of each handler.
    virtual void notify(const AccessibleEvent& event) = 0;
    // Whether anybody hears notify() now. While nobody does, a window's
    // model does not work out its changes at all; a publisher whose answer
    // turns to true calls listenerArrived on every window's root first.
    // It may change only between handlers, never inside one.
    [[nodiscard]] virtual bool listening() const { return true; }
    // Whether a control that changes faster than anybody can listen (a
    // lamp stepping every millisecond) is to be told only some ten times a
    // second, its latest state each time (AccessibleWindow). A publisher
    // whose own copy of the tree is what readers read, and which the
    // platform turns into readers' events at a pace of its own, takes
    // every change instead, so that the copy is never behind.
    [[nodiscard]] virtual bool pacesFastChanges() const { return true; }
};

inline bool AccessibleStates::has(AccessibleState state) const {
    switch (state) {
        case AccessibleState::Focusable: return focusable;
        case AccessibleState::Focused: return focused;
        case AccessibleState::Enabled: return enabled;
        case AccessibleState::Visible: return visible;
        case AccessibleState::Showing: return showing;
        case AccessibleState::Active: return active;
        case AccessibleState::Pressed: return pressed;
    }
    return false;
}

}  // namespace classlib::platform
