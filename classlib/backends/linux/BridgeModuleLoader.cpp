#include "classlib/backends/linux/BridgeModuleLoader.h"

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
    const std::string file(path.data(), static_cast<std::size_t>(length));
    const std::size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string{} : file.substr(0, slash);
}

}  // namespace

OpenBridgeFunction LoadBridgeModule() {
    const std::string folder = ProgramFolder();
    if (folder.empty()) return nullptr;
    const std::string candidate = folder + "/" + kBridgeModuleFile;
    if (::access(candidate.c_str(), R_OK) != 0) return nullptr;
    void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (module == nullptr) return nullptr;
    if (void* entry = ::dlsym(module, kOpenBridgeSymbol)) return reinterpret_cast<OpenBridgeFunction>(entry);
    return nullptr;
}

}  // namespace classlib::linuxdesktop
