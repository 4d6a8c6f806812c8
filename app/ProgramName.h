#pragma once
// The program's own name, which starts every line it (or its platform)
// writes on standard error.

#include <string_view>

namespace shingo {

inline constexpr std::string_view kProgramName = "shingo";

}  // namespace shingo
