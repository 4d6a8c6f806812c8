// The web backend as a program's platform: the browser build links this.

#include "classlib/backends/web/WebBackend.h"
#include "classlib/platform/OpenBackend.h"

namespace classlib::platform {

std::unique_ptr<Backend> openBackend(std::string_view /*programName*/) {
#ifdef SHINGO_TEST_HOOKS
    // The test build refuses every timer, so the error box can be seen.
    return web::makeWebBackend(true);
#else
    return web::makeWebBackend(false);
#endif
}

}  // namespace classlib::platform
