// The guard that every backend's loop puts around its calls into the library.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "classlib/backends/common/GuardedLoop.h"

namespace {

// Feeds plain and throwing callbacks to a guarded loop and checks which failure it keeps, how
// often it asks to stop and when it runs callbacks again; the subclass only counts the stop
// requests.
struct CountingLoop final : classlib::backends::GuardedLoop {
    int stops = 0;

private:
    void stopLoop() noexcept override { ++stops; }
};

TEST(GuardedLoop, KeepsTheFirstFailureStopsOnceAndRunsNothingAfterIt) {
    CountingLoop loop;
    int ran = 0;
    loop.guarded([&] { ++ran; });
    EXPECT_FALSE(loop.failed());
    loop.guarded([] { throw std::runtime_error("first"); });
    // With a failure already held, this call must neither replace "first" nor stop the loop again,
    // so stops stays at 1.
    loop.guarded([] { throw std::runtime_error("second"); });
    loop.guarded([&] { ++ran; });
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(loop.stops, 1);
    ASSERT_TRUE(loop.failed());
    try {
        loop.rethrowFailure();
        FAIL() << "the failure was not thrown again";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "first");
    }
    // Thrown once, then forgotten: the loop runs callbacks again.
    EXPECT_FALSE(loop.failed());
    // With no failure held, rethrowing simply returns.
    EXPECT_NO_THROW(loop.rethrowFailure());
    loop.guarded([&] { ++ran; });
    EXPECT_EQ(ran, 2);
}

TEST(GuardedLoop, KeepsAnExceptionOfAnyType) {
    CountingLoop loop;
    // An int has no exception base class, so the guard cannot rely on catching std::exception.
    loop.guarded([] { throw 42; });
    EXPECT_EQ(loop.stops, 1);
    EXPECT_THROW(loop.rethrowFailure(), int);
}

}  // namespace
