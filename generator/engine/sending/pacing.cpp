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

void AddMakeUp(MakeUpWindow& w, uint64_t nowNs, double volume) {
    const uint64_t slot = nowNs / kMakeUpSlotNs;
    if (slot > w.newest) {
        // The slots between the newest counted and this one saw nothing.
        const uint64_t gap = slot - w.newest;
        for (uint64_t k = 1; k <= gap && k <= MakeUpWindow::kSlots; ++k) w.volume[(w.newest + k) % MakeUpWindow::kSlots] = 0;
        w.newest = slot;
    }
    w.volume[w.newest % MakeUpWindow::kSlots] += volume;
}

uint64_t MakeUpAllowsAt(const MakeUpWindow& w, uint64_t nowNs, double volume, double perMs) {
    constexpr int n = MakeUpWindow::kSlots;
    const double limit = std::max(kMakeUpShare * perMs * static_cast<double>(kMakeUpSpanNs) / 1e6, 2 * volume);
    const uint64_t slot = std::max(nowNs / kMakeUpSlotNs, w.newest);
    // The volume of the slots that the span ending in this slot still holds.
    auto held = [&w, slot](uint64_t s) { return s + n > slot && s <= w.newest && s + n > w.newest ? w.volume[s % n] : 0.0; };
    const uint64_t first = slot >= n - 1 ? slot - (n - 1) : 0;
    double sum = 0;
    for (uint64_t s = first; s <= slot; ++s) sum += held(s);
    if (sum + volume <= limit) return nowNs;
    // Later, the oldest slots leave the span one by one.
    for (uint64_t s = first; s <= slot; ++s) {
        sum -= held(s);
        if (sum + volume <= limit) return std::max(nowNs, (s + n) * kMakeUpSlotNs);
    }
    return std::max(nowNs, (slot + 1) * kMakeUpSlotNs);
}

CreditStep BeginDelay(CreditState& c, int32_t delayMs, uint64_t nowNs) {
    CreditStep s;
    const uint64_t mark = c.markNs;
    c.markNs = 0;
    const int64_t delay = static_cast<int64_t>(delayMs) * 1'000'000;
    if (delay <= 0) return s;
    // The packet just sent counts towards the make-up bound.
    AddMakeUp(c.window, nowNs, 1.0);
    const uint64_t bound = MakeUpAllowsAt(c.window, nowNs, 1.0, 1e6 / static_cast<double>(delay));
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
    // The bound still holds: a batch that just made up for a stall keeps
    // the packets that follow from adding to its 10 ms.
    s.wait = true;
    s.deadlineNs = std::max(s.startNs + static_cast<uint64_t>(delay), bound);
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
