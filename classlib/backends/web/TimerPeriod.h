#pragma once
// The period the page's timer worker is given for a timer interval: the
// interval itself, with no floor, and 1 ms for 0, which the worker could
// not wait for (it would post as fast as it can). Plain C++, so that the
// native unit tests check it too.

#include <cstdint>

namespace classlib::web {

[[nodiscard]] constexpr std::uint32_t WorkerPeriod(std::uint32_t intervalMs) {
    return intervalMs == 0 ? 1 : intervalMs;
}

}  // namespace classlib::web
