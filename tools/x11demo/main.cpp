// A hand-run demo of the X11 backend: one window with lamps, Japanese text
// and the other canvas primitives, a timer that blinks a lamp, and a message
// box. Every event is logged to stdout, so a scripted run (xdotool, kill)
// can be checked from the log. Options:
//   --quit-after MS   quit from a timer after MS milliseconds
//   --ticks N         log N ticks of a 100 ms timer with their lateness, then quit
//   --stall           with --ticks: the third tick blocks the loop for 350 ms;
//                     the missed ticks must come as one, not as a burst
//   --box-after MS    open a message box from a timer tick after MS milliseconds
//   --emfile          check that startTimer returns null without descriptors
//   --self-destroy    a timer that destroys itself and another one in its tick
//   --throw           a tick that throws; runLoop must rethrow it
//   --destroy-on-close  the close request destroys the window from inside
//                     its own handler

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "classlib/backends/x11/X11Backend.h"

using namespace classlib::platform;

namespace {

// The letters are full-width and the space is an ordinary one, so the same name typed in plain
// ASCII letters would be a different string.
const std::string gothic = "\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF";  // ＭＳ Ｐゴシック

// Reads the monotonic clock, so setting the system time during a run cannot distort a lateness.
// Only differences between two readings mean anything: 12 s and 345,000,000 ns give 12345.0.
double nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// There is no default case, so a compiler that checks switches over enums can point out a key
// missing here. The "?" after the switch covers values outside the listed ones.
const char* keyName(Key k) {
    switch (k) {
        case Key::Other: return "Other";
        case Key::Tab: return "Tab";
        case Key::Enter: return "Enter";
        case Key::Space: return "Space";
        case Key::Escape: return "Escape";
        case Key::Left: return "Left";
        case Key::Right: return "Right";
        case Key::Up: return "Up";
        case Key::Down: return "Down";
        case Key::PageUp: return "PageUp";
        case Key::PageDown: return "PageDown";
        case Key::Home: return "Home";
        case Key::End: return "End";
        case Key::F4: return "F4";
        case Key::Character: return "Character";
    }
    return "?";
}

// Owns the window and receives its events. The backend is held only by reference and must outlive
// this object. window_ becomes null when closeRequested() runs with destroyOnClose set, so code
// that can run after that, such as toggleLamp() and logKey(), tests it first.
class Demo final : public WindowEvents {
public:
    explicit Demo(Backend& backend) : backend_(backend) {
        // Hands out *this from the constructor body, where every member already has its initial
        // value, so an event arriving this early would find them set.
        window_ = backend_.createWindow(*this, "x11demo");
        window_->setCaption("x11demo \u4FE1\u53F7\u6A5F");  // 信号機
        window_->setClientSize({440, 340});
        Image icon{16, 16, std::vector<std::uint32_t>(256, 0)};
        // Fills the pixels less than 7 away from (8, 8) with opaque red, row by row at index y *
        // 16 + x. In row 8 that is x = 2 to 14, as 6 * 6 = 36 is below 49 and 7 * 7 is not. The
        // rest stays 0, which has no alpha.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if ((x - 8) * (x - 8) + (y - 8) * (y - 8) < 49)
                    icon.argb[static_cast<std::size_t>(y * 16 + x)] = 0xFFE02020;
        window_->setIcon(icon);
    }

    void show() { window_->show(classlib::platform::ShowState::Normal); }
    NativeWindow& window() { return *window_; }

    // Called by the blink timer, which keeps running after a close request has destroyed the
    // window. It draws nothing itself: it changes the state and invalidates the two areas that
    // depend on it, the first lamp and the status strip. Those rectangles must follow the
    // coordinates used in paint().
    void toggleLamp() {
        if (!window_) return;
        lampOn_ = !lampOn_;
        ++ticks_;
        window_->invalidate({24, 16, 137, 129});
        window_->invalidate({0, 310, 440, 340});
    }

