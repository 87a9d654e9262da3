#include "platform/time/wait.h"

#include <poll.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>
#include <cerrno>

namespace nv {
namespace {

// A deadline wait sleeps until shortly before the deadline and spins the
// rest, because a sleep may end late by the scheduler's slack and wake-up
// time. The spun stretch follows how late this thread's sleeps have ended
// (three times the running mean of the lateness, each sample held to 1 ms,
// plus a little), within these bounds; and it is at most a fifth of the whole wait,
// so that a paced thread does not spin most of its time on a busy machine.
// Waits of at most kSpinAllNs are spun whole: a sleep that short cannot be
// trusted to end in time.
constexpr uint64_t kSpinAllNs = 250'000;    // 250 us
constexpr uint64_t kMinSpinNs = 50'000;     // 50 us
constexpr uint64_t kMaxSpinNs = 1'000'000;  // 1 ms
constexpr uint64_t kSpinExtraNs = 50'000;
constexpr uint64_t kSpinShareDivisor = 5;
// While spinning, the descriptors of a wait are looked at this often.
constexpr uint64_t kSpinPollNs = 100'000;

thread_local uint64_t t_lateNs = 50'000;  // running mean of how late a sleep ended
thread_local bool t_slackSet = false;

// The stretch to spin at the end of a wait of totalNs.
uint64_t SpinNs(uint64_t totalNs) {
    if (totalNs <= kSpinAllNs) return totalNs;
    uint64_t s = 3 * t_lateNs + kSpinExtraNs;
    uint64_t share = totalNs / kSpinShareDivisor;
    if (s > share) s = share;
    return s < kMinSpinNs ? kMinSpinNs : (s > kMaxSpinNs ? kMaxSpinNs : s);
}

// Notes how late a sleep that was to end at targetNs ended.
void NoteWake(uint64_t targetNs) {
    uint64_t now = SteadyNowNs();
    uint64_t late = now > targetNs ? now - targetNs : 0;
    if (late > kMaxSpinNs) late = kMaxSpinNs;  // a long stall does not rule the mean
    t_lateNs = (7 * t_lateNs + late) / 8;
}

// Timer slack of 1 us for the threads that wait for deadlines (the default
// 50 us would be spun away).
void TightenSlack() {
    if (t_slackSet) return;
    t_slackSet = true;
    prctl(PR_SET_TIMERSLACK, 1000UL, 0, 0, 0);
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

void YieldThread() {
    sched_yield();
}

void WaitUntilNs(uint64_t deadlineNs) {
    TightenSlack();
    uint64_t now = SteadyNowNs();
    const uint64_t spin = now < deadlineNs ? SpinNs(deadlineNs - now) : 0;
    if (now < deadlineNs && deadlineNs - now > spin) {
        uint64_t target = deadlineNs - spin;
        SleepNs(target - now);
        NoteWake(target);
    }
    while (SteadyNowNs() < deadlineNs) {
    }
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
    const uint64_t begin = SteadyNowNs();
    const uint64_t spin = begin < deadlineNs_ ? SpinNs(deadlineNs_ - begin) : 0;
    // Sleep, watching the descriptors, until the spun stretch begins.
    for (;;) {
        uint64_t now = SteadyNowNs();
        uint64_t target = 0;
        timespec ts{0, 0};
        if (now < deadlineNs_ && deadlineNs_ - now > spin) {
            target = deadlineNs_ - spin;
            ts = Timespec(target - now);
        }
        int r = ppoll(fds, static_cast<nfds_t>(count), &ts, nullptr);
        if (r < 0) {
            if (errno == EINTR) continue;
            return WaitResult::Failed;
        }
        if (r > 0) return WaitResult::Other;
        if (!target) break;
        NoteWake(target);
    }
    // Spin on the clock alone (no system call between two readings), looking
    // at the descriptors every kSpinPollNs but not in the last stretch, so the
    // wait ends close to the deadline.
    uint64_t nextLook = SteadyNowNs() + kSpinPollNs;
    for (;;) {
        uint64_t now = SteadyNowNs();
        if (now >= deadlineNs_) return WaitResult::Signalled;
        if (now < nextLook || deadlineNs_ - now < kSpinPollNs) continue;
        nextLook = now + kSpinPollNs;
        timespec zero{0, 0};
        int r = ppoll(fds, static_cast<nfds_t>(count), &zero, nullptr);
        if (r < 0 && errno != EINTR) return WaitResult::Failed;
        if (r > 0) return WaitResult::Other;
    }
}

}  // namespace nv
