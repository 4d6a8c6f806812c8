/*
 * Words the reason a descriptor could not be opened, from a given errno or by trying an open.
 */
#include "classlib/backends/linux/Descriptors.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace classlib::linuxdesktop {
namespace {

std::string openFilesLimit() {
    rlimit limit{};
    // Without a finite limit to name, the message simply goes without one.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return "";
    return " (the limit of open files is " + std::to_string(limit.rlim_cur) + ")";
}

}  // namespace

std::string describeOpenFailure(int error) {
    if (error == EMFILE) return "no file descriptor is free" + openFilesLimit();
    if (error == ENFILE) return "the system's table of open files is full";
    return std::strerror(error);
}

std::string descriptorShortage() {
    // Opens a descriptor for real and closes it at once, so the answer holds only for that moment.
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return describeOpenFailure(errno);
    ::close(fd);
    return "";
}

}  // namespace classlib::linuxdesktop