    void paint(Canvas& c, const Rect& dirty) override {
        std::printf("paint %d,%d-%d,%d\n", dirty.left, dirty.top, dirty.right, dirty.bottom);
        // Stdout is usually block-buffered when it goes to a file or pipe, so without a flush
        // after each event a killed run would lose the end of its log.
        std::fflush(stdout);
        // Only the background fill is limited to the dirty area. Everything below is issued on
        // each paint, whichever part was invalidated.
        c.fillRect(dirty, {0xF0, 0xF0, 0xF0});
        c.ellipse({24, 16, 137, 129}, {0, 0, 0}, 1, lampOn_ ? Rgb{0xFF, 0, 0} : Rgb{0x40, 0, 0});
        c.ellipse({160, 16, 273, 129}, {0, 0, 0}, 3, {0xFF, 0xFF, 0});
        c.ellipse({300, 16, 413, 129}, {0, 0, 0}, 0, {0, 0xC0, 0});
        const std::string sample =
            "\u4FE1\u53F7\u6A5F \u9752\u9EC4\u8D64 \u3042\u3044\u3046 ABC 123";
        c.text({24, 140}, {gothic, 12}, sample, {0, 0, 0});
        c.text({24, 160}, {gothic, 19}, sample, {0, 0, 0});
        c.text({24, 188}, {gothic, 24}, sample, {0, 0, 0});
        c.text({24, 220}, {"DejaVu Sans", 12}, "DejaVu Sans, Latin only", {0, 0, 0x80});
        c.text({240, 220}, {"DejaVu Sans", 12}, "DejaVu \u9752\u4FE1\u53F7", {0, 0, 0x80});
        c.line({24, 250}, {124, 250}, {0, 0, 0});
        c.line({24, 260}, {124, 300}, {0, 0, 0xFF});
        c.dottedRect({150, 245, 250, 275}, {0, 0, 0});
        Image checker{8, 8, std::vector<std::uint32_t>(64, 0)};
        // Pixels with an even x + y are opaque blue and the others stay 0, without alpha, so the
        // image exercises transparency as well as placement.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                if ((x + y) % 2 == 0)
                    checker.argb[static_cast<std::size_t>(y * 8 + x)] = 0xFF0000FF;
        c.image({270, 245}, checker, {0, 0, 8, 8});
        // The fill is larger than the clip on every side, so only the part from (300, 245) to
        // (330, 260) may turn orange. The clip must then be widened to the whole client area, or
        // the status text at y = 315 would fall outside it.
        c.setClip({300, 245, 330, 260});
        c.fillRect({290, 240, 340, 280}, {0xFF, 0x80, 0});
        c.setClip({0, 0, 440, 340});
        const std::string status = "ticks: " + std::to_string(ticks_) + "  keys: " + lastKey_;
        c.text({24, 315}, {gothic, 12}, status, {0, 0, 0});
    }
    void mouseDown(Point p, MouseButton b) override {
        std::printf("mouseDown %d,%d button %d\n", p.x, p.y, static_cast<int>(b));
        std::fflush(stdout);
    }
    void mouseMove(Point p) override {
        std::printf("mouseMove %d,%d\n", p.x, p.y);
        std::fflush(stdout);
    }
    void mouseUp(Point p, MouseButton b) override {
        std::printf("mouseUp %d,%d button %d\n", p.x, p.y, static_cast<int>(b));
        std::fflush(stdout);
    }
    void captureLost() override {
        std::printf("captureLost\n");
        std::fflush(stdout);
    }
    void keyDown(const KeyEvent& k) override { logKey("keyDown", k); }
    void keyUp(const KeyEvent& k) override { logKey("keyUp", k); }
    void activeChanged(bool active) override {
        std::printf("activeChanged %d\n", active ? 1 : 0);
        std::fflush(stdout);
    }
    void closeRequested() override {
        std::printf("closeRequested\n");
        std::fflush(stdout);
        if (destroyOnClose) {
            // The window goes away while its own event is still being handled. The quit below
            // needs only backend_, which does not depend on the window. The message printed in
            // between shows that the destruction came back.
            window_.reset();
            std::printf("window destroyed inside closeRequested\n");
        }
        backend_.quit();
    }
    // Set by run() after construction and before the loop starts. When false, a close request only
    // quits and the window lives until the Demo is destroyed.
    bool destroyOnClose = false;
    void resized(Size s) override {
        std::printf("resized %dx%d\n", s.width, s.height);
        std::fflush(stdout);
    }

private:
    void logKey(const char* what, const KeyEvent& k) {
        std::printf("%s %s char=%u shift=%d ctrl=%d alt=%d\n", what, keyName(k.key),
                    static_cast<unsigned>(k.character), k.modifiers.shift, k.modifiers.control,
                    k.modifiers.alt);
        std::fflush(stdout);
        // Releases are only logged. A press also updates the status strip, and Enter opens the
        // message box, after the flush above so that the key is in the log before the box appears.
        if (std::strcmp(what, "keyDown") == 0 && window_) {
            lastKey_ = keyName(k.key);
            window_->invalidate({0, 310, 440, 340});
            if (k.key == Key::Enter)
                backend_.messageBox(
                    "x11demo",
                    "Enter was "
                    "pressed.\n\u4FE1\u53F7\u6A5F\u306E\u30C6\u30B9\u30C8\u3067\u3059\u3002",
                    MessageIcon::Error);
        }
    }

