// shingo: a three-lamp traffic signal on the desktop. The entry function of
// systems with a C main (X11 and the headless build).

#include <cstdio>
#include <exception>

#include "app/ProgramFile.h"
#include "app/ProgramName.h"
#include "app/StandardStreams.h"
#include "app/StartProgram.h"

int main(int argc, char* argv[]) {
    // First of all, before anything opens a file of its own.
    MakeStandardStreamsSafe();
    try {
        return StartProgram(ProgramFilePath(argc > 0 ? argv[0] : nullptr));
    } catch (const std::exception& error) {
        // Without a window system there is nowhere to show the error report.
        std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(shingo::kProgramName.size()),
                     shingo::kProgramName.data(), error.what());
        return 1;
    }
}
