#pragma once
// The program's millisecond clock: monotonic, 64-bit (never wraps), and
// replaceable in tests so that timing code can be checked exactly.
#include <atomic>
#include <cstdint>

namespace nv {

// A source of monotonic milliseconds.
class Clock {
public:
    virtual ~Clock() = default;
    virtual uint64_t NowMs() const = 0;
};

// Milliseconds since an arbitrary start, from the installed clock (the system's
// monotonic clock unless a test installed another one).
uint64_t MonotonicMs();

// The low 32 bits of MonotonicMs(): the wrapping millisecond tick that goes on
// the wire (packet header send times).
inline uint32_t TickMs32() {
    return static_cast<uint32_t>(MonotonicMs());
}

// The system's monotonic clock, whatever clock is installed.
uint64_t SystemMonotonicMs();

// Whether MonotonicMs() is the system's clock (no other clock installed), so
// that its milliseconds and SteadyNowNs() (platform/time/wait.h) share one
// time line.
bool UsingSystemClock();

// Installs clock c for every thread (nullptr restores the system clock).
// The clock must outlive its installation.
void InstallClock(const Clock* c);

// A clock that moves only when told to. Thread-safe.
class FakeClock : public Clock {
public:
    explicit FakeClock(uint64_t startMs = 1'000'000) : now_(startMs) {}
    uint64_t NowMs() const override { return now_.load(std::memory_order_relaxed); }
    void Set(uint64_t ms) { now_.store(ms, std::memory_order_relaxed); }
    void Advance(uint64_t ms) { now_.fetch_add(ms, std::memory_order_relaxed); }

private:
    std::atomic<uint64_t> now_;
};

// Installs a FakeClock for the lifetime of the object (tests).
class ScopedFakeClock {
public:
    explicit ScopedFakeClock(uint64_t startMs = 1'000'000) : clock_(startMs) { InstallClock(&clock_); }
    ~ScopedFakeClock() { InstallClock(nullptr); }
    ScopedFakeClock(const ScopedFakeClock&) = delete;
    ScopedFakeClock& operator=(const ScopedFakeClock&) = delete;
    FakeClock& clock() { return clock_; }
    uint64_t NowMs() const { return clock_.NowMs(); }
    void Set(uint64_t ms) { clock_.Set(ms); }
    void Advance(uint64_t ms) { clock_.Advance(ms); }

private:
    FakeClock clock_;
};

}  // namespace nv
