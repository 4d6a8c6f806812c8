// shingo: a three-lamp traffic signal on the desktop. The entry function of
// systems with a C main (X11 and the headless build).

#include <cstdio>
#include <string>

#include "app/EarlySignals.h"
#include "app/LastResort.h"
#include "app/ProgramFile.h"
#include "app/ProgramName.h"
#include "app/StandardStreams.h"
#include "app/StartProgram.h"

int main(int argc, char* argv[]) {
    // First of all: a request to end the program is honoured from here on,
    // and the standard streams are safe before anything opens a file.
    EndAtOnceOnRequestToEnd();
    MakeStandardStreamsSafe();
    return RunWithLastResort([&] { return StartProgram(ProgramFilePath(argc > 0 ? argv[0] : nullptr)); },
                             [](const std::string& message) {
                                 // Without a window system there is nowhere to
                                 // show the error report.
                                 std::fprintf(stderr, "%.*s: %s\n",
                                              static_cast<int>(shingo::kProgramName.size()),
                                              shingo::kProgramName.data(), message.c_str());
                             });
}
