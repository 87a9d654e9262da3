/*
 * Checks the per-second traffic, sample and count windows against a plain sixty-slot model and
 * against hand-worked rates. Writes go in at a given second, and a sum over n seconds covers the n
 * whole seconds before the read's second, not the current one. Seconds with no write read as zero,
 * even after a gap of a minute or more. The rate helpers turn those sums into bits or packets per
 * second over the period and give -1.0 for an empty sum. The shared readers take their period from
 * g_Context.SamplingPeriod and their time from the fake clock.
 */
#include "generator/statistics/rate_windows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "generator/config/context_record.h"
#include "platform/time/clock.h"

namespace {

using nv::TrafficWindow;

// A literal model of the window as first described: 60 slots that a reader
// clears for the seconds passed since the last write, then sums the n slots
// before the current one.
struct ModelWindow {
    uint64_t bytes[60] = {};
    uint64_t packets[60] = {};
    uint64_t stamp = 0;
    void Write(uint64_t s, int32_t v) {
        if (stamp == s) {
            bytes[s % 60] += static_cast<uint64_t>(static_cast<int64_t>(v));
            packets[s % 60] += 1;
            return;
        }
        // Zeroes each second skipped since the last write, capped at 60 so that a long silence
        // clears the ring once instead of walking every missed second; the stamp's own slot keeps
        // its data.
        for (uint64_t t = stamp + 1, k = 0; t < s && k < 60; ++t, ++k) bytes[t % 60] = packets[t % 60] = 0;
        bytes[s % 60] = static_cast<uint64_t>(static_cast<int64_t>(v));
        packets[s % 60] = 1;
        stamp = s;
    }
    void Read(uint64_t s, int n, uint64_t* b, uint64_t* p) {
        // A read clears the skipped seconds the same way but leaves the stamp alone, so a later
        // write in the same gap clears them again without harm.
        for (uint64_t t = stamp + 1, k = 0; t < s && k < 60; ++t, ++k) bytes[t % 60] = packets[t % 60] = 0;
        *b = *p = 0;
        for (int j = 0; j < n; ++j) {
            // Slot of second s - n + j; adding 60 before subtracting n keeps the unsigned value
            // from wrapping. With n = 5 and s % 60 = 2 the slots are 57, 58, 59, 0, 1.
            uint64_t slot = (s % 60 + 60 - static_cast<uint64_t>(n) + static_cast<uint64_t>(j)) % 60;
            // With n = 60, j = 0 lands on s's own slot, which before any write in second s still
            // holds second s - 60 and is summed.
            if (n == 60 && j == 0 && stamp == s) continue;  // the slot of the current second itself
            *b += bytes[slot];
            *p += packets[slot];
        }
    }
};

TEST(RateWindows, SameFiguresAsTheClearingWindowForEveryPeriod) {
    // A fixed seed makes a failure repeat with the same steps.
    std::mt19937 rng(12345);
    for (int n = 1; n <= 60; ++n) {
        TrafficWindow w;
        ModelWindow m;
        uint64_t s = 50'000;
        for (int step = 0; step < 400; ++step) {
            // Mostly short steps, sometimes long silences (over a minute).
            int r = static_cast<int>(rng() % 100);
            // About 60% of steps stay in the same second, 30% move 1 to 3 s, 7% move 5 to 44 s and
            // 3% move 59 to 68 s, past the ring's length.
            s += r < 60 ? 0 : r < 90 ? 1 + rng() % 3 : r < 97 ? 5 + rng() % 40 : 59 + rng() % 10;
            // Two steps in three write and one reads, so reads fall both in written and in empty
            // seconds.
            if (rng() % 3) {
                int32_t v = static_cast<int32_t>(rng() % 2000);
                nv::WriteTraffic(w, s, v);
                m.Write(s, v);
            } else {
                uint64_t eb, ep;
                m.Read(s, n, &eb, &ep);
                nv::WindowSum got = nv::SumTraffic(w, s, n);
                ASSERT_EQ(got.a, eb) << "n=" << n << " step=" << step;
                ASSERT_EQ(got.b, ep) << "n=" << n << " step=" << step;
            }
        }
    }
}

// One hand-worked case: writes at offsets from a base second, then one sum at readAt over period
// seconds, with the rates expected from it.
struct RateCase {
    const char* what;
    std::vector<std::pair<int, int32_t>> writes;  // (second offset, bytes)
    int readAt;                                   // second offset of the read
    int period;
    double bitRate;
    double packetRate;
};

TEST(RateWindows, RatesOverThePeriod) {
    // In the first gap case the read at 65 over 5 s covers seconds 60 to 64; only 60 holds 10
    // bytes, so 80 bits / 5 = 16.0, and 1 packet / 5 truncates to 0.0.
    const RateCase cases[] = {
        {"read in the second of the first write", {{0, 1000}}, 0, 5, -1.0, -1.0},
        {"period 1: the previous second x 8", {{0, 100}, {1, 250}, {1, 250}, {2, 7}}, 2, 1, 4000.0, 2.0},
        {"packets fewer than the period give 0.0", {{0, 1000}, {1, 1000}}, 2, 5, 3200.0, 0.0},
        {"empty datagrams: no bit rate, a packet rate", {{0, 0}, {0, 0}, {0, 0}, {1, 0}}, 2, 2, -1.0, 2.0},
        {"over 60 silent seconds nothing is left", {{0, 500}, {1, 500}}, 200, 60, -1.0, -1.0},
        {"a gap reads zeros, never the data of a minute earlier",
         {{1, 10}, {2, 10}, {3, 10}, {4, 10}, {60, 10}, {65, 10}},
         65,
         5,
         16.0,
         0.0},
        {"a gap, read before the next write",
         {{1, 10}, {2, 10}, {3, 10}, {4, 10}, {60, 10}},
         64,
         5,
         16.0,
         0.0},
        {"a gap, wider period",
         {{1, 10}, {2, 10}, {3, 10}, {4, 10}, {60, 10}, {65, 10}},
         66,
         6,
         160.0 / 6.0,
         0.0},
        {"sixty-second period takes the oldest second", {{0, 60}, {59, 60}}, 60, 60, 960.0 / 60.0, 0.0},
        {"sixty-second period, first second gone", {{0, 60}, {59, 60}}, 61, 60, 8.0, 0.0},
        {"negative byte counts are widened with their sign", {{0, 100}, {0, -40}}, 1, 1, 480.0, 2.0},
    };
    for (const auto& c : cases) {
        TrafficWindow w;
        // A large base puts the offsets at an arbitrary place in the ring instead of slot 0.
        const uint64_t base = 7'000'000;
        for (auto [off, v] : c.writes) nv::WriteTraffic(w, base + static_cast<uint64_t>(off), v);
        nv::WindowSum sum = nv::SumTraffic(w, base + static_cast<uint64_t>(c.readAt), c.period);
        EXPECT_DOUBLE_EQ(nv::BitRateOf(sum.a, c.period), c.bitRate) << c.what;
        EXPECT_DOUBLE_EQ(nv::PacketRateOf(sum.b, c.period), c.packetRate) << c.what;
    }
}

TEST(RateWindows, ReadersFollowTheClockThePeriodAndTheState) {
    // The clock counts milliseconds, so each Advance(1000) moves one second.
    nv::ScopedFakeClock clock(3'600'000);  // second 3600
    g_Context.SamplingPeriod = 2;
    TrafficWindow w;
    nv::WriteTraffic(w, nv::CurrentSecond(), 500);
    clock.Advance(1000);
    nv::WriteTraffic(w, nv::CurrentSecond(), 1500);
    nv::WriteTraffic(w, nv::CurrentSecond(), 1500);
    clock.Advance(1000);

    double bit = 123.0, pkt = 456.0;
    // States 0, 2, 3, 4 and 5 leave both outputs as they were.
    for (int32_t state : {0, 2, 3, 4, 5}) {
        nv::GetRateOverWindow(w, &bit, &pkt, state);
        EXPECT_EQ(bit, 123.0);
        EXPECT_EQ(pkt, 456.0);
    }
    nv::GetRateOverWindow(w, &bit, &pkt, 1);
    // At second 3602 with period 2 the sum covers 3600 and 3601: 3500 bytes give 14000 bit/s, and
    // 3 packets / 2 truncate to 1.
    EXPECT_DOUBLE_EQ(bit, 3500.0 * 8 / 2);
    EXPECT_DOUBLE_EQ(pkt, 1.0);
    // A null packet pointer is accepted; only the bit rate is written.
    nv::GetRateOverWindow(w, &bit, nullptr, -1);
    EXPECT_DOUBLE_EQ(bit, 14000.0);

    // A period beyond the window is held to 60, below 1 to 1.
    g_Context.SamplingPeriod = 500;
    EXPECT_EQ(nv::SamplingPeriodSeconds(), 60);
    g_Context.SamplingPeriod = 0;
    EXPECT_EQ(nv::SamplingPeriodSeconds(), 1);
    // With the period held to 1 only second 3601 counts: 3000 bytes give 24000 bit/s, with 2
    // packets.
    nv::GetRateOverWindow(w, &bit, &pkt, -1);
    EXPECT_DOUBLE_EQ(bit, 24000.0);
    EXPECT_DOUBLE_EQ(pkt, 2.0);
    // Puts the shared period back so that tests run later in the process do not start with 0.
    g_Context.SamplingPeriod = 5;
}

TEST(RateWindows, MeansAndSums) {
    nv::ScopedFakeClock clock(10'000'000);
    g_Context.SamplingPeriod = 5;
    nv::SampleWindow jitter;
    nv::CountWindow errors;
    int64_t mean = 77, sum = 77;
    // Empty windows: the mean reads -1 as its no-value mark, while the sum reads 0.
    nv::GetMeanOverWindow(jitter, &mean, -1);
    nv::GetSumOverWindow(errors, &sum, -1);
    EXPECT_EQ(mean, -1);
    EXPECT_EQ(sum, 0);

    nv::WriteSample(jitter, nv::CurrentSecond(), 1);
    nv::WriteSample(jitter, nv::CurrentSecond(), 2);
    nv::WriteCount(errors, nv::CurrentSecond());
    nv::WriteCount(errors, nv::CurrentSecond());
    nv::GetMeanOverWindow(jitter, &mean, -1);
    EXPECT_EQ(mean, -1);  // still the current second
    clock.Advance(1000);
    nv::GetMeanOverWindow(jitter, &mean, -1);
    nv::GetSumOverWindow(errors, &sum, -1);
    EXPECT_EQ(mean, 1);  // (1 + 2) / 2 truncated
    EXPECT_EQ(sum, 2);
    nv::WriteSample(jitter, nv::CurrentSecond(), 10);
    clock.Advance(1000);
    // Period 5 at second 10002 covers 10000 and 10001, holding samples 1, 2 and 10, so 13 / 3
    // truncates to 4.
    nv::GetRttMeanOverWindow(jitter, &mean, 1);
    EXPECT_EQ(mean, 13 / 3);
    mean = 99;
    nv::GetMeanOverWindow(jitter, &mean, 0);  // not connected: untouched
    EXPECT_EQ(mean, 99);
    // Samples keep their sign in the sum and the mean (a round trip read on
    // another host's clock can be below 0).
    nv::SampleWindow signedSamples;
    nv::WriteSample(signedSamples, nv::CurrentSecond(), -9);
    nv::WriteSample(signedSamples, nv::CurrentSecond(), 3);
    clock.Advance(1000);
    nv::GetMeanOverWindow(signedSamples, &mean, -1);
    // -9 + 3 = -6 over 2 samples.
    EXPECT_EQ(mean, -3);
    // After 61 more seconds every sample is older than the ring, so both readers fall back to
    // their empty values.
    clock.Advance(61'000);
    nv::GetMeanOverWindow(jitter, &mean, -1);
    nv::GetSumOverWindow(errors, &sum, -1);
    EXPECT_EQ(mean, -1);
    EXPECT_EQ(sum, 0);
}

}  // namespace
