/*
 * Loads a shared module from the folder of the running executable and returns the address of one
 * symbol in it; each failure returns null and, if the caller passed a string, puts the reason
 * there.
 */
#include "classlib/backends/linux/ProgramModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <string>

namespace classlib::linuxdesktop {
namespace {

std::string ProgramFolder() {
    std::array<char, 4096> path{};
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0) return {};
    // readlink() writes no terminating zero, so the string is built from the returned length.
    const std::string file(path.data(), static_cast<std::size_t>(length));
    const std::size_t slash = file.rfind('/');
    // "/opt/app/prog" gives "/opt/app", without the trailing slash.
    return slash == std::string::npos ? std::string{} : file.substr(0, slash);
}

void say(std::string* why, std::string text) {
    if (why != nullptr) *why = std::move(text);
}

}  // namespace

void* LoadProgramModule(const char* file, const char* symbol, std::string* why) {
    const std::string folder = ProgramFolder();
    if (folder.empty()) {
        say(why, "cannot tell the program's folder (/proc/self/exe)");
        return nullptr;
    }
    const std::string candidate = folder + "/" + file;
    if (::access(candidate.c_str(), R_OK) != 0) {
        say(why, candidate + " is missing");
        return nullptr;
    }
    // RTLD_NOW makes an unresolved function fail here, not at its first call. The handle is
    // dropped without dlclose(), so the module stays mapped and the returned address valid.
    void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (module == nullptr) {
        // dlerror() clears the error it reports, so it is called once and its result kept.
        const char* error = ::dlerror();
        say(why, error != nullptr ? std::string(error) : candidate + " cannot be loaded");
        return nullptr;
    }
    if (void* entry = ::dlsym(module, symbol)) return entry;
    say(why, candidate + " has no " + symbol);
    return nullptr;
}

}  // namespace classlib::linuxdesktop
