// shingo: a three-lamp traffic signal on the X11 desktop.

#include <cstdio>
#include <exception>

#include "app/Entry.h"
#include "classlib/backends/x11/X11Backend.h"
#include "classlib/resources/BitmapResources.h"

int main(int /*argc*/, char* argv[]) {
    std::unique_ptr<classlib::platform::Backend> backend;
    try {
        backend = classlib::x11::openBackend();
    } catch (const std::exception& error) {
        // Without a display there is nowhere to show the error report.
        std::fprintf(stderr, "shingo: %s\n", error.what());
        return 1;
    }
    classlib::TApplication Application(*backend, classlib::ApplicationTitleFromPath(argv[0]),
                                       classlib::resources::MainIcon());
    return RunShingo(Application);
}
