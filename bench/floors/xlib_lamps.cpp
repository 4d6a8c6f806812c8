// The least an X program can do to show the signal: one bare Xlib window of
// the signal's client size (692 x 249) with its three dark lamps, each a
// filled circle with a one-pixel black outline (XFillArc, XDrawArc), painted
// on every Expose. No toolkit, no fonts, no double buffer.
//
//   xlib_lamps                 show the lamps and wait for the close box
//   xlib_lamps --step MS       also step blue -> yellow -> red every MS
//                              milliseconds on a timerfd, repainting the two
//                              lamps that change, as the signal does
//
// It is the floor for start-up time, for memory and, with --step, for the
// cost of automatic stepping to the program and to the X server.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kWidth = 692;
constexpr int kHeight = 249;

// The lamps' circles: the largest circle centred in each 129 x 113 box.
struct Lamp {
    int left, top, size;
    unsigned long dark, lit;  // 0xRRGGBB, the pixel value on a 24-bit TrueColor screen
};
constexpr Lamp kLamps[3] = {
    {24, 16, 113, 0x000044, 0x0000FF},
    {152, 16, 113, 0x555500, 0xFFFF00},
    {280, 16, 113, 0x660000, 0xFF0000},
};

void paintLamp(Display* display, Window window, GC gc, const Lamp& lamp, bool lit) {
    XSetForeground(display, gc, lit ? lamp.lit : lamp.dark);
    XFillArc(display, window, gc, lamp.left, lamp.top, static_cast<unsigned>(lamp.size),
             static_cast<unsigned>(lamp.size), 0, 360 * 64);
    XSetForeground(display, gc, 0x000000);
    XDrawArc(display, window, gc, lamp.left, lamp.top, static_cast<unsigned>(lamp.size - 1),
             static_cast<unsigned>(lamp.size - 1), 0, 360 * 64);
}

}  // namespace

int main(int argc, char** argv) {
    long stepMs = 0;
    if (argc == 3 && std::strcmp(argv[1], "--step") == 0) stepMs = std::strtol(argv[2], nullptr, 10);
    else if (argc != 1) {
        std::fprintf(stderr, "usage: xlib_lamps [--step MS]\n");
        return 2;
    }

    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "xlib_lamps: cannot open the display\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, kWidth, kHeight, 0,
                                        0, 0xD4D0C8 /* the button face */);
    XStoreName(display, window, "xlib_lamps");
    XClassHint hint{const_cast<char*>("xlib_lamps"), const_cast<char*>("Xlib_lamps")};
    XSetClassHint(display, window, &hint);
    // The benchmark finds its window by process id, as for every program.
    const auto pid = static_cast<long>(getpid());
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &deleteWindow, 1);
    XSelectInput(display, window, ExposureMask);
    GC gc = XCreateGC(display, window, 0, nullptr);
    XMapWindow(display, window);
    XFlush(display);

    int timer = -1;
    if (stepMs > 0) {
        timer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
        itimerspec schedule{};
        schedule.it_interval.tv_sec = stepMs / 1000;
        schedule.it_interval.tv_nsec = (stepMs % 1000) * 1'000'000L;
        schedule.it_value = schedule.it_interval;
        timerfd_settime(timer, 0, &schedule, nullptr);
    }

    int lit = -1;  // no lamp lit yet
    std::uint64_t steps = 0;
    pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {timer, POLLIN, 0}};
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == Expose && event.xexpose.count == 0) {
                for (int i = 0; i < 3; ++i) paintLamp(display, window, gc, kLamps[i], i == lit);
            } else if (event.type == ClientMessage &&
                       static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow) {
                XCloseDisplay(display);
                return 0;
            }
        }
        XFlush(display);
        if (poll(fds, timer >= 0 ? 2 : 1, -1) < 0) continue;
        if (timer >= 0 && (fds[1].revents & POLLIN) != 0) {
            std::uint64_t expirations = 0;
            if (read(timer, &expirations, sizeof expirations) == sizeof expirations) {
                // One step per wake-up, like a window system timer.
                const int next = static_cast<int>(steps++ % 3);
                if (lit >= 0) paintLamp(display, window, gc, kLamps[lit], false);
                lit = next;
                paintLamp(display, window, gc, kLamps[lit], true);
            }
        }
    }
}
