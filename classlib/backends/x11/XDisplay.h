#pragma once
// The connection to the X server: opening it for FLTK, ending the process
// cleanly when it is lost, and the resources read from it.

#include <functional>
#include <string_view>

namespace classlib::x11 {

class LowDescriptorReserve;

// Opens the display named by $DISPLAY and hands it to FLTK; `programName`
// starts the line printed should the connection be lost later. Throws
// std::runtime_error when there is none, or when its connection would get a
// descriptor the event loop cannot watch. `reserve`, if given, holds the low
// number the connection is to take; without one, the lowest free number is
// checked here. When FLTK already has a display (an earlier backend opened
// it) that one is reused: FLTK keeps fonts, graphics contexts and windows
// tied to its one display for the life of the process. `connected`, if
// given, runs once a new connection has its descriptor and before FLTK sets
// it up (which opens the input method, a good part of the work here).
void connectDisplay(std::string_view programName, LowDescriptorReserve* reserve = nullptr,
                    const std::function<void()>& connected = {});

// The logical screen resolution from the Xft.dpi resource, rounded; 96 when
// the resource is not set or makes no sense.
[[nodiscard]] int readScreenDpi();

}  // namespace classlib::x11
