#include "generator/engine/sending/peer_reset.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>

#include "generator/engine/sending/send_context.h"
#include "generator/engine/sending/send_events.h"
#include "generator/engine/sending/send_status_texts.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/log/trace.h"
#include "platform/time/clock.h"
#include "platform/time/wait.h"

namespace {

enum class Mark { Open, Reset, Closed };

struct ResetSlot {
    std::mutex lock;
    Mark mark = Mark::Closed;
    uint64_t shownAtMs = 0;
    nv::Event holdEnd{true, false};  // a stop or a new start ends the showing
};
ResetSlot g_ResetSlots[kSendCnxCount];

bool Valid(int i) { return i >= 0 && i < kSendCnxCount; }

}  // namespace

namespace nv {

void ArmPeerReset(int i) {
    if (!Valid(i)) return;
    ResetSlot& s = g_ResetSlots[i];
    std::lock_guard<std::mutex> g(s.lock);
    s.mark = Mark::Open;
    s.shownAtMs = 0;
    s.holdEnd.Reset();
}

bool ShowPeerReset(int i) {
    if (!Valid(i)) return false;
    const std::string errorLine = PeerResetLine(i);
    ResetSlot& s = g_ResetSlots[i];
    {
        std::lock_guard<std::mutex> g(s.lock);
        if (s.mark != Mark::Open) {
            WriteTrace(TRACE_ERROR, "%s (already known)", errorLine.c_str());
            return false;
        }
        s.mark = Mark::Reset;
        s.shownAtMs = SystemMonotonicMs();
        CnxRuntime& rt = g_RuntimeStatistics.Cnx[i];
        // The text first: whoever sees the state finds the text that goes
        // with it. The mark after the state: a list that read the connected
        // state just before and clears the mark finds this state when it
        // looks again.
        rt.SetStatusText(SendStatusText(kStrReset));
        rt.State.store(CNX_RESET, std::memory_order_seq_cst);
        rt.StatusShown.store(1, std::memory_order_seq_cst);
        // The connection runs no more: its loop ends at its next look.
        rt.Running.store(0, std::memory_order_seq_cst);
        g_SendContexts[i].StopEvent.Set();
        NoteSenderRowChange();
    }
    WriteTrace(TRACE_ERROR, "%s", errorLine.c_str());
    SendEvents().WriteErrorLine(i, errorLine);
    SendEvents().RefreshCnx(i);
    return true;
}

bool IsPeerResetShown(int i) {
    if (!Valid(i)) return false;
    ResetSlot& s = g_ResetSlots[i];
    std::lock_guard<std::mutex> g(s.lock);
    return s.mark == Mark::Reset;
}

std::string PeerResetLine(int i) {
    char text[120];
    std::snprintf(text, sizeof text,
                  "NetVo: An existing connection was forcibly closed by the remote host.(Cnx #%2.2d)", i + 1);
    return text;
}

bool ClosePeerReset(int i) {
    if (!Valid(i)) return false;
    ResetSlot& s = g_ResetSlots[i];
    uint64_t shownAt = 0;
    {
        std::lock_guard<std::mutex> g(s.lock);
        const bool reset = s.mark == Mark::Reset;
        s.mark = Mark::Closed;
        if (!reset) {
            s.holdEnd.Reset();
            return false;
        }
        shownAt = s.shownAtMs;
    }
    const uint64_t elapsed = SystemMonotonicMs() - shownAt;
    if (elapsed < static_cast<uint64_t>(kPeerResetShownMs))
        s.holdEnd.Wait(static_cast<int32_t>(kPeerResetShownMs - elapsed));
    s.holdEnd.Reset();
    return true;
}

void EndPeerResetHold(int i) {
    if (Valid(i)) g_ResetSlots[i].holdEnd.Set();
}

}  // namespace nv
