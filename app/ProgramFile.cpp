/*
 * Settles the path for the title by trying candidates in order until one yields a non-empty title.
 */
#include "app/ProgramFile.h"

#include <unistd.h>

#include <array>

#include "app/ProgramName.h"
#include "classlib/forms/Application.h"

namespace {

bool givesATitle(const std::string& path) { return !classlib::ApplicationTitleFromPath(path).empty(); }

// The executable as the kernel knows it, whatever the parent put in argv[0].
std::string runningExecutable() {
    std::array<char, 4096> buffer{};
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0) return "";
    // readlink writes no terminator, so the returned length marks the end.
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

}  // namespace

std::string ProgramFilePath(const char* argv0) {
    // Null is tested first, since givesATitle would build a std::string from it.
    if (argv0 != nullptr && givesATitle(argv0)) return argv0;
    if (std::string executable = runningExecutable(); givesATitle(executable)) return executable;
    return std::string(shingo::kProgramName);
}
