#include "generator/engine/sending/pacing.h"

#include <poll.h>
#include <algorithm>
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

bool PaceClockInstalled() {
    return g_PaceClock.load(std::memory_order_acquire) != nullptr;
}

uint64_t PaceNowNs() {
    PaceClock* c = g_PaceClock.load(std::memory_order_acquire);
    return c ? c->NowNs() : SteadyNowNs();
}

WaitResult PaceWaitUntil(DeadlineTimer& timer, uint64_t deadlineNs, pollfd* fds, int count, PaceWay way) {
    if (PaceClock* c = g_PaceClock.load(std::memory_order_acquire))
        return c->WaitUntil(timer, deadlineNs, fds, count);
    timer.ArmAtNs(deadlineNs);
    return way == PaceWay::Sleep ? timer.SleepWithFds(fds, count) : timer.WaitWithFds(fds, count);
}

uint64_t NextMakeUpNs(uint64_t boundNs, uint64_t nowNs, uint64_t paceNs) {
    const uint64_t batch = static_cast<uint64_t>(kMakeUpBatchMs * 1e6);
    const uint64_t floor = nowNs > batch ? nowNs - batch : 0;
    return std::max(boundNs, floor) + paceNs;
}

CreditStep BeginDelay(CreditState& c, int32_t delayMs, uint64_t nowNs) {
    CreditStep s;
    const uint64_t mark = c.markNs;
    c.markNs = 0;
    const int64_t delay = static_cast<int64_t>(delayMs) * 1'000'000;
    if (delay <= 0) return s;
    // The packet just sent moves the bound that the next one keeps to.
    c.makeUpNs = NextMakeUpNs(c.makeUpNs, nowNs, static_cast<uint64_t>(static_cast<double>(delay) / kMakeUpRate));
    const uint64_t bound = c.makeUpNs;
    // The delay counts from the end of the previous wait, so that the time
    // spent sending in between is part of it, not added to it.
    s.startNs = mark != 0 && mark <= nowNs ? mark : nowNs;
    if (c.creditNs >= delay) {
        // A whole delay is covered: not waited, unless the make-up bound lies
        // ahead. That wait is no part of the schedule: the credit gains it.
        c.creditNs -= delay;
        if (bound <= nowNs) {
            c.markNs = mark;  // the time since the mark is still to be counted
            return s;
        }
        s.wait = true;
        s.deadlineNs = bound;
        s.savedNs = c.creditNs;
        s.reducedNs = 0;
        return s;
    }
    // The credit is kept whole over the wait: it is spent in whole delays.
    s.wait = true;
    s.deadlineNs = s.startNs + static_cast<uint64_t>(delay);
    s.savedNs = c.creditNs;
    s.reducedNs = delay;
    return s;
}

void EndDelay(CreditState& c, const CreditStep& step, uint64_t endNs) {
    int64_t credit = step.savedNs + (static_cast<int64_t>(endNs - step.startNs) - step.reducedNs);
    c.creditNs = credit < 0 ? 0 : (credit > kMaxCreditNs ? kMaxCreditNs : credit);
    c.markNs = endNs;
}

}  // namespace nv
