#include "classlib/backends/xlib/XConnection.h"

#include "classlib/backends/linux/Descriptors.h"

#include <unistd.h>

#include <X11/Xresource.h>
#include <X11/extensions/XShm.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace classlib::xlib {
namespace {

// Xlib calls this when the connection breaks (the server was killed, the
// session ended). Xlib ends the process if the handler returns, and nothing
// more can be drawn or read on a dead connection, so we end it ourselves:
// with one clear line and status 0, because losing the session is how a
// desktop program normally ends. _exit rather than exit: destructors that
// talk to X would land back here. The handler takes no context, so its line
// is composed once, when the display opens.
char connectionLostLine[256] = "lost the connection to the X server\n";

int onConnectionLost(Display*) {
    std::fflush(stdout);
    ssize_t written = ::write(STDERR_FILENO, connectionLostLine, std::strlen(connectionLostLine));
    (void)written;
    ::_exit(0);
}

int readDpi(Display* display) {
    constexpr int fallback = 96;
    const char* value = XGetDefault(display, "Xft", "dpi");
    if (value == nullptr) return fallback;
    // from_chars reads "96.0" the same under every locale.
    double dpi = 0;
    const char* end = value + std::strlen(value);
    auto [rest, error] = std::from_chars(value, end, dpi);
    (void)rest;
    if (error != std::errc{} || !(dpi >= 1.0 && dpi <= 10000.0)) return fallback;
    return static_cast<int>(std::lround(dpi));
}

}  // namespace

XConnection::XConnection(std::string_view programName) {
    std::snprintf(connectionLostLine, sizeof connectionLostLine, "%.*s: lost the connection to the X server\n",
                  static_cast<int>(std::min<std::size_t>(programName.size(), 200)), programName.data());
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) {
        // For want of a descriptor, the server is not the one to blame.
        if (const std::string shortage = linuxdesktop::descriptorShortage(); !shortage.empty())
            throw std::runtime_error("cannot connect to the X server: " + shortage);
        const char* name = XDisplayName(nullptr);
        const std::string shown = (name != nullptr && *name != '\0') ? name : "(DISPLAY is not set)";
        throw std::runtime_error("cannot open the X display " + shown + ": is an X server running and DISPLAY set?");
    }
    XSetIOErrorHandler(onConnectionLost);
    screen_ = DefaultScreen(display_);
    // One round trip for every atom the windows need.
    const char* names[] = {"WM_PROTOCOLS",
                           "WM_DELETE_WINDOW",
                           "WM_STATE",
                           "WM_CHANGE_STATE",
                           "_NET_WM_NAME",
                           "_NET_WM_ICON_NAME",
                           "_NET_WM_ICON",
                           "_NET_WM_PID",
                           "_NET_WM_STATE",
                           "_NET_WM_STATE_MAXIMIZED_VERT",
                           "_NET_WM_STATE_MAXIMIZED_HORZ",
                           "_NET_WM_STATE_MODAL",
                           "_NET_WM_WINDOW_TYPE",
                           "_NET_WM_WINDOW_TYPE_DIALOG",
                           "UTF8_STRING"};
    constexpr int count = sizeof names / sizeof names[0];
    Atom values[count] = {};
    XInternAtoms(display_, const_cast<char**>(names), count, False, values);
    atoms_ = Atoms{values[0], values[1], values[2],  values[3],  values[4],  values[5],  values[6],  values[7],
                   values[8], values[9], values[10], values[11], values[12], values[13], values[14]};
    int major = 0;
    int minor = 0;
    Bool pixmaps = False;
    // Shared memory works only with a server on this machine; the check
    // that attaching really works is made with the first image.
    sharedMemory_ = XShmQueryVersion(display_, &major, &minor, &pixmaps) == True;
    dpi_ = readDpi(display_);
    if (::gethostname(hostName_, sizeof hostName_ - 1) != 0) hostName_[0] = '\0';
}

XConnection::~XConnection() {
    if (display_ != nullptr) XCloseDisplay(display_);
}

}  // namespace classlib::xlib
