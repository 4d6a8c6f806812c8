// The work of one step, counted in instructions.
//
//   valgrind --tool=callgrind --collect-atstart=no StepInstructions [K]
//
// Builds the signal window on the headless backend, as the unit tests do,
// warms it up, and then runs K steps in each of the phases below, with
// callgrind collecting only inside the measured part of each iteration
// (CALLGRIND_TOGGLE_COLLECT) and dumping one profile per phase
// (CALLGRIND_DUMP_STATS_AT, named after the phase). What the backend keeps
// for the tests (its lists of frames and invalidations) is cleared between
// iterations with collection off.
//
// The step, by three paths:
//   click       a click on "連続": mouse down, mouse up, BtnContinueClick, the
//               lamps' invalidation and the repaint, on the headless
//               backend's canvas (which rasterises every pixel in software)
//   tick        one tick of Timer1 at 1 ms, as automatic stepping runs it:
//               Timer1Timer, the step, the repaint on the headless canvas
//   ours        Timer1Timer, then the form paints the region the step
//               invalidated onto a canvas that draws nothing: our code alone
//               (handlers, setters, invalidation, the form's paint pass), the
//               part that is the same on every backend
// and its floors:
//   reset       the loop of "ours" with BtnResetClick in place of the step,
//               all lamps already dark: it writes the same three colours, but
//               they are unchanged, so nothing is invalidated or painted. The
//               difference to "ours" is what changing two lamps costs.
//   count       only the arithmetic of the step counter
//   empty       nothing: what the measuring itself costs per iteration
//
// Run outside valgrind, it times the same phases instead and prints the
// median nanoseconds per step of eleven rounds of K.

#include <valgrind/callgrind.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <vector>

#include "app/MainIcon.h"
#include "classlib/accessibility/AccessibleWindow.h"
#include "classlib/backends/headless/HeadlessBackend.h"
#include "classlib/forms/Application.h"
#include "signal/TForm1.h"

namespace {

using classlib::headless::HeadlessBackend;
using classlib::platform::Point;
using classlib::platform::Rect;
using classlib::platform::Rgb;

Point centreOf(const classlib::TControl& control) {
    return {control.Left() + control.Width() / 2, control.Top() + control.Height() / 2};
}

// A canvas that only counts what it is asked to draw.
class CountingCanvas final : public classlib::platform::Canvas {
public:
    long calls = 0;
    void setClip(const Rect&) override { ++calls; }
    void fillRect(const Rect&, Rgb) override { ++calls; }
    void ellipse(const Rect&, Rgb, int, Rgb) override { ++calls; }
    void line(Point, Point, Rgb) override { ++calls; }
    void dottedRect(const Rect&, Rgb) override { ++calls; }
    void text(Point, const classlib::platform::FontSpec&, std::string_view, Rgb) override { ++calls; }
    void image(Point, const classlib::platform::Image&, const Rect&) override { ++calls; }
};

// The counter arithmetic of a step, kept out of line and its result kept
// alive so the compiler cannot fold the loop away.
volatile std::int32_t countSink = 0;
[[gnu::noinline]] void countOnly() {
    const std::int32_t n = countSink;
    countSink = n == std::numeric_limits<std::int32_t>::max() ? n % 3 + 1 : n + 1;
    countSink = countSink + n % 3;
}

struct Phase {
    const char* name;
    std::function<void()> prepare;  // once, before the warm-up
    std::function<void()> body;     // one step
};

}  // namespace

int main(int argc, char** argv) {
    const int steps = argc > 1 ? std::atoi(argv[1]) : 300;
    if (steps < 3) return 2;

    HeadlessBackend backend;
    classlib::TApplication app(backend, "Shingo", MainIcon());
    // As the program does: every step also updates the accessible model.
    classlib::accessibility::PublishForms(app);
    ContinueCount = 0;
    app.CreateForm(Form1);
    TForm1* form = Form1;
    form->Show();
    backend.activate();
    backend.paintPending();

    CountingCanvas counting;
    // What the loop paints when idle, for the phases that keep the headless
    // canvas out: the form paints the region invalidated since the last
    // iteration (the backend keeps the list) onto the counting canvas.
    const auto paintInvalidated = [&] {
        Rect dirty;
        for (const Rect& r : backend.invalidations) dirty = dirty.united(r);
        if (!dirty.empty()) form->Events().paint(counting, dirty);
    };

    const Point continueAt = centreOf(*form->BtnContinue);
    const std::vector<Phase> phases = {
        {"click", [] {}, [&] { backend.click(continueAt); }},
        {"tick",
         [&] {
             form->ScrollBar1->SetPosition(1);
             form->BtnStartClick(&app);
         },
         [&] { backend.advance(1); }},
        {"ours",
         [&] { form->BtnStopClick(&app); },
         [&] {
             form->Timer1Timer(&app);
             paintInvalidated();
         }},
        {"reset",
         [&] { form->BtnResetClick(&app); },
         [&] {
             form->BtnResetClick(&app);
             paintInvalidated();
         }},
        {"count", [] {}, [] { countOnly(); }},
        {"empty", [] {}, [] {}},
    };

    // Between iterations, with nothing measured: the headless window's own
    // repaint of what was invalidated (so its pending region never grows),
    // and the backend's records for the tests.
    const auto settle = [&] {
        backend.paintPending();
        backend.frames.clear();
        backend.invalidations.clear();
    };
    const bool underValgrind = RUNNING_ON_VALGRIND != 0;
    for (const Phase& phase : phases) {
        phase.prepare();
        settle();
        // The warm-up takes the focus to the button (the first click moves
        // it there and repaints both buttons) and lets every lamp change once.
        for (int i = 0; i < 30; ++i) {
            phase.body();
            settle();
        }
        counting.calls = 0;
        if (underValgrind) {
            for (int i = 0; i < steps; ++i) {
                CALLGRIND_TOGGLE_COLLECT;
                phase.body();
                CALLGRIND_TOGGLE_COLLECT;
                settle();
            }
            CALLGRIND_DUMP_STATS_AT(phase.name);
            std::printf("%s %d %ld\n", phase.name, steps, counting.calls);
        } else {
            std::vector<double> perStep;
            for (int round = 0; round < 11; ++round) {
                std::chrono::nanoseconds busy{0};
                for (int i = 0; i < steps; ++i) {
                    const auto t0 = std::chrono::steady_clock::now();
                    phase.body();
                    busy += std::chrono::steady_clock::now() - t0;
                    settle();
                }
                perStep.push_back(static_cast<double>(busy.count()) / steps);
            }
            std::sort(perStep.begin(), perStep.end());
            std::printf("%s %d %ld %.1f\n", phase.name, steps, counting.calls / 11,
                        perStep[perStep.size() / 2]);
        }
    }
    Form1 = nullptr;
    return 0;
}
