// The Win32 backend as a program's platform (see OpenBackend.h).

#include "classlib/backends/win32/Win32Backend.h"
#include "classlib/platform/OpenBackend.h"

namespace classlib::platform {

std::unique_ptr<Backend> openBackend(std::string_view programName) {
    return win32::openBackend(programName);
}

}  // namespace classlib::platform
