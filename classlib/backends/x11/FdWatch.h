#pragma once
// Descriptors that the X11 event loop watches.
//
// FLTK 1.3 waits in select(), whose descriptor sets have room for numbers
// below FD_SETSIZE (1024) only; handing FLTK a higher one writes past the
// set, which glibc's checked build turns into an abort. A program may well
// start with hundreds of descriptors already open (a leaky launcher, a shell
// that opened many), so everything the loop watches - the X connection, the
// signal pipe, every timer, anyone's descriptors added later - goes through
// this one place, which never lets a number at or above the limit reach
// FLTK. What cannot be watched is refused, and the caller decides what that
// means (a timer is refused like any timer the system will not give).

#include <functional>
#include <memory>
#include <string>

#include "classlib/backends/linux/Descriptors.h"

namespace classlib::x11 {

// Whether the loop's select() can watch descriptor `fd`.
[[nodiscard]] bool loopCanWatch(int fd);

// For a descriptor the caller owns: a descriptor of the same open file that
// the loop can watch. That is `fd` itself when its number is low enough;
// otherwise a duplicate at the lowest free number, and `fd` is closed.
// Returns -1, leaving `fd` open and as it was, when no number below the
// limit is free.
[[nodiscard]] int moveWithinLoopReach(int fd);

// What to wait for on a descriptor; combine with |.
enum FdCondition : int { FdReadable = 1, FdWritable = 4, FdException = 8 };

// One descriptor registered with the loop; destroying it unregisters it. The
// callback runs from the loop and may destroy this object.
//
// FLTK keeps one callback per descriptor and condition: a second
// registration replaces the first without a word, and removing either
// removes both. So a descriptor and condition has one watch at a time, and
// a second one is refused while the first lives.
class FdWatch {
public:
    using Callback = std::function<void(int fd)>;

    // Null when the loop cannot watch `fd` (negative, or too high), or when
    // another watch already waits for one of `conditions` on it.
    [[nodiscard]] static std::unique_ptr<FdWatch> start(int fd, int conditions, Callback callback);
    ~FdWatch();
    FdWatch(const FdWatch&) = delete;
    FdWatch& operator=(const FdWatch&) = delete;

    [[nodiscard]] int fd() const { return fd_; }

private:
    FdWatch(int fd, int conditions, Callback callback);
    static void onReady(int fd, void* self);

    int fd_;
    int conditions_;
    // Shared so that a callback which destroys its own watch keeps the
    // function it is running alive until it returns.
    std::shared_ptr<const Callback> callback_;
};

// Why a descriptor could not be opened (shared with the other Linux
// backends).
using linuxdesktop::describeOpenFailure;
using linuxdesktop::descriptorShortage;

// Keeps the lowest free descriptor number taken, so that the X connection,
// opened after other start-up work, still lands where the loop can watch
// it. Throws std::runtime_error naming the cause when no descriptor is free
// at all or every number below the limit is already open.
class LowDescriptorReserve {
public:
    LowDescriptorReserve();
    ~LowDescriptorReserve();
    LowDescriptorReserve(const LowDescriptorReserve&) = delete;
    LowDescriptorReserve& operator=(const LowDescriptorReserve&) = delete;

    // Frees the number for whoever opens a descriptor next.
    void release();

private:
    int fd_ = -1;
};

}  // namespace classlib::x11
