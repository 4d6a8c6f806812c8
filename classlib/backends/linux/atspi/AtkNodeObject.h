#pragma once
// The GObject classes that stand for the library's accessible nodes in ATK:
// one AtkObject subclass per role, each with the ATK interfaces that fit it
// (a button acts, a scroll bar has a value, a label has text, a lamp is an
// image, a window is a window; all have extents), and the application object
// at the root.

#include <atk/atk.h>

#include "classlib/platform/Accessibility.h"

namespace classlib::atspi {

class AtkBridge;

// A new object (one reference, the caller's) for `node`.
AtkObject* NewNodeObject(AtkBridge& bridge, platform::AccessibleNode& node);
// The node is gone: the object says it is defunct and answers nothing more.
void DetachNodeObject(AtkObject* object);

// The application: the root that atk-bridge registers, with the windows as
// its children.
AtkObject* NewApplicationObject(AtkBridge& bridge);
void DetachApplicationObject(AtkObject* object);

}  // namespace classlib::atspi
