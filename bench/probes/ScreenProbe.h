#pragma once
// What the timer benchmark asks of the platform it runs on, beside the
// library's backend: the clock its floors read, so that the program's ticks
// and the floor's are timed alike, and whether the program's window is on
// the screen, so that its steps are really drawn.

#include <cstdint>

namespace bench {

// Now, in nanoseconds, on the clock the platform's timer floor reads.
std::int64_t nowNs();

// Whether the program's main window is shown and viewable.
bool windowOnScreen();

}  // namespace bench
