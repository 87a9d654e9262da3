/*
 * Keeps the process-wide clock pointer. MonotonicMs loads it with acquire, so a clock installed
 * with release is seen fully built, and it falls back to CLOCK_MONOTONIC when the pointer is null.
 */
#include "platform/time/clock.h"

#include <time.h>

namespace nv {
namespace {
std::atomic<const Clock*> g_clock{nullptr};
}  // namespace

uint64_t SystemMonotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Nanoseconds are truncated to milliseconds: 5 s and 999999999 ns give 5999.
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1'000'000u;
}

uint64_t MonotonicMs() {
    const Clock* c = g_clock.load(std::memory_order_acquire);
    return c ? c->NowMs() : SystemMonotonicMs();
}

bool UsingSystemClock() {
    return g_clock.load(std::memory_order_acquire) == nullptr;
}

void InstallClock(const Clock* c) {
    g_clock.store(c, std::memory_order_release);
}

}  // namespace nv
