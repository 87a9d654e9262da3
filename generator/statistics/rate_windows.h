#pragma once
// Per-second windows of the last 60 seconds and the readers that turn them
// into rates, means and sums over the last N complete seconds.
//
// Seconds are the 64-bit monotonic millisecond clock divided by 1,000, so a
// window never sees the clock wrap. Each slot, stamp and count is one atomic
// 64-bit value: a window is written by its connection's thread and read by
// any other thread without a lock. Readers never write: they skip the slots
// of seconds that the window has not written since (instead of clearing
// them), which gives the same figures.
#include <atomic>
#include <cstdint>

namespace nv {

inline constexpr int kWindowSlots = 60;
using Slot = std::atomic<uint64_t>;

// Bytes and packets of one direction of one connection.
struct TrafficWindow {
    Slot bytes[kWindowSlots] = {};
    Slot packets[kWindowSlots] = {};
    Slot stamp{0};  // second of the last write
};

// Value samples of one connection (jitter; also the round-trip window).
struct SampleWindow {
    Slot sum[kWindowSlots] = {};
    Slot stamp{0};
    Slot count[kWindowSlots] = {};
};
using RttWindow = SampleWindow;

// Events of one connection (sequence errors).
struct CountWindow {
    Slot stamp{0};
    Slot count[kWindowSlots] = {};
};

// The current second of the windows: MonotonicMs() / 1,000.
uint64_t CurrentSecond();

// Writers: account one value in second s (the slots of the seconds skipped
// since the last write are cleared first). Values are widened with their sign.
void WriteTraffic(TrafficWindow& w, uint64_t s, int32_t bytes);
// Several packets of bytes in all at once.
void WriteTraffic(TrafficWindow& w, uint64_t s, uint64_t bytes, uint64_t packets);
void WriteSample(SampleWindow& w, uint64_t s, int32_t value);
void WriteCount(CountWindow& w, uint64_t s);

// Clears every slot and the stamp.
void ClearWindow(TrafficWindow& w);
void ClearWindow(SampleWindow& w);
void ClearWindow(CountWindow& w);

// Core readers at second s over the period n (1..60). See the public readers
// below for the meaning of the results.
struct WindowSum {
    uint64_t a = 0;  // bytes, or value sum, or event count
    uint64_t b = 0;  // packets, or sample count
};
WindowSum SumTraffic(const TrafficWindow& w, uint64_t s, int n);
WindowSum SumSamples(const SampleWindow& w, uint64_t s, int n);
uint64_t SumCounts(const CountWindow& w, uint64_t s, int n);

// Rate of a byte sum: sum x 8 / n, -1.0 when the sum is 0.
double BitRateOf(uint64_t byteSum, int n);
// Packet rate: (sum as a signed 32-bit number) / n truncated, -1.0 when 0.
double PacketRateOf(uint64_t packetSum, int n);

// The readers compute only for state 1 (connected) or -1 (always); for any
// other state they return at once and leave the outputs as they were. The
// current second and the sampling period are taken at every call.
void GetRateOverWindow(const TrafficWindow& w, double* bitRate, double* packetRate, int32_t state);
void GetMeanOverWindow(const SampleWindow& w, int64_t* mean, int32_t state);
void GetRttMeanOverWindow(const RttWindow& w, int64_t* mean, int32_t state);
void GetSumOverWindow(const CountWindow& w, int64_t* sum, int32_t state);
// The same at second s, for a writer that has just read the clock.
void GetMeanOverWindow(const SampleWindow& w, int64_t* mean, int32_t state, uint64_t s);
void GetSumOverWindow(const CountWindow& w, int64_t* sum, int32_t state, uint64_t s);

// The sampling period in use: ContextRecord::SamplingPeriod, limited to 1..60.
int SamplingPeriodSeconds();

}  // namespace nv
