// Start-up, seen from outside: spawns a program and polls the X server's
// pixels every millisecond until its window shows a complete first frame.
//
//   StartupProbe CHECK -- PROGRAM [ARGS...]
//
// CHECK says what a complete frame is, in the window's client coordinates:
//   lamps    the three dark lamps at their centres: (80,72) = RGB(0,0,68),
//            (208,72) = RGB(85,85,0), (336,72) = RGB(102,0,0)
//   ink      at least 20 dark pixels (every channel below 100) and at
//            least 200 of the button face RGB(212,208,200) inside the box
//            x 446..475, y 60..85: the caption of the "青" button, or the
//            first character of the FLTK floor's line of text on its
//            background (a window not yet drawn is black there)
//   signal   both: what the real program shows once it has painted
//   mapped   nothing but a readable window (for a floor that changes its
//            lamps from the start)
// The window is the one whose _NET_WM_PID is the child's, found through the
// window manager's _NET_CLIENT_LIST. Pixels are read with XGetImage on that
// window, one request per poll covering every pixel that is checked.
//
// Once the frame is complete it prints one JSON line:
//   {"pid":..,"mapped_ms":..,"frame_ms":..,"cpu_ms":..,"polls":..,"x":..,"y":..}
// (times from just before posix_spawn, spawned_ns that moment on CLOCK_MONOTONIC; cpu_ms the CPU time the program has
// used by then; x, y the client origin on the root window) and then follows commands on standard input, one per line:
//   mem    prints {"rss_kb":..,"hwm_kb":..,"threads":..} from /proc
//   quit   sends SIGTERM, waits, prints {"status":..}, exits (also on EOF)
// so that the caller can measure the running program while the probe, its
// parent, sleeps in read().

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::int64_t nowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

bool xFailed = false;
int ignoreErrors(Display*, XErrorEvent*) {
    // A window that is not mapped yet answers GetImage with BadMatch, and
    // one that went away with BadWindow; the next poll tries again.
    xFailed = true;
    return 0;
}

std::vector<unsigned long> cardinals(Display* display, Window window, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(display, window, property, 0, 4096, False, AnyPropertyType, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr) {
        if (format == 32) {
            const auto* longs = reinterpret_cast<const unsigned long*>(data);
            values.assign(longs, longs + count);
        }
        XFree(data);
    }
    return values;
}

// The client window of process `pid`, or None while it is not managed yet.
Window findWindow(Display* display, pid_t pid) {
    const Window root = DefaultRootWindow(display);
    static const Atom clientList = XInternAtom(display, "_NET_CLIENT_LIST", False);
    static const Atom wmPid = XInternAtom(display, "_NET_WM_PID", False);
    for (unsigned long w : cardinals(display, root, clientList)) {
        xFailed = false;
        const std::vector<unsigned long> owner = cardinals(display, static_cast<Window>(w), wmPid);
        if (!xFailed && !owner.empty() && static_cast<pid_t>(owner[0]) == pid) return static_cast<Window>(w);
    }
    return None;
}

struct Rgb {
    unsigned r, g, b;
};

// The region read on each poll: every pixel that any check looks at.
constexpr int kLeft = 80;
constexpr int kTop = 60;
constexpr int kWidth = 476 - kLeft;
constexpr int kHeight = 86 - kTop;

Rgb pixelOf(XImage* image, int x, int y) {
    const unsigned long p = XGetPixel(image, x - kLeft, y - kTop);
    // The screen is 24-bit TrueColor, red in the high byte.
    return {static_cast<unsigned>((p >> 16) & 0xFF), static_cast<unsigned>((p >> 8) & 0xFF),
            static_cast<unsigned>(p & 0xFF)};
}

bool lampsDark(XImage* image) {
    auto is = [&](int x, int y, Rgb want) {
        const Rgb got = pixelOf(image, x, y);
        return got.r == want.r && got.g == want.g && got.b == want.b;
    };
    return is(80, 72, {0, 0, 68}) && is(208, 72, {85, 85, 0}) && is(336, 72, {102, 0, 0});
}

bool captionInked(XImage* image) {
    // Dark pixels alone are not ink: a window mapped but not yet drawn
    // shows black there. The button face around the caption has to be
    // there too (about 460 of the box's 780 pixels in both programs).
    int dark = 0;
    int face = 0;
    for (int y = 60; y <= 85; ++y)
        for (int x = 446; x <= 475; ++x) {
            const Rgb c = pixelOf(image, x, y);
            if (c.r < 100 && c.g < 100 && c.b < 100) ++dark;
            if (c.r == 212 && c.g == 208 && c.b == 200) ++face;
        }
    return dark >= 20 && face >= 200;
}

