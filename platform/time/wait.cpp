#include "platform/time/wait.h"

#include <cerrno>
#include <poll.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

namespace nv {
namespace {

// The last stretch of a deadline wait is spun rather than slept, because a
// sleep may overshoot by the scheduler's slack.
constexpr uint64_t kSpinNs = 1'000'000;  // 1 ms

void SleepNs(uint64_t ns) {
    timespec ts{static_cast<time_t>(ns / 1'000'000'000u), static_cast<long>(ns % 1'000'000'000u)};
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

void YieldThread() { sched_yield(); }

void WaitUntilNs(uint64_t deadlineNs) {
    for (;;) {
        uint64_t now = SteadyNowNs();
        if (now >= deadlineNs) return;
        uint64_t left = deadlineNs - now;
        if (left > kSpinNs) {
            SleepNs(left - kSpinNs);
        } else {
            sched_yield();
        }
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
    deadlineNs_ = SteadyNowNs() + static_cast<uint64_t>(ms) * 1'000'000u;
    armed_ = true;
}

bool DeadlineTimer::Fired() const { return armed_ && SteadyNowNs() >= deadlineNs_; }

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
    for (;;) {
        uint64_t now = SteadyNowNs();
        int waitMs = 0;
        if (now < deadlineNs_) {
            uint64_t left = deadlineNs_ - now;
            waitMs = left > kSpinNs ? static_cast<int>((left - kSpinNs) / 1'000'000u) : 0;
        }
        int r = poll(fds, static_cast<nfds_t>(count), waitMs);
        if (r < 0) {
            if (errno == EINTR) continue;
            return WaitResult::Failed;
        }
        if (r > 0) return WaitResult::Other;
        if (SteadyNowNs() >= deadlineNs_) return WaitResult::Signalled;
        if (waitMs == 0) sched_yield();
    }
}

}  // namespace nv
