#include "app/StartProgram.h"

#include <memory>

#include "app/Entry.h"
#include "app/MainIcon.h"
#include "app/ProgramName.h"
#include "classlib/forms/Application.h"
#include "classlib/platform/OpenBackend.h"

int StartProgram(std::string_view programPath) {
    // The platform comes first and goes last: the application object and
    // its windows and timers live on it.
    const std::unique_ptr<classlib::platform::Backend> backend =
        classlib::platform::openBackend(shingo::kProgramName);
    classlib::TApplication Application(*backend, classlib::ApplicationTitleFromPath(programPath),
                                       MainIcon());
    return RunShingo(Application);
}
