#pragma once
// The working area of one sender connection's send thread (and of the echo
// reader that the packet-generator loop starts beside it).
#include <netinet/in.h>
#include <atomic>
#include <cstdint>

#include "generator/config/context_record.h"
#include "generator/engine/address.h"
#include "generator/engine/dscp_marking.h"
#include "generator/statistics/cnx_runtime.h"
#include "platform/time/wait.h"

inline constexpr std::size_t kSendBufferSize = 65536;
inline constexpr int kSendCnxCount = 16;

struct SendContext {
    std::atomic<uint8_t> InUse{0};  // claimed by a send thread
    // The row's protocol, read once when the thread starts: a run keeps the
    // protocol it started with whatever the row says later.
    int32_t Protocol = 0;
    int SourceFile = -1;            // file to send; -1 none
    int DestFile = -1;              // received-data file of the echoes; -1 none
    uint8_t SendBuffer[kSendBufferSize] = {};
    uint8_t RecvBuffer[kSendBufferSize] = {};
    int Socket = -1;
    sockaddr_in Dest4{};
    sockaddr_in6 Dest6{};
    uint8_t FdWriteSeen = 0;  // sending allowed
    // Value generators (sizes, fill characters).
    int32_t SizeAlternateLast = 0;
    int32_t SizeRampValue = 0;
    uint8_t SizeRampDown = 0;
    // File loop.
    int32_t FileLoopsLeft = 0;
    int32_t FileLoopIdle = 0;
    // Delay generator.
    int32_t DelayAlternateLast = 0;
    int32_t DelayRampValue = 0;
    uint8_t DelayRampDown = 0;
    LawGenerator DelayLawInUse{};  // the delay law last drawn from
    uint8_t DelayLawHeld = 0;
    uint8_t FillAlternateLast = 0;
    uint8_t FillRampValue = 0;
    uint8_t FillRampDown = 0;
    uint32_t HeaderSequence = 0;  // next packet header's sequence
    // Echo reception.
    uint32_t ExpectedSequence = 0;
    int64_t SequenceGapSum = 0;  // sum of the signed gaps seen, saturating
    double RttSum = 0.0;
    uint32_t RttCount = 0;
    uint32_t PrevSendTime = 0;
    uint32_t PrevRecvTime = 0;
    int32_t EchoHeaderMode = -1;  // -1 unknown, 0 raw data, 1 records framed by PacketHeader
    uint32_t ReassemblyFill = 0;
    std::atomic<uint32_t> BytesReceived{0};
    uint32_t RecvFlags = 0;
    std::atomic<uint64_t> TotalReceived{0};
    std::atomic<uint64_t> TotalSent{0};
    // Multicast membership.
    ip_mreq Membership4{};
    ipv6_mreq Membership6{};
    uint8_t MulticastJoined = 0;
    int32_t DelayCredit = 0;        // whole ms the packets are behind their schedule
    int32_t DelayCreditRestNs = 0;  // and the part of a millisecond beyond them
    uint64_t PaceMarkNs = 0;        // where the next delay counts from; 0 from its call
    MakeUpWindow PaceMakeUp;        // what went lately, for a late schedule's make-up (CreditState)
    uint64_t PaceWakeNs = 0;        // when a regulated row's last wait ended
    uint32_t UnwaitedPackets = 0;   // packets sent without a wait since the core was last offered
    nv::DeadlineTimer Timer;  // this thread's own pacing timer
    uint32_t IcmpSequence = 0;
    ResolvedAddress ResolvedDest;
    nv::DscpRegistration DscpHandles;
    // Wakes the thread's waits when the connection is asked to stop.
    nv::Event StopEvent{true, false};
    // The peer's close has been reported once (the close is an event, not a
    // lasting condition, for the loops).
    uint8_t CloseSeen = 0;
    // The error (Windows Sockets number) of a send that the system refused
    // for good and that ended the loop; 0: none.
    int32_t SendRefused = 0;
    // A stop came while a send waited for room: the peer takes nothing, so
    // the stream is not ended in order (its end would never reach the peer).
    uint8_t StoppedAwaitingRoom = 0;
};

// One context per sender connection, indexed like the rows.
extern SendContext g_SendContexts[kSendCnxCount];

// The TCP echo stream's reassembly buffer of each sender connection.
extern uint8_t g_EchoReassembly[kSendCnxCount][kSendBufferSize];

namespace nv {

// Clears the whole context for a new run (keeps its event, cleared).
void ClearSendContext(SendContext& c);

}  // namespace nv
