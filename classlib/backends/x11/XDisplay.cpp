#include "classlib/backends/x11/XDisplay.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xft/Xft.h>

#include "classlib/backends/x11/FdWatch.h"

namespace classlib::x11 {
namespace {

// Xlib calls this when the connection to the server breaks (the server was
// killed or the session ended). Xlib terminates the process if the handler
// returns, and nothing more can be drawn or read on a dead connection, so we
// end the process here ourselves: with one clear line instead of FLTK's
// "X I/O error" and with status 0, because losing the session is how a
// desktop program normally ends, not a failure of the program. _exit rather
// than exit: static destructors or atexit hooks that talk to X would land
// back in this handler.
//
// The handler takes no context pointer, so the line it prints is composed
// once, when the display is opened, and kept here.
char connectionLostLine[256] = "lost the connection to the X server\n";

int onConnectionLost(Display*) {
    std::fflush(stdout);
    ssize_t written = ::write(STDERR_FILENO, connectionLostLine, std::strlen(connectionLostLine));
    (void)written;
    ::_exit(0);
}

// Xft blends antialiased glyphs into what is on screen by reading the
// pixels back as colour values, which only a TrueColor visual gives; on an
// indexed visual (8-bit PseudoColor, say) every caption comes out as a dark
// box. There, glyphs are drawn solid instead, which every visual can show.
// The other text defaults (resolution, hinting) stay what the server's
// resources say.
void fitTextToVisual() {
    const Visual* visual = DefaultVisual(fl_display, fl_screen);
    if (visual != nullptr && visual->c_class == TrueColor) return;
    FcPattern* defaults = FcPatternCreate();
    if (defaults == nullptr) return;
    XftDefaultSubstitute(fl_display, fl_screen, defaults);
    FcPatternDel(defaults, FC_ANTIALIAS);
    FcPatternAddBool(defaults, FC_ANTIALIAS, FcFalse);
    FcPatternDel(defaults, XFT_RENDER);
    FcPatternAddBool(defaults, XFT_RENDER, FcFalse);
    XftDefaultSet(fl_display, defaults);  // takes the pattern
}

}  // namespace

void connectDisplay(std::string_view programName, LowDescriptorReserve* reserve,
                    const std::function<void()>& connected) {
    std::snprintf(connectionLostLine, sizeof connectionLostLine,
                  "%.*s: lost the connection to the X server\n",
                  static_cast<int>(std::min<std::size_t>(programName.size(), 200)), programName.data());
    if (fl_display == nullptr) {
        // FLTK watches the connection from the moment it is handed the
        // display, so its number must be one the loop can watch.
        std::optional<LowDescriptorReserve> ownReserve;
        if (reserve == nullptr) reserve = &ownReserve.emplace();
        reserve->release();
        Display* display = XOpenDisplay(nullptr);
        if (display != nullptr && !loopCanWatch(ConnectionNumber(display))) {
            XCloseDisplay(display);
            throw std::runtime_error("the connection to the X server got a file descriptor too "
                                     "high for the event loop to watch");
        }
        if (display == nullptr) {
            const char* name = XDisplayName(nullptr);
            std::string shown = (name != nullptr && *name != '\0') ? name : "(DISPLAY is not set)";
            throw std::runtime_error("cannot open the X display " + shown +
                                     ": is an X server running and DISPLAY set?");
        }
        if (connected) connected();
        // The program takes no text, so it talks to no input method: with
        // ibus or fcitx and Mozc switched on, as the Japanese users this
        // program speaks to have them, a server that gets the keys makes
        // C a letter in composition and Space a wide space instead of
        // what they do here. FLTK opens an input method whenever it opens
        // the display; "@im=none" (which wins over XMODIFIERS) leaves it
        // Xlib's own, with no server behind it, and disable_im drops the
        // input context FLTK made on it, so that every key is looked up by
        // XLookupString alone.
        XSetLocaleModifiers("@im=none");
        // Giving FLTK our display keeps it from calling Fl::fatal (which
        // exits with status 1) when the server cannot be reached.
        fl_open_display(display);
        Fl::disable_im();
        fitTextToVisual();
    }
    // fl_open_display installs FLTK's own handler, which reports the loss
    // through Fl::fatal; ours has to be installed after it.
    XSetIOErrorHandler(onConnectionLost);
}

int readScreenDpi() {
    constexpr int fallback = 96;
    const char* value = XGetDefault(fl_display, "Xft", "dpi");
    if (value == nullptr) return fallback;
    // from_chars reads "96.0" the same under every locale, which strtod
    // does not once the program has called setlocale.
    double dpi = 0;
    const char* end = value + std::strlen(value);
    auto [rest, error] = std::from_chars(value, end, dpi);
    (void)rest;
    if (error != std::errc{} || !(dpi >= 1.0 && dpi <= 10000.0)) return fallback;
    return static_cast<int>(std::lround(dpi));
}

}  // namespace classlib::x11
