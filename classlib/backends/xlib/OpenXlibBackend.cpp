// The Xlib backend as a program's platform (see OpenBackend.h).

#include "classlib/backends/xlib/XlibBackend.h"
#include "classlib/platform/OpenBackend.h"

namespace classlib::platform {

std::unique_ptr<Backend> openBackend(std::string_view programName) { return xlib::openBackend(programName); }

}  // namespace classlib::platform
