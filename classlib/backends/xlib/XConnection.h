#pragma once
// The connection to the X server: opening it, ending the process cleanly
// when it is lost, the atoms the windows use, and what the server offers
// (its resolution, MIT-SHM).

#include <string_view>

#include <X11/Xlib.h>

namespace classlib::xlib {

struct Atoms {
    Atom wmProtocols, wmDeleteWindow, wmState, wmChangeState;
    Atom netWmName, netWmIconName, netWmIcon, netWmPid, netWmState, netWmStateMaximizedVert,
        netWmStateMaximizedHorz, netWmStateModal, netWmWindowType, netWmWindowTypeDialog, utf8String;
};

class XConnection {
public:
    // Opens the display named by $DISPLAY; `programName` starts the line
    // printed should the connection be lost later. Throws
    // std::runtime_error with a clear message when there is none.
    explicit XConnection(std::string_view programName);
    ~XConnection();
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    [[nodiscard]] Display* display() const { return display_; }
    [[nodiscard]] int screen() const { return screen_; }
    [[nodiscard]] Window root() const { return RootWindow(display_, screen_); }
    [[nodiscard]] Visual* visual() const { return DefaultVisual(display_, screen_); }
    [[nodiscard]] int depth() const { return DefaultDepth(display_, screen_); }
    [[nodiscard]] Colormap colormap() const { return DefaultColormap(display_, screen_); }
    [[nodiscard]] int fd() const { return ConnectionNumber(display_); }
    [[nodiscard]] const Atoms& atoms() const { return atoms_; }
    // Whether the server shares memory with us (MIT-SHM, and a local
    // connection where attaching a segment works).
    [[nodiscard]] bool sharedMemory() const { return sharedMemory_; }
    // The logical resolution from the Xft.dpi resource, rounded; 96 when it
    // is not set or makes no sense.
    [[nodiscard]] int dpi() const { return dpi_; }
    // The host name for WM_CLIENT_MACHINE.
    [[nodiscard]] const char* hostName() const { return hostName_; }

private:
    Display* display_ = nullptr;
    int screen_ = 0;
    Atoms atoms_{};
    bool sharedMemory_ = false;
    int dpi_ = 96;
    char hostName_[256] = {};
};

}  // namespace classlib::xlib
