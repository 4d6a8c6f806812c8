// shingo in a browser page: the entry function of the WebAssembly build.
// The program runs as on a desktop; when it ends, the page is told so with
// its exit status, since a page cannot close its own tab.

#include <cstdio>
#include <exception>

#include "app/ProgramName.h"
#include "app/StartProgram.h"
#include "classlib/backends/web/WebBackend.h"

int main() {
    int status = 1;
    try {
        // The page is the program's file: its name gives the title.
        status = StartProgram(shingo::kProgramName);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(shingo::kProgramName.size()),
                     shingo::kProgramName.data(), error.what());
    }
    classlib::web::reportProgramEnded(status);
    return status;
}
