// The X11 loop's descriptor watches: one watch per descriptor and condition,
// so that neither replaces nor removes another's registration with FLTK.

#include <gtest/gtest.h>
#include <unistd.h>

#include <FL/Fl.H>

#include <memory>

#include "classlib/backends/x11/FdWatch.h"

namespace {

using classlib::x11::FdReadable;
using classlib::x11::FdWatch;
using classlib::x11::FdWritable;

class Pipe {
public:
    Pipe() { EXPECT_EQ(::pipe(fds_), 0); }
    ~Pipe() {
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    [[nodiscard]] int readEnd() const { return fds_[0]; }
    [[nodiscard]] int writeEnd() const { return fds_[1]; }
    void put() const { ASSERT_EQ(::write(fds_[1], "x", 1), 1); }

private:
    int fds_[2] = {-1, -1};
};

// One pass of the loop that does not block: the callbacks of ready
// descriptors run.
void RunReadyCallbacks() { Fl::wait(0.0); }

TEST(FdWatch, ASecondWatchOfTheSameConditionIsRefusedWhileTheFirstLives) {
    Pipe pipe;
    int first = 0;
    auto watch = FdWatch::start(pipe.readEnd(), FdReadable, [&](int) { ++first; });
    ASSERT_NE(watch, nullptr);
    EXPECT_EQ(FdWatch::start(pipe.readEnd(), FdReadable, [](int) {}), nullptr);
    EXPECT_EQ(FdWatch::start(pipe.readEnd(), FdReadable | FdWritable, [](int) {}), nullptr);
    // The refused one changed nothing: the first still hears its descriptor.
    pipe.put();
    RunReadyCallbacks();
    EXPECT_EQ(first, 1);
    // Once the first is gone, the descriptor may be watched again.
    watch.reset();
    int second = 0;
    auto again = FdWatch::start(pipe.readEnd(), FdReadable, [&](int) { ++second; });
    ASSERT_NE(again, nullptr);
    RunReadyCallbacks();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

TEST(FdWatch, DestroyingAWatchOfAnotherConditionLeavesTheFirstRegistered) {
    Pipe pipe;
    int readable = 0;
    auto reading = FdWatch::start(pipe.readEnd(), FdReadable, [&](int) { ++readable; });
    ASSERT_NE(reading, nullptr);
    // Another condition on the same descriptor is a watch of its own.
    auto writing = FdWatch::start(pipe.readEnd(), FdWritable, [](int) {});
    ASSERT_NE(writing, nullptr);
    writing.reset();
    pipe.put();
    RunReadyCallbacks();
    EXPECT_EQ(readable, 1);
}

TEST(FdWatch, ACallbackMayDestroyItsOwnWatch) {
    Pipe pipe;
    int calls = 0;
    std::unique_ptr<FdWatch> watch;
    watch = FdWatch::start(pipe.readEnd(), FdReadable, [&](int) {
        ++calls;
        watch.reset();
    });
    ASSERT_NE(watch, nullptr);
    pipe.put();
    RunReadyCallbacks();
    RunReadyCallbacks();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(watch, nullptr);
    EXPECT_NE(FdWatch::start(pipe.readEnd(), FdReadable, [](int) {}), nullptr);
}

}  // namespace
