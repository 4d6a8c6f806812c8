#include "classlib/backends/x11/FdWatch.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

#include <FL/Enumerations.H>
#include <FL/Fl.H>

namespace classlib::x11 {
namespace {

static_assert(int{FdReadable} == int{FL_READ} && int{FdWritable} == int{FL_WRITE} &&
                  int{FdException} == int{FL_EXCEPT},
              "the conditions are FLTK's own bits");

// The conditions that live watches hold on each descriptor. FLTK's own list
// of descriptors is one per process, and so is this record of our part in it.
std::map<int, int>& heldConditions() {
    static std::map<int, int> held;
    return held;
}

}  // namespace

bool loopCanWatch(int fd) { return fd >= 0 && fd < FD_SETSIZE; }

int moveWithinLoopReach(int fd) {
    if (fd < 0) return -1;
    if (loopCanWatch(fd)) return fd;
    // F_DUPFD takes the lowest free number from 3 up (0 to 2 are the
    // standard streams, never ours to take); whether that is low enough
    // shows in the result.
    const int low = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (low < 0) return -1;
    if (!loopCanWatch(low)) {
        ::close(low);
        return -1;
    }
    ::close(fd);
    return low;
}

std::unique_ptr<FdWatch> FdWatch::start(int fd, int conditions, Callback callback) {
    if (!loopCanWatch(fd)) return nullptr;
    const auto held = heldConditions().find(fd);
    if (held != heldConditions().end() && (held->second & conditions) != 0) return nullptr;
    return std::unique_ptr<FdWatch>(new FdWatch(fd, conditions, std::move(callback)));
}

FdWatch::FdWatch(int fd, int conditions, Callback callback)
    : fd_(fd),
      conditions_(conditions),
      callback_(std::make_shared<const Callback>(std::move(callback))) {
    heldConditions()[fd_] |= conditions_;
    Fl::add_fd(fd_, conditions_, &FdWatch::onReady, this);
}

FdWatch::~FdWatch() {
    // Only our conditions: someone else may watch the same descriptor for
    // others. Once removed, FLTK does not call us again, not even later in
    // the pass over ready descriptors that is running now. A new watch that
    // reuses the number may still be called for readiness seen before it
    // existed, so callbacks treat "ready" as a hint (non-blocking reads).
    Fl::remove_fd(fd_, conditions_);
    const auto held = heldConditions().find(fd_);
    if (held != heldConditions().end() && (held->second &= ~conditions_) == 0) heldConditions().erase(held);
}

void FdWatch::onReady(int fd, void* self) {
    // A copy, because the callback may destroy the watch.
    const std::shared_ptr<const Callback> callback = static_cast<FdWatch*>(self)->callback_;
    (*callback)(fd);
}

LowDescriptorReserve::LowDescriptorReserve() {
    fd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        const int error = errno;
        if (error == EMFILE || error == ENFILE) throw std::runtime_error(describeOpenFailure(error));
        throw std::runtime_error(std::string("cannot open /dev/null: ") + std::strerror(error));
    }
    if (!loopCanWatch(fd_)) {
        ::close(fd_);
        fd_ = -1;
        throw std::runtime_error("every file descriptor below " + std::to_string(FD_SETSIZE) +
                                 " is already open (inherited from the program that started "
                                 "this one?), and the X11 event loop can watch no higher one");
    }
}

LowDescriptorReserve::~LowDescriptorReserve() { release(); }

void LowDescriptorReserve::release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace classlib::x11
