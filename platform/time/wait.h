#pragma once
// Waits of the engine: plain sleeps, precise deadline waits, events that can be
// waited together with a socket, and a per-thread deadline timer.
// All waits run on the system's monotonic clock, never on an installed fake.
#include <poll.h>
#include <cstdint>

namespace nv {

// Sleeps ms milliseconds (0: gives up the rest of the time slice).
void SleepMs(uint32_t ms);

// Monotonic nanoseconds of the system clock (the base of deadline waits).
uint64_t SteadyNowNs();

// Waits until the system monotonic clock reaches deadlineNs: sleeps until
// shortly before it (as long before as this thread's sleeps tend to end
// late), then spins the rest, so the wait ends close to the deadline and
// never before it. The spin gives up the core while another thread of these
// waits is awake.
void WaitUntilNs(uint64_t deadlineNs);

// Whether another thread that paces with deadline waits is awake now (has
// work to do, or spins the end of its wait) rather than asleep in its wait.
bool PacedPeersAwake();

// Gives up the rest of the time slice when another paced thread is awake on
// this core: a thread that sends without waiting (no delay, or behind its
// schedule) calls it now and then, so that it does not hold a core that
// another paced thread needs. A paced thread on another core needs nothing
// from this one, and giving the core up would only hand it to other work.
void YieldToPacedPeers();

// For a thread that sends a batch at each wake-up (a regulated row): the
// least timer slack, as for every deadline wait, and a slice of 1 ms instead
// of the 0.1 ms those waits ask for. The slice holds a batch that makes up
// for a stall (about 200 packets) whole: cut into pieces of 0.1 ms, each sent
// after the other work's slices, such batches fell behind on crowded cores.
void RequestBatchSlice();

// How many packets a thread that sends without waiting sends between two
// offers of its core to the paced threads.
inline constexpr uint32_t kUnwaitedBurst = 16;

// Called after each packet that no wait follows (a row with no delay, or one
// behind its schedule), with the thread's own count of such packets: every
// kUnwaitedBurst packets it offers the core to the other paced threads
// on its core (YieldToPacedPeers), and to nothing else. A core given up
// while another program shares it comes back only a time slice later: giving
// it up after each packet would leave such a row one packet a time slice. The
// scheduler shares a core between threads that do not give it up by
// themselves.
void OfferCoreToPacedPeers(uint32_t* unwaited);

// What a wait on an event or a timer ended with.
enum class WaitResult { Signalled, Timeout, Other, Failed };

// A Windows-style event on an eventfd, so that it can be waited together with
// sockets in poll(). Manual-reset events stay signalled until Reset; an
// auto-reset event releases one waiter and clears itself.
class Event {
public:
    explicit Event(bool manualReset = true, bool initiallySet = false);
    ~Event();
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    bool valid() const { return fd_ >= 0; }
    void Set();
    void Reset();
    // Whether the event is signalled, without waiting (auto-reset: consumes it).
    bool IsSet();
    // Waits at most timeoutMs (negative: no limit). Signalled or Timeout.
    WaitResult Wait(int32_t timeoutMs);
    // The descriptor that polls readable while the event is signalled.
    int fd() const { return fd_; }
    bool manualReset() const { return manual_; }

private:
    bool Consume();
    int fd_ = -1;
    bool manual_;
};

// A one-thread deadline timer (the counterpart of a manual-reset waitable
// timer): armed relative to now, it stays signalled once the deadline passed
// until it is armed again.
class DeadlineTimer {
public:
    // Arms the timer for ms milliseconds from now (64-bit arithmetic).
    void Arm(int64_t ms);
    // Arms the timer for an absolute time of SteadyNowNs() (a schedule of
    // due times, so that the lateness of one wait does not add up).
    void ArmAtNs(uint64_t deadlineNs);
    bool armed() const { return armed_; }
    uint64_t deadlineNs() const { return deadlineNs_; }
    // Whether the deadline has passed.
    bool Fired() const;
    // Waits for the deadline (precise: sleep then a short spin, as
    // WaitUntilNs).
    WaitResult Wait();
    // Waits for the deadline or for fd to report one of events (poll bits).
    // Other: fd ended the wait (revents holds what it reported).
    WaitResult WaitWithFd(int fd, short events, short* revents);
    // The same for several descriptors; their revents tell
    // which ended the wait. Descriptors below 0 are ignored.
    WaitResult WaitWithFds(pollfd* fds, int count);
    // Sleeps until the deadline or until one of fds reports, and never
    // spins: the wait ends as late as the system wakes the thread (some
    // microseconds on a core it has to itself). For schedules whose due
    // times stay absolute, where a late wake-up delays one packet but never
    // the rate: it costs one sleep, where WaitWithFds spins the last stretch.
    WaitResult SleepWithFds(pollfd* fds, int count);

private:
    uint64_t deadlineNs_ = 0;
    bool armed_ = false;
};

}  // namespace nv
