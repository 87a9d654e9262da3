#include "platform/time/clock.h"

#include <gtest/gtest.h>

namespace {

TEST(Clock, SystemClockIsMonotonicAndFakeReplacesItUntilRemoved) {
    uint64_t a = nv::MonotonicMs();
    uint64_t b = nv::MonotonicMs();
    EXPECT_LE(a, b);
    {
        nv::ScopedFakeClock fake(5'000);
        EXPECT_EQ(nv::MonotonicMs(), 5'000u);
        fake.Advance(1'234);
        EXPECT_EQ(nv::MonotonicMs(), 6'234u);
        // The wire tick is the low 32 bits: a 64-bit time past 2^32 wraps there.
        fake.Set((uint64_t{1} << 32) + 7);
        EXPECT_EQ(nv::TickMs32(), 7u);
        EXPECT_EQ(nv::MonotonicMs(), (uint64_t{1} << 32) + 7);
    }
    // Back on the system clock: read between two readings of it.
    const uint64_t before = nv::SystemMonotonicMs();
    const uint64_t c = nv::MonotonicMs();
    const uint64_t after = nv::SystemMonotonicMs();
    EXPECT_GE(c, b);
    EXPECT_LE(before, c);
    EXPECT_LE(c, after);
}

}  // namespace
