#include "classlib/backends/x11/FontconfigWarmUp.h"

#include <fontconfig/fontconfig.h>

#include <system_error>

namespace classlib::x11 {

FontconfigWarmUp::~FontconfigWarmUp() { finish(); }

void FontconfigWarmUp::start() {
    if (thread_.joinable()) return;
    try {
        // FcInit publishes the configuration it built with an atomic
        // exchange, so a caller that did not wait would build its own and
        // drop one of the two, never see half of one.
        thread_ = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
        // Out of threads (a process or thread limit): read at first use.
    }
}

void FontconfigWarmUp::finish() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace classlib::x11
