#include "platform/time/wait.h"

#include <poll.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>

namespace nv {
namespace {

// A deadline wait sleeps until its lead before the deadline and ends the
// rest with a short spin, because a sleep ends late by the scheduler's
// wake-up time. The lead follows how late this thread's sleeps end: it tracks
// the median of that lateness (each sample held to kMaxLeadNs), so that about
// half the sleeps end a little before the deadline and spin a few
// microseconds, and the others end a little after it. A wait shorter than the
// lead is spun whole.
constexpr uint64_t kMaxLeadNs = 200'000;   // 200 us
constexpr uint64_t kLeadStepNs = 500;      // how far one sample moves the lead
constexpr uint64_t kFirstLeadNs = 30'000;  // before the first sample
// While spinning, the descriptors of a wait are looked at this often.
constexpr uint64_t kSpinPollNs = 100'000;

thread_local uint64_t t_leadNs = kFirstLeadNs;
thread_local bool t_slackSet = false;

// Threads of deadline waits that are awake: between the end of a sleep and
// the next one (sending, catching up, or spinning the end of a wait). While
// another one is awake, a spinning thread gives up the core between two
// clock readings, so that no paced thread holds a core that another needs.
// Each is also counted on the core it woke on: a thread that sends without
// waiting gives up its core only to one of them there (on another core it
// needs nothing from this one).
std::atomic<int> g_awakeWaiters{0};
constexpr int kCoreSlots = 256;
std::atomic<int> g_awakeOnCore[kCoreSlots];

int CoreSlot() {
    const int core = sched_getcpu();
    return core < 0 ? 0 : core % kCoreSlots;
}

struct AwakeMark {
    bool awake = false;
    int core = 0;  // the slot it is counted on
    ~AwakeMark() {
        if (!awake) return;
        g_awakeWaiters.fetch_sub(1, std::memory_order_relaxed);
        g_awakeOnCore[core].fetch_sub(1, std::memory_order_relaxed);
    }
};
thread_local AwakeMark t_mark;

void MarkAsleep() {
    if (!t_mark.awake) return;
    t_mark.awake = false;
    g_awakeWaiters.fetch_sub(1, std::memory_order_relaxed);
    g_awakeOnCore[t_mark.core].fetch_sub(1, std::memory_order_relaxed);
}

void MarkAwake() {
    if (t_mark.awake) return;
    t_mark.awake = true;
    t_mark.core = CoreSlot();
    g_awakeWaiters.fetch_add(1, std::memory_order_relaxed);
    g_awakeOnCore[t_mark.core].fetch_add(1, std::memory_order_relaxed);
}

// Whether another such thread is awake and was on this thread's core when
// it woke (so it runs here, or waits here for the core).
bool PacedPeersAwakeHere() {
    const int core = CoreSlot();
    const int own = t_mark.awake && t_mark.core == core ? 1 : 0;
    return g_awakeOnCore[core].load(std::memory_order_relaxed) > own;
}

// Notes how late a sleep that was to end at targetNs ended.
void NoteWake(uint64_t targetNs) {
    MarkAwake();
    const uint64_t now = SteadyNowNs();
    const uint64_t late = now > targetNs ? now - targetNs : 0;
    if (late > t_leadNs) {
        t_leadNs = t_leadNs + kLeadStepNs > kMaxLeadNs ? kMaxLeadNs : t_leadNs + kLeadStepNs;
    } else {
        t_leadNs = t_leadNs > kLeadStepNs ? t_leadNs - kLeadStepNs : 0;
    }
}

// Asks the scheduler for a short time slice (by default the least it
// grants, 0.1 ms) for the calling thread, keeping its policy and nice value.
// A thread that sleeps between short bursts of work then runs soon after its
// wake-up even on a core that other work keeps busy, instead of after that
// work's slice; its share of the core does not grow. Systems whose scheduler
// has no such request take it as a no-op.
// The system's scheduling attributes (sched_setattr), its first version.
struct SchedAttr {
    uint32_t size;
    uint32_t sched_policy;
    uint64_t sched_flags;
    int32_t sched_nice;
    uint32_t sched_priority;
    uint64_t sched_runtime;
    uint64_t sched_deadline;
    uint64_t sched_period;
};
static_assert(sizeof(SchedAttr) == 48);

void RequestShortSlice(uint64_t sliceNs = 100'000) {
    SchedAttr a{};
    a.size = sizeof a;
    const int policy = sched_getscheduler(0);
    if (policy != SCHED_OTHER) return;
    a.sched_policy = static_cast<uint32_t>(policy);
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    if (errno != 0) return;
    a.sched_nice = nice;
    a.sched_runtime = sliceNs;
    syscall(SYS_sched_setattr, 0, &a, 0u);
}

// The least timer slack (1 ns) for the threads that wait for deadlines: the
// default 50 us would be spun away, or, in a wait that does not spin, end
// every sleep that much late. Such threads also ask for a short slice.
void TightenSlack() {
    if (t_slackSet) return;
    t_slackSet = true;
    prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
    RequestShortSlice();
}

// One turn of a spin: gives up the core when another paced thread is awake.
inline void SpinTurn() {
    if (PacedPeersAwake()) sched_yield();
}

timespec Timespec(uint64_t ns) {
    return timespec{static_cast<time_t>(ns / 1'000'000'000u), static_cast<long>(ns % 1'000'000'000u)};
}

void SleepNs(uint64_t ns) {
    timespec ts = Timespec(ns);
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

}  // namespace

void RequestBatchSlice() {
    static thread_local bool set = false;
    if (set) return;
    set = true;
    t_slackSet = true;
    prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
    RequestShortSlice(1'000'000);
}

uint64_t SteadyNowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(ts.tv_nsec);
}

void SleepMs(uint32_t ms) {
    if (ms == 0) {
        sched_yield();
        return;
    }
    SleepNs(static_cast<uint64_t>(ms) * 1'000'000u);
}

bool PacedPeersAwake() {
    return g_awakeWaiters.load(std::memory_order_relaxed) > (t_mark.awake ? 1 : 0);
}

void YieldToPacedPeers() {
    if (PacedPeersAwakeHere()) sched_yield();
}

void OfferCoreToPacedPeers(uint32_t* unwaited) {
    if (++*unwaited < kUnwaitedBurst) return;
    *unwaited = 0;
    YieldToPacedPeers();
}

void WaitUntilNs(uint64_t deadlineNs) {
    TightenSlack();
    const uint64_t now = SteadyNowNs();
    if (now < deadlineNs && deadlineNs - now > t_leadNs) {
        const uint64_t target = deadlineNs - t_leadNs;
        MarkAsleep();
        SleepNs(target - now);
        NoteWake(target);
    }
    MarkAwake();
    while (SteadyNowNs() < deadlineNs) SpinTurn();
}

Event::Event(bool manualReset, bool initiallySet) : manual_(manualReset) {
    fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (initiallySet) Set();
}

Event::~Event() {
    if (fd_ >= 0) close(fd_);
}

void Event::Set() {
    if (fd_ < 0) return;
    uint64_t one = 1;
    // The counter only grows; EAGAIN (counter at its maximum) still means "set".
    ssize_t r = write(fd_, &one, sizeof one);
    (void)r;
}

void Event::Reset() {
    if (fd_ < 0) return;
    uint64_t v = 0;
    ssize_t r = read(fd_, &v, sizeof v);
    (void)r;
}

bool Event::Consume() {
    uint64_t v = 0;
    if (read(fd_, &v, sizeof v) != static_cast<ssize_t>(sizeof v)) return false;
    return true;
}

bool Event::IsSet() {
    if (fd_ < 0) return false;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) return false;
    return manual_ ? true : Consume();
}

