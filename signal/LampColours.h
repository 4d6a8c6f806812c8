#pragma once
// The colours of the three lamps. A dark lamp keeps a dim shade of its own
// colour, so that an unlit lamp still shows which lamp it is; lit, it takes
// the full colour.

#include "classlib/core/Color.h"

namespace lamps {

inline constexpr classlib::TColor kBlueLit = classlib::clBlue;
inline constexpr classlib::TColor kYellowLit = classlib::clYellow;
inline constexpr classlib::TColor kRedLit = classlib::clRed;

inline constexpr classlib::TColor kBlueDark = 0x00440000;
inline constexpr classlib::TColor kYellowDark = 0x00005555;
inline constexpr classlib::TColor kRedDark = 0x00000066;

}  // namespace lamps
