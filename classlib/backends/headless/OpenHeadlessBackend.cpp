// The headless backend as a program's platform: a build without a window
// system links this, and the program runs with nothing on screen.

#include "classlib/backends/headless/HeadlessBackend.h"
#include "classlib/platform/OpenBackend.h"

namespace classlib::platform {

std::unique_ptr<Backend> openBackend(std::string_view /*programName*/) {
    return std::make_unique<headless::HeadlessBackend>();
}

}  // namespace classlib::platform
