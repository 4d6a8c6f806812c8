// The work of one step, counted in instructions.
//
//   valgrind --tool=callgrind --collect-atstart=no StepInstructions [K]
//
// Builds the signal window on the headless backend, as the unit tests do,
// warms it up, and then runs K steps in each of the phases below, with
// callgrind collecting only inside the measured part of each iteration
// (CALLGRIND_TOGGLE_COLLECT) and dumping one profile per phase
// (CALLGRIND_DUMP_STATS_AT, named after the phase). What the backend keeps
// for the tests (the list of frames and invalidations) is cleared between
// iterations with collection off.
//
// Phases, the first three being the step and the last three its floors:
//   click     a click on "連続": mouse down, mouse up, BtnContinueClick,
//             the lamps' invalidation and the repaint of all that changed
//   tick      one tick of Timer1 at 1 ms: Timer1Timer, the step, the repaint
//   handler   BtnContinueClick called directly, then the pending repaint
//   reset     a click on "リセット" while all lamps are dark already: the same
//             input path and button repaint as "click", but BtnResetClick
//             writes colours the lamps already have, so no lamp repaints
//   count     only the arithmetic of the step counter
//   empty     nothing: what the measuring itself costs per iteration
//
// Run outside valgrind, it times the same phases instead and prints the
// median nanoseconds per step of eleven rounds.

#include <valgrind/callgrind.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "classlib/backends/headless/HeadlessBackend.h"
#include "classlib/forms/Application.h"
#include "classlib/resources/BitmapResources.h"
#include "signal/TForm1.h"

namespace {

using classlib::headless::HeadlessBackend;
using classlib::platform::Point;

Point centreOf(const classlib::TControl& control) {
    return {control.Left() + control.Width() / 2, control.Top() + control.Height() / 2};
}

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
    classlib::TApplication app(backend, "Shingo", classlib::resources::MainIcon());
    ContinueCount = 0;
    app.CreateForm(Form1);
    TForm1* form = Form1;
    form->Show();
    backend.activate();
    backend.paintPending();

    const Point continueAt = centreOf(*form->BtnContinue);
    const Point resetAt = centreOf(*form->BtnReset);
    const std::vector<Phase> phases = {
        {"click", [] {}, [&] { backend.click(continueAt); }},
        {"tick",
         [&] {
             form->ScrollBar1->SetPosition(1);
             form->BtnStartClick(&app);
         },
         [&] { backend.advance(1); }},
        {"handler",
         [&] { form->BtnStopClick(&app); },
         [&] {
             form->BtnContinueClick(&app);
             backend.paintPending();
         }},
        {"reset",
         [&] {
             form->BtnResetClick(&app);
             backend.paintPending();
         },
         [&] { backend.click(resetAt); }},
        {"count", [] {}, [] { countOnly(); }},
        {"empty", [] {}, [] {}},
    };

    const auto forget = [&] {
        backend.frames.clear();
        backend.invalidations.clear();
    };
    const bool counting = RUNNING_ON_VALGRIND != 0;
    for (const Phase& phase : phases) {
        phase.prepare();
        // The warm-up takes the focus to the button (the first click moves
        // it there and repaints both buttons) and lets every lamp change once.
        for (int i = 0; i < 30; ++i) {
            phase.body();
            forget();
        }
        if (counting) {
            for (int i = 0; i < steps; ++i) {
                CALLGRIND_TOGGLE_COLLECT;
                phase.body();
                CALLGRIND_TOGGLE_COLLECT;
                forget();
            }
            CALLGRIND_DUMP_STATS_AT(phase.name);
            std::printf("%s %d\n", phase.name, steps);
        } else {
            std::vector<double> perStep;
            for (int round = 0; round < 11; ++round) {
                std::chrono::nanoseconds busy{0};
                for (int i = 0; i < steps; ++i) {
                    const auto t0 = std::chrono::steady_clock::now();
                    phase.body();
                    busy += std::chrono::steady_clock::now() - t0;
                    forget();
                }
                perStep.push_back(static_cast<double>(busy.count()) / steps);
            }
            std::sort(perStep.begin(), perStep.end());
            std::printf("%s %d %.1f\n", phase.name, steps, perStep[perStep.size() / 2]);
        }
    }
    Form1 = nullptr;
    return 0;
}