    Backend& backend_;
    std::unique_ptr<NativeWindow> window_;
    bool lampOn_ = false;
    // Counts lamp toggles, not the ticks of the --ticks timer, which run() counts separately.
    int ticks_ = 0;
    std::string lastKey_ = "-";
};

// The loop stops one short of the end so that argv[i + 1] is a real argument; an option given last
// without a value yields the fallback. Text that is not a number becomes 0, which the callers
// treat like an absent option because they test for > 0.
int argValue(int argc, char** argv, const char* name, int fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return std::atoi(argv[i + 1]);
    return fallback;
}

bool hasArg(int argc, char** argv, const char* name) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return true;
    return false;
}

int run(int argc, char** argv) {
    std::unique_ptr<Backend> backend = classlib::x11::openBackend("x11demo");
    std::printf("dpi %d\n", backend->screenDpi());
    for (int px : {12, 15, 19, 24}) {
        FontMetrics m = backend->fontMetrics({gothic, px});
        std::printf("metrics %dpx height %d ascent %d width(\"\u4FE1\u53F7\u6A5F ABC\") %d\n", px,
                    m.height, m.ascent, backend->textWidth({gothic, px}, "\u4FE1\u53F7\u6A5F ABC"));
    }
    std::fflush(stdout);

    // This check ends the run before any window is created or the loop is entered, so options
    // combined with it have no effect.
    if (hasArg(argc, argv, "--emfile")) {
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        std::vector<std::unique_ptr<SystemTimer>> timers;
        // Only the soft limit is lowered and the hard one is kept, so the process can raise it
        // again afterwards without privileges.
        rlimit low = limit;
        low.rlim_cur = 32;
        setrlimit(RLIMIT_NOFILE, &low);
        // Two descriptors held back and freed before anything else runs: the
        // sanitizers need a pipe for their own checks.
        int spare[2] = {-1, -1};
        if (pipe(spare) != 0) return 1;
        // The bound is twice the descriptor limit, and it ends the loop even if startTimer never
        // returns null. The timers are kept in the vector because dropping one would free what it
        // holds.
        for (int i = 0; i < 64; ++i) {
            auto t = backend->startTimer(1000, [] {});
            if (!t) {
                std::printf("emfile: startTimer returned null after %d timers (errno %s)\n", i,
                            std::strerror(errno));
                break;
            }
            timers.push_back(std::move(t));
        }
        close(spare[0]);
        close(spare[1]);
        timers.clear();
        setrlimit(RLIMIT_NOFILE, &limit);
        auto again = backend->startTimer(1000, [] {});
        std::printf("emfile: after freeing, startTimer %s\n", again ? "works" : "fails");
        return 0;
    }

    // Declared after the backend and before the timers, whose callbacks refer to it. Destruction
    // runs in reverse, so the timers go first, then the demo with its window, then the backend.
    Demo demo(*backend);
    demo.destroyOnClose = hasArg(argc, argv, "--destroy-on-close");
    demo.show();

    std::unique_ptr<SystemTimer> blink = backend->startTimer(500, [&] { demo.toggleLamp(); });

    std::unique_ptr<SystemTimer> quitTimer;
    if (int ms = argValue(argc, argv, "--quit-after", 0); ms > 0)
        quitTimer = backend->startTimer(static_cast<std::uint32_t>(ms), [&] {
            std::printf("quit-after fired\n");
            backend->quit();
        });

    std::unique_ptr<SystemTimer> ticker;
    int tickCount = 0;
    // Taken just before the timer starts, so the reported lateness includes the time needed to
    // create it.
    double start = nowMs();
    double worst = 0;
    const bool stall = hasArg(argc, argv, "--stall");
    if (int n = argValue(argc, argv, "--ticks", 0); n > 0) {
        // n is captured by value because it belongs to the if statement and is gone by the time
        // runLoop() makes the ticks happen.
        ticker = backend->startTimer(100, [&, n, stall] {
            ++tickCount;
            const double at = nowMs() - start;
            std::printf("tick %d at %.2f ms\n", tickCount, at);
            std::fflush(stdout);
            // Tick k is due at 100 * k ms, so tick 3 at 301.5 ms is 1.5 ms late. With --stall,
            // missed ticks are merged and the numbering no longer matches the due times, so
            // nothing is measured and the summary shows 0.00.
            if (!stall) worst = std::max(worst, at - 100.0 * tickCount);
            if (stall && tickCount == 3) {
                // A pause begun at about 300 ms lasts until about 650 ms, past the due times at
                // 400, 500 and 600 ms.
                timespec pause{0, 350'000'000};
                nanosleep(&pause, nullptr);
            }
            if (tickCount == n) backend->quit();
        });
    }

    std::unique_ptr<SystemTimer> boxTimer;
    if (int ms = argValue(argc, argv, "--box-after", 0); ms > 0)
        boxTimer = backend->startTimer(static_cast<std::uint32_t>(ms), [&] {
            boxTimer.reset();  // a one-shot: destroyed from inside its own tick
            std::printf("box opening\n");
            std::fflush(stdout);
            backend->messageBox("x11demo box",
                                "\u4FE1\u53F7\u304C\u6545\u969C\u3057\u307E\u3057\u305F\u3002\nThe "
                                "signal failed (test message).",
                                MessageIcon::Error);
            std::printf("box closed\n");
            std::fflush(stdout);
        });

    std::unique_ptr<SystemTimer> selfA;
    std::unique_ptr<SystemTimer> selfB;
    int selfTicksB = 0;
    if (hasArg(argc, argv, "--self-destroy")) {
        // A is registered with FLTK first, so when both are due in the same
        // pass A runs first and B, destroyed by it, must stay silent.
        selfA = backend->startTimer(50, [&] {
            std::printf("selfA tick: destroying B and itself\n");
            selfB.reset();
            selfA.reset();
        });
        selfB = backend->startTimer(50, [&] {
            ++selfTicksB;
            std::printf("selfB tick (must never appear)\n");
        });
        // Leaves room for several 50 ms periods, so a B that survived would have time to show
        // itself in selfTicksB. The assignment replaces and destroys a timer set by --quit-after.
        quitTimer = backend->startTimer(400, [&] { backend->quit(); });
    }

    std::unique_ptr<SystemTimer> thrower;
    if (hasArg(argc, argv, "--throw"))
        thrower = backend->startTimer(100, [] { throw std::runtime_error("thrown from a tick"); });

    // Returns once a callback or the close request has called quit(). An exception leaving it
    // skips the summary below and ends in main().
    backend->runLoop();
    std::printf("runLoop returned\n");
    if (ticker) std::printf("ticks: %d, worst lateness %.2f ms\n", tickCount, worst);
    if (hasArg(argc, argv, "--self-destroy")) std::printf("selfB ticks: %d\n", selfTicksB);
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        int status = run(argc, argv);
        // Printed after run() has returned, so the timers, the window and the backend have already
        // been destroyed; a crash during that teardown would leave this line out of the log.
        std::printf("exiting normally\n");
        return status;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "x11demo: %s\n", e.what());
        // Differs from the 0 of a completed run and the 1 of a failed pipe in the --emfile check,
        // so a script can recognise an exception by the exit status.
        return 2;
    }
}
