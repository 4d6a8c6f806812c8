// The floor for timer precision: the least a program can do to be woken
// every PERIOD milliseconds, a periodic CLOCK_MONOTONIC timerfd waited on
// with poll() and read(), one tick per wake-up.
//
//   timerfd_loop PERIOD_MS TICKS
//
// Prints what TimerPrecision prints: "start NS", then one CLOCK_MONOTONIC
// time in nanoseconds per tick, taken as the tick is handled.

#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

std::int64_t nowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: timerfd_loop PERIOD_MS TICKS\n");
        return 2;
    }
    const long period = std::strtol(argv[1], nullptr, 10);
    const long ticks = std::strtol(argv[2], nullptr, 10);
    if (period <= 0 || ticks <= 0) return 2;

    std::vector<std::int64_t> stamps;
    stamps.reserve(static_cast<std::size_t>(ticks));
    const int fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    itimerspec schedule{};
    schedule.it_interval.tv_sec = period / 1000;
    schedule.it_interval.tv_nsec = (period % 1000) * 1'000'000L;
    schedule.it_value = schedule.it_interval;
    const std::int64_t start = nowNs();
    if (fd < 0 || timerfd_settime(fd, 0, &schedule, nullptr) != 0) {
        std::perror("timerfd");
        return 1;
    }
    pollfd waiting{fd, POLLIN, 0};
    while (static_cast<long>(stamps.size()) < ticks) {
        if (poll(&waiting, 1, -1) <= 0) continue;
        std::uint64_t expirations = 0;
        if (read(fd, &expirations, sizeof expirations) != sizeof expirations) continue;
        stamps.push_back(nowNs());
    }
    std::printf("start %lld\n", static_cast<long long>(start));
    for (std::int64_t t : stamps) std::printf("%lld\n", static_cast<long long>(t));
    return 0;
}
