#pragma once
// The colours of the user's colour scheme that the library draws with. A
// backend whose window system has a scheme of its own answers each with the
// user's colour (Canvas::systemColour); the numbering any one system gives
// them stays inside its backend.

namespace classlib::platform {

enum class SystemColour {
    ScrollBar,        // a scroll bar's track
    Window,           // the background of a text area
    WindowText,
    Highlight,        // selected items
    ButtonFace,       // the face of buttons and dialogs
    ButtonShadow,
    GrayText,         // disabled text
    ButtonText,
    ButtonHighlight,  // the lit edge of a raised face
    DarkShadow3D,     // the outer dark edge of a raised face
    Light3D,          // the inner lit edge of a raised face
};

}  // namespace classlib::platform
