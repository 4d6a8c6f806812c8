#pragma once
// Why the process could not open a descriptor, in words that name the real
// cause, for the messages of a start-up that fails for want of one.

#include <string>

namespace classlib::linuxdesktop {

// Why opening a descriptor failed with `error` (an errno value): no
// descriptor left under the process's limit (with the limit), the system's
// table full, or the system's own text.
[[nodiscard]] std::string describeOpenFailure(int error);

// Empty when the process can open one more descriptor now; otherwise what
// keeps it from doing so, as describeOpenFailure says it.
[[nodiscard]] std::string descriptorShortage();

}  // namespace classlib::linuxdesktop
