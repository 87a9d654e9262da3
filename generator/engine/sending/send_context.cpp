/*
 * Holds one send context and one echo reassembly buffer for each of the 16 sender connections, and
 * resets a context for a new run. The reset stores each field's default from the struct's
 * initializers, so a run starts with nothing left from the last one. The atomic counters and the
 * in-use flag are stored with relaxed order.
 */
#include "generator/engine/sending/send_context.h"

#include <cstring>

SendContext g_SendContexts[kSendCnxCount];
// Kept outside SendContext; ClearSendContext leaves these bytes as they are and only sets
// ReassemblyFill to 0.
uint8_t g_EchoReassembly[kSendCnxCount][kSendBufferSize];

namespace nv {

void ClearSendContext(SendContext& c) {
    constexpr auto o = std::memory_order_relaxed;
    c.InUse.store(0, o);
    c.Protocol = 0;
    c.SourceFile = -1;
    c.DestFile = -1;
    std::memset(c.SendBuffer, 0, sizeof c.SendBuffer);
    std::memset(c.RecvBuffer, 0, sizeof c.RecvBuffer);
    c.Socket = -1;
    c.Dest4 = sockaddr_in{};
    c.Dest6 = sockaddr_in6{};
    c.FdWriteSeen = 0;
    c.SizeAlternateLast = 0;
    c.SizeRampValue = 0;
    c.SizeRampDown = 0;
    c.FileLoopsLeft = 0;
    c.FileLoopIdle = 0;
    c.DelayAlternateLast = 0;
    c.DelayRampValue = 0;
    c.DelayRampDown = 0;
    c.DelayLawInUse = LawGenerator{};
    c.DelayLawHeld = 0;
    c.FillAlternateLast = 0;
    c.FillRampValue = 0;
    c.FillRampDown = 0;
    c.HeaderSequence = 0;
    c.ExpectedSequence = 0;
    c.SequenceGapSum = 0;
    c.RttSum = 0.0;
    c.RttCount = 0;
    c.PrevSendTime = 0;
    c.PrevRecvTime = 0;
    // -1: the echo framing is unknown again until the new run's echoes show it.
    c.EchoHeaderMode = -1;
    c.ReassemblyFill = 0;
    c.BytesReceived.store(0, o);
    c.RecvFlags = 0;
    c.TotalReceived.store(0, o);
    c.TotalSent.store(0, o);
    c.Membership4 = ip_mreq{};
    c.Membership6 = ipv6_mreq{};
    c.MulticastJoined = 0;
    c.DelayCredit = 0;
    c.DelayCreditRestNs = 0;
    // 0: the next delay counts from its own call.
    c.PaceMarkNs = 0;
    c.PaceMakeUp = MakeUpWindow{};
    c.PaceWakeNs = 0;
    c.UnwaitedPackets = 0;
    c.Timer = DeadlineTimer{};
    c.IcmpSequence = 0;
    c.ResolvedDest = ResolvedAddress{};
    c.DscpHandles = DscpRegistration{};
    // The event is kept and only reset, as the header says.
    c.StopEvent.Reset();
    c.CloseSeen = 0;
    c.SendRefused = 0;
    c.StoppedAwaitingRoom = 0;
}

}  // namespace nv
