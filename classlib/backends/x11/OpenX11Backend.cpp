// The X11 backend as a program's platform (see OpenBackend.h).

#include "classlib/backends/x11/X11Backend.h"
#include "classlib/platform/OpenBackend.h"

namespace classlib::platform {

std::unique_ptr<Backend> openBackend(std::string_view programName) {
    return x11::openBackend(programName);
}

}  // namespace classlib::platform
