/*
 * Keeps per-second counters for the last 60 seconds in rings indexed by the second modulo 60, each
 * ring with a stamp of its last written second. A writer first clears the slots of the seconds it
 * skipped since the stamp, then adds to or restarts the current slot and moves the stamp. Readers
 * take the clock and the sampling period, visit the complete seconds before the current one, and
 * skip any slot whose second the stamp shows to be stale. Sums become bit rates, packet rates,
 * signed means or event counts. -1 stands for "no data", and the window is left untouched when the
 * connection state is not 1 or -1.
 */
#include "generator/statistics/rate_windows.h"

#include <atomic>

#include "generator/config/context_record.h"
#include "platform/time/clock.h"

namespace nv {
namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

// For example, second 125 uses slot 5, and so does second 65.
inline int SlotOf(uint64_t s) {
    return static_cast<int>(s % kWindowSlots);
}

// Whether second t still has its own data in a window last written in second
// stamp: it is not later than the stamp and not a full window older.
inline bool Holds(uint64_t stamp, uint64_t t) {
    // With stamp 100, second 41 still holds its data (100 - 41 = 59), while second 40 has been
    // overwritten by second 100 in the same slot.
    return t <= stamp && stamp - t < kWindowSlots;
}

// Calls clear(slot) for the seconds stamp+1 .. s-1, at most 60 of them.
template <class F>
void ClearSkipped(uint64_t stamp, uint64_t s, F clear) {
    if (s <= stamp) return;  // same second, or the clock went back: nothing to clear
    uint64_t t = stamp + 1;
    // More than 60 skipped seconds would only revisit slots, so the loop stops at 60. For example,
    // stamp 100 and s 103 clear the slots of 101 and 102.
    for (int k = 0; k < kWindowSlots && t < s; ++k, ++t) clear(SlotOf(t));
}

inline void Add(Slot& slot, uint64_t v) {
    slot.fetch_add(v, kRelaxed);
}

inline int ClampPeriod(int n) {
    return n < 1 ? 1 : (n > kWindowSlots ? kWindowSlots : n);
}

}  // namespace

uint64_t CurrentSecond() {
    return MonotonicMs() / 1000u;
}

int SamplingPeriodSeconds() {
    uint32_t v = std::atomic_ref<uint32_t>(g_Context.SamplingPeriod).load(kRelaxed);
    // The unsigned test comes first, so a huge stored value becomes 60 instead of a negative int.
    // 0 becomes 1.
    return v > static_cast<uint32_t>(kWindowSlots) ? kWindowSlots : ClampPeriod(static_cast<int>(v));
}

void WriteTraffic(TrafficWindow& w, uint64_t s, int32_t bytes) {
    WriteTraffic(w, s, static_cast<uint64_t>(static_cast<int64_t>(bytes)), 1);
}

void WriteTraffic(TrafficWindow& w, uint64_t s, uint64_t bytes, uint64_t packets) {
    uint64_t stamp = w.stamp.load(kRelaxed);
    // Same second as the last write: the slot is already current and is added to.
    if (stamp == s) {
        Add(w.bytes[SlotOf(s)], bytes);
        Add(w.packets[SlotOf(s)], packets);
        return;
    }
    ClearSkipped(stamp, s, [&](int k) {
        w.bytes[k].store(0, kRelaxed);
        w.packets[k].store(0, kRelaxed);
    });
    // The slot of s may still hold the second 60 earlier, so it is overwritten, not added to. If
    // the clock went back, the stamp moves back to s as well.
    w.bytes[SlotOf(s)].store(bytes, kRelaxed);
    w.packets[SlotOf(s)].store(packets, kRelaxed);
    // The stamp is stored last, after the slots it describes.
    w.stamp.store(s, kRelaxed);
}

void WriteSample(SampleWindow& w, uint64_t s, int32_t value) {
    uint64_t v = static_cast<uint64_t>(static_cast<int64_t>(value));
    uint64_t stamp = w.stamp.load(kRelaxed);
    if (stamp == s) {
        Add(w.sum[SlotOf(s)], v);
        Add(w.count[SlotOf(s)], 1);
        return;
    }
    ClearSkipped(stamp, s, [&](int k) {
        w.sum[k].store(0, kRelaxed);
        w.count[k].store(0, kRelaxed);
    });
    w.sum[SlotOf(s)].store(v, kRelaxed);
    w.count[SlotOf(s)].store(1, kRelaxed);
    w.stamp.store(s, kRelaxed);
}

void WriteCount(CountWindow& w, uint64_t s) {
    uint64_t stamp = w.stamp.load(kRelaxed);
    if (stamp == s) {
        Add(w.count[SlotOf(s)], 1);
        return;
    }
    ClearSkipped(stamp, s, [&](int k) { w.count[k].store(0, kRelaxed); });
    w.count[SlotOf(s)].store(1, kRelaxed);
    w.stamp.store(s, kRelaxed);
}