std::string procStatus(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    long rss = -1;
    long hwm = -1;
    long threads = -1;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0) rss = std::stol(line.substr(6));
        else if (line.rfind("VmHWM:", 0) == 0) hwm = std::stol(line.substr(6));
        else if (line.rfind("Threads:", 0) == 0) threads = std::stol(line.substr(8));
    }
    return "{\"rss_kb\":" + std::to_string(rss) + ",\"hwm_kb\":" + std::to_string(hwm) +
           ",\"threads\":" + std::to_string(threads) + "}";
}

// CPU time of the main thread of `pid` so far, from /proc/PID/schedstat.
// The programs measured start no other thread before their first frame;
// one that did would find its time missing here once it had ended (the
// kernel keeps an ended thread's time only in /proc/PID/stat, in 10 ms
// ticks).
double cpuMs(pid_t pid) {
    std::ifstream tasks("/proc/" + std::to_string(pid) + "/schedstat");
    long long ns = 0;
    tasks >> ns;
    return static_cast<double>(ns) / 1e6;
}

int stop(pid_t pid) {
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 300; ++i) {  // three seconds, then the hard way
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        usleep(10'000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return 128 + SIGKILL;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || std::strcmp(argv[2], "--") != 0) {
        std::fprintf(stderr, "usage: StartupProbe lamps|ink|signal|mapped -- PROGRAM [ARGS...]\n");
        return 2;
    }
    const std::string check = argv[1];
    const bool wantLamps = check == "lamps" || check == "signal";
    const bool wantInk = check == "ink" || check == "signal";
    if (!wantLamps && !wantInk && check != "mapped") return 2;

    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "StartupProbe: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(ignoreErrors);

    const std::int64_t spawned = nowNs();
    pid_t pid = 0;
    if (int error = posix_spawn(&pid, argv[3], nullptr, nullptr, argv + 3, environ); error != 0) {
        std::fprintf(stderr, "StartupProbe: cannot start %s: %s\n", argv[3], std::strerror(error));
        return 1;
    }

    Window window = None;
    std::int64_t mappedAt = -1;
    long polls = 0;
    const std::int64_t deadline = spawned + 30'000'000'000LL;
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (;;) {
        ++polls;
        if (window == None) window = findWindow(display, pid);
        if (window != None) {
            xFailed = false;
            XImage* image = XGetImage(display, window, kLeft, kTop, kWidth, kHeight, AllPlanes, ZPixmap);
            if (image != nullptr && !xFailed) {
                if (mappedAt < 0) mappedAt = nowNs();
                const bool complete = (!wantLamps || lampsDark(image)) && (!wantInk || captionInked(image));
                XDestroyImage(image);
                if (complete) break;
            } else if (image != nullptr) {
                XDestroyImage(image);
            }
        }
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            std::fprintf(stderr, "StartupProbe: %s ended before showing a frame\n", argv[3]);
            return 1;
        }
        if (nowNs() > deadline) {
            std::fprintf(stderr, "StartupProbe: no complete frame within 30 s\n");
            stop(pid);
            return 1;
        }
        // Poll on a 1 ms grid.
        next.tv_nsec += 1'000'000;
        if (next.tv_nsec >= 1'000'000'000) {
            next.tv_nsec -= 1'000'000'000;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
    const std::int64_t frameAt = nowNs();
    const double cpu = cpuMs(pid);

    int originX = 0;
    int originY = 0;
    Window child = None;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &originX, &originY, &child);
    std::printf("{\"pid\":%d,\"spawned_ns\":%lld,\"window\":%lu,\"mapped_ms\":%.3f,\"frame_ms\":%.3f,\"cpu_ms\":%.3f,"
                "\"polls\":%ld,\"x\":%d,\"y\":%d}\n",
                static_cast<int>(pid), static_cast<long long>(spawned), static_cast<unsigned long>(window),
                static_cast<double>(mappedAt - spawned) / 1e6, static_cast<double>(frameAt - spawned) / 1e6,
                cpu, polls, originX, originY);
    std::fflush(stdout);
    XCloseDisplay(display);

    std::string command;
    while (std::getline(std::cin, command)) {
        if (command == "mem") {
            std::printf("%s\n", procStatus(pid).c_str());
            std::fflush(stdout);
        } else if (command == "quit") {
            break;
        }
    }
    std::printf("{\"status\":%d}\n", stop(pid));
    return 0;
}
