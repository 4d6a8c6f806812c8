// shingo in a browser page: the entry function of the WebAssembly build.
// The program runs as on a desktop; when it ends, the page is told so with
// its exit status (Module.onProgramEnded, set by the page), since a page
// cannot close its own tab.

#include <emscripten.h>

#include <cstdio>
#include <exception>

#include "app/ProgramName.h"
#include "app/StartProgram.h"

EM_JS(void, shingo_program_ended, (int status), {
    if (typeof Module.onProgramEnded === 'function') Module.onProgramEnded(status);
});

int main() {
    int status = 1;
    try {
        // The page is the program's file: its name gives the title.
        status = StartProgram(shingo::kProgramName);
    } catch (const std::exception& error) {
        // No window could be opened: the browser's console is the one
        // place left to say why.
        std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(shingo::kProgramName.size()),
                     shingo::kProgramName.data(), error.what());
    }
    shingo_program_ended(status);
    return status;
}
