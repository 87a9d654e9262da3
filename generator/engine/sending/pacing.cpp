#include "generator/engine/sending/pacing.h"

#include <poll.h>
#include <atomic>
#include <cerrno>

#include "platform/log/trace.h"

bool PacedWait(int32_t delayMs, nv::DeadlineTimer& timer, int socketFd, int stopFd) {
    if (delayMs <= 10) {
        nv::YieldToPacedPeers();
        return false;
    }
    timer.Arm(delayMs);
    pollfd fds[2] = {{socketFd, POLLRDHUP, 0}, {stopFd, POLLIN, 0}};
    nv::WaitResult r = timer.WaitWithFds(fds, 2);
    if (r == nv::WaitResult::Failed) {
        WriteTrace(TRACE_ERROR, "WaitForSingleObject failed (%d)", errno);
        return false;
    }
    return r == nv::WaitResult::Other && socketFd >= 0 && fds[0].revents != 0;
}

namespace nv {
namespace {
std::atomic<PaceClock*> g_PaceClock{nullptr};
}  // namespace

void InstallPaceClock(PaceClock* c) {
    g_PaceClock.store(c, std::memory_order_release);
}

uint64_t PaceNowNs() {
    PaceClock* c = g_PaceClock.load(std::memory_order_acquire);
    return c ? c->NowNs() : SteadyNowNs();
}

WaitResult PaceWaitUntil(DeadlineTimer& timer, uint64_t deadlineNs, pollfd* fds, int count) {
    if (PaceClock* c = g_PaceClock.load(std::memory_order_acquire))
        return c->WaitUntil(timer, deadlineNs, fds, count);
    timer.ArmAtNs(deadlineNs);
    return timer.WaitWithFds(fds, count);
}

CreditStep BeginDelay(CreditState& c, int32_t delayMs, uint64_t nowNs) {
    CreditStep s;
    const uint64_t mark = c.markNs;
    c.markNs = 0;
    const int64_t delay = static_cast<int64_t>(delayMs) * 1'000'000;
    int64_t reduced = delay;
    if (c.creditNs > 0 && delay > 0) {
        if (c.creditNs >= delay) {
            // A whole delay is covered: not waited. The time since the mark
            // is still to be counted by the next wait.
            c.creditNs -= delay;
            c.markNs = mark;
            return s;
        }
        reduced = delay - c.creditNs;
        c.creditNs = 0;
    }
    if (reduced <= 0) return s;
    // The delay counts from the end of the previous wait, so that the time
    // spent sending in between is part of it, not added to it.
    s.wait = true;
    s.startNs = mark != 0 && mark <= nowNs ? mark : nowNs;
    s.deadlineNs = s.startNs + static_cast<uint64_t>(delay);
    s.savedNs = c.creditNs;
    s.reducedNs = reduced;
    return s;
}

void EndDelay(CreditState& c, const CreditStep& step, uint64_t endNs) {
    int64_t credit = step.savedNs + (static_cast<int64_t>(endNs - step.startNs) - step.reducedNs);
    c.creditNs = credit < 0 ? 0 : (credit > kMaxCreditNs ? kMaxCreditNs : credit);
    c.markNs = endNs;
}

}  // namespace nv