WaitResult Event::Wait(int32_t timeoutMs) {
    if (fd_ < 0) return WaitResult::Failed;
    uint64_t deadline = timeoutMs < 0 ? 0 : SteadyNowNs() + static_cast<uint64_t>(timeoutMs) * 1'000'000u;
    for (;;) {
        int waitMs = -1;
        if (timeoutMs >= 0) {
            uint64_t now = SteadyNowNs();
            if (now >= deadline) return IsSet() ? WaitResult::Signalled : WaitResult::Timeout;
            waitMs = static_cast<int>((deadline - now + 999'999u) / 1'000'000u);
        }
        pollfd p{fd_, POLLIN, 0};
        int r = poll(&p, 1, waitMs);
        if (r < 0) {
            if (errno == EINTR) continue;
            return WaitResult::Failed;
        }
        if (r > 0 && (p.revents & POLLIN)) {
            if (manual_ || Consume()) return WaitResult::Signalled;
            // Another waiter took the auto-reset signal: wait on.
        }
    }
}

void DeadlineTimer::Arm(int64_t ms) {
    if (ms < 0) ms = 0;
    ArmAtNs(SteadyNowNs() + static_cast<uint64_t>(ms) * 1'000'000u);
}

void DeadlineTimer::ArmAtNs(uint64_t deadlineNs) {
    deadlineNs_ = deadlineNs;
    armed_ = true;
}

bool DeadlineTimer::Fired() const {
    return armed_ && SteadyNowNs() >= deadlineNs_;
}

WaitResult DeadlineTimer::Wait() {
    if (!armed_) return WaitResult::Failed;
    WaitUntilNs(deadlineNs_);
    return WaitResult::Signalled;
}

WaitResult DeadlineTimer::WaitWithFd(int fd, short events, short* revents) {
    pollfd p{fd, events, 0};
    WaitResult r = WaitWithFds(&p, 1);
    if (revents) *revents = p.revents;
    return r;
}

WaitResult DeadlineTimer::WaitWithFds(pollfd* fds, int count) {
    for (int i = 0; i < count; ++i) fds[i].revents = 0;
    if (!armed_) return WaitResult::Failed;
    TightenSlack();
    const uint64_t lead = t_leadNs;
    // Sleep, watching the descriptors, until the lead before the deadline.
    for (;;) {
        const uint64_t now = SteadyNowNs();
        uint64_t target = 0;
        timespec ts{0, 0};
        if (now < deadlineNs_ && deadlineNs_ - now > lead) {
            target = deadlineNs_ - lead;
            ts = Timespec(target - now);
            MarkAsleep();
        }
        const int r = ppoll(fds, static_cast<nfds_t>(count), &ts, nullptr);
        MarkAwake();
        if (r < 0) {
            if (errno == EINTR) continue;
            return WaitResult::Failed;
        }
        if (r > 0) return WaitResult::Other;
        if (!target) break;
        NoteWake(target);
    }
    // Spin on the clock, looking at the descriptors every kSpinPollNs but not
    // in the last stretch, so the wait ends close to the deadline.
    uint64_t nextLook = SteadyNowNs() + kSpinPollNs;
    for (;;) {
        const uint64_t now = SteadyNowNs();
        if (now >= deadlineNs_) return WaitResult::Signalled;
        if (now < nextLook || deadlineNs_ - now < kSpinPollNs) {
            SpinTurn();
            continue;
        }
        nextLook = now + kSpinPollNs;
        timespec zero{0, 0};
        const int r = ppoll(fds, static_cast<nfds_t>(count), &zero, nullptr);
        if (r < 0 && errno != EINTR) return WaitResult::Failed;
        if (r > 0) return WaitResult::Other;
    }
}

WaitResult DeadlineTimer::SleepWithFds(pollfd* fds, int count) {
    for (int i = 0; i < count; ++i) fds[i].revents = 0;
    if (!armed_) return WaitResult::Failed;
    TightenSlack();
    for (;;) {
        const uint64_t now = SteadyNowNs();
        if (now >= deadlineNs_) {
            MarkAwake();
            return WaitResult::Signalled;
        }
        const timespec ts = Timespec(deadlineNs_ - now);
        MarkAsleep();
        const int r = ppoll(fds, static_cast<nfds_t>(count), &ts, nullptr);
        MarkAwake();
        if (r < 0 && errno != EINTR) return WaitResult::Failed;
        if (r > 0) return WaitResult::Other;
    }
}

}  // namespace nv