void ClearWindow(TrafficWindow& w) {
    for (int k = 0; k < kWindowSlots; ++k) {
        w.bytes[k].store(0, kRelaxed);
        w.packets[k].store(0, kRelaxed);
    }
    w.stamp.store(0, kRelaxed);
}

void ClearWindow(SampleWindow& w) {
    for (int k = 0; k < kWindowSlots; ++k) {
        w.sum[k].store(0, kRelaxed);
        w.count[k].store(0, kRelaxed);
    }
    w.stamp.store(0, kRelaxed);
}

void ClearWindow(CountWindow& w) {
    for (int k = 0; k < kWindowSlots; ++k) w.count[k].store(0, kRelaxed);
    w.stamp.store(0, kRelaxed);
}

namespace {
// Calls f(slot) for the seconds s-n .. s-1 that still hold their own data; the
// current second, still filling, never counts.
template <class F>
void ForPeriod(uint64_t stamp, uint64_t s, int n, F f) {
    // For s 1000 and n 10, the seconds visited are 990 to 999. Second 1000 is still being filled.
    for (int j = ClampPeriod(n); j >= 1; --j) {
        // Near the clock's start, seconds before 0 do not exist and are skipped instead of
        // wrapping.
        if (static_cast<uint64_t>(j) > s) continue;
        uint64_t t = s - static_cast<uint64_t>(j);
        if (Holds(stamp, t)) f(SlotOf(t));
    }
}
}  // namespace

WindowSum SumTraffic(const TrafficWindow& w, uint64_t s, int n) {
    WindowSum r;
    ForPeriod(w.stamp.load(kRelaxed), s, n, [&](int k) {
        r.a += w.bytes[k].load(kRelaxed);
        r.b += w.packets[k].load(kRelaxed);
    });
    return r;
}

WindowSum SumSamples(const SampleWindow& w, uint64_t s, int n) {
    WindowSum r;
    ForPeriod(w.stamp.load(kRelaxed), s, n, [&](int k) {
        r.a += w.sum[k].load(kRelaxed);
        r.b += w.count[k].load(kRelaxed);
    });
    return r;
}

uint64_t SumCounts(const CountWindow& w, uint64_t s, int n) {
    uint64_t r = 0;
    ForPeriod(w.stamp.load(kRelaxed), s, n, [&](int k) { r += w.count[k].load(kRelaxed); });
    return r;
}

double BitRateOf(uint64_t byteSum, int n) {
    if (byteSum == 0) return -1.0;
    // For example, 125,000 bytes over n 10 give 100,000 bit/s. An empty sum gives -1.0, which the
    // export prints as N/A.
    return static_cast<double>(byteSum) * 8.0 / ClampPeriod(n);
}

double PacketRateOf(uint64_t packetSum, int n) {
    if (packetSum == 0) return -1.0;
    // Only the low 32 bits count, as a signed value, and the division is in whole numbers: 25
    // packets over 10 seconds give 2.0.
    return static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(packetSum)) / ClampPeriod(n));
}

namespace {
inline bool Computes(int32_t state) {
    // 1 is a connected connection, and -1 asks for the figures regardless of state.
    return state == 1 || state == -1;
}
}  // namespace

void GetRateOverWindow(const TrafficWindow& w, double* bitRate, double* packetRate, int32_t state) {
    if (!Computes(state)) return;
    int n = SamplingPeriodSeconds();
    WindowSum sum = SumTraffic(w, CurrentSecond(), n);
    *bitRate = BitRateOf(sum.a, n);
    if (packetRate) *packetRate = PacketRateOf(sum.b, n);
}

void GetMeanOverWindow(const SampleWindow& w, int64_t* mean, int32_t state) {
    if (Computes(state)) GetMeanOverWindow(w, mean, state, CurrentSecond());
}

void GetMeanOverWindow(const SampleWindow& w, int64_t* mean, int32_t state, uint64_t s) {
    if (!Computes(state)) return;
    WindowSum sum = SumSamples(w, s, SamplingPeriodSeconds());
    // The slots hold each sample widened with its sign: the sum is signed, and
    // so is the mean.
    *mean = sum.b == 0 ? -1 : static_cast<int64_t>(sum.a) / static_cast<int64_t>(sum.b);
}

void GetRttMeanOverWindow(const RttWindow& w, int64_t* mean, int32_t state) {
    GetMeanOverWindow(w, mean, state);
}

void GetSumOverWindow(const CountWindow& w, int64_t* sum, int32_t state) {
    if (Computes(state)) GetSumOverWindow(w, sum, state, CurrentSecond());
}

void GetSumOverWindow(const CountWindow& w, int64_t* sum, int32_t state, uint64_t s) {
    if (!Computes(state)) return;
    *sum = static_cast<int64_t>(SumCounts(w, s, SamplingPeriodSeconds()));
}

}  // namespace nv
