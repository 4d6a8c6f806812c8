// shingo: a three-lamp traffic signal on the desktop. The entry function of
// systems with a C main (X11 and the headless build).

#include <cstdio>
#include <exception>
#include <string>

#include "app/ProgramName.h"
#include "app/StartProgram.h"

int main(int argc, char* argv[]) {
    try {
        return StartProgram(argc > 0 && argv[0] != nullptr ? argv[0] : std::string(shingo::kProgramName));
    } catch (const std::exception& error) {
        // Without a window system there is nowhere to show the error report.
        std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(shingo::kProgramName.size()),
                     shingo::kProgramName.data(), error.what());
        return 1;
    }
}
