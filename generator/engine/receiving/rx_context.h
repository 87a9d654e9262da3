#pragma once
// Working areas of the receiver rows (one RecvContext per row), the snapshot
// of each row's configuration taken when the receiver part starts, and the
// small globals of the receive side.
#include <netinet/in.h>
#include <sys/uio.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "generator/engine/receiving/rx_record_parser.h"
#include "generator/config/context_record.h"

struct InterfaceSelection;

inline constexpr int ECHO_SLOTS = 10;
inline constexpr int RX_BUFFER_SIZE = 65536;
inline constexpr int LISTEN_BACKLOG = 17;
inline constexpr int TCP_RECEIVE_WAIT_MS = 500;
inline constexpr int UDP_RECEIVE_WAIT_MS = 100;
inline constexpr int ECHO_SEND_WAIT_MS = 500;

namespace nv {

// The local interface chosen for a row ("Undefined" = not Defined), as the
// receiver page keeps it.
struct RxInterface {
    bool Defined = false;
    uint32_t Ipv4 = 0;  // network byte order
    in6_addr Ipv6{};
    uint32_t Ipv6IfIndex = 0;
    uint32_t LinkZone = 0;  // scope of link-local addresses
    uint32_t SiteZone = 0;  // scope of site-local addresses
};

// A row's source filter as resolved when the receiver part starts.
struct RxSource {
    bool Any = true;        // "ANY_ADDRESS": every source is accepted
    bool Resolved = false;  // the address text resolved
    int Family = 0;         // AF_INET or AF_INET6 when resolved
    in_addr V4{};
    in6_addr V6{};
    bool IsMulticast() const;
};

// What a receive thread takes from its row when the receiver part starts:
// the row itself (working mode included), its interface and its source.
struct RxRowSetup {
    bool Prepared = false;  // the row takes part in the running receiver
    CnxParameters Params{};
    RxInterface Itf;
    RxSource Source;
    bool IsIPv6 = false;  // the row's socket family
};

}  // namespace nv

// The working area of the thread that serves one receiver row. Owned by one
// thread at a time: the UDP thread of the row, or (TCP) the connection thread
// the accept filter gave it to. Hand-overs happen under g_AcceptLock.
struct RecvContext {
    std::atomic<uint8_t> InUse{0};  // claimed; cleared by others to ask the owner to end
    int32_t Index = 0;              // the receiver row served
    int SourceFile = -1;            // Generator mode file; -1 none
    int DestFile = -1;              // received-data file of the File modes; -1 none
    uint8_t SendBuffer[RX_BUFFER_SIZE];
    uint8_t EchoBuffers[ECHO_SLOTS][RX_BUFFER_SIZE];
    uint8_t GatherBuffers[ECHO_SLOTS * RX_BUFFER_SIZE];  // the echo in flight
    uint8_t RecvBuffers[ECHO_SLOTS][RX_BUFFER_SIZE];
    uint8_t Reassembly[RX_BUFFER_SIZE];
    iovec SendBufs[ECHO_SLOTS];
    uint8_t IsIPv6 = 0;
    std::atomic<int> Socket{-1};  // -1 none
    sockaddr_in PeerAddr4{};      // source of the last accepted IPv4 datagram
    sockaddr_in6 PeerAddr6{};     // source of the last accepted IPv6 datagram
    uint32_t HeaderSequence = 0;  // Generator mode: next header sequence
    uint32_t ExpectedSeq = 0;
    uint32_t PrevSendTime = 0;
    uint32_t PrevRecvTime = 0;  // 0 = none yet
    uint32_t BytesReceived = 0;
    uint32_t RecvFlags = 0;
    iovec RecvBufs[ECHO_SLOTS];
    uint32_t RecvBufCount = 0;
    // UDP: datagrams one receive call fetched (each whole in its own receive
    // buffer) and not yet handed on; each moves to the first buffer when its
    // turn comes, so that the receive path sees one datagram at a time. A
    // buffer may hold a run of datagrams of one sender that the system
    // handed over together (FetchedSegment: the size of each, the last one
    // may be shorter; 0: one datagram); FetchedOffset is how much of the
    // buffer FetchedNext has been handed on.
    uint32_t FetchedCount = 0;
    uint32_t FetchedNext = 0;
    uint32_t FetchedOffset = 0;
    uint32_t FetchedLength[ECHO_SLOTS] = {};
    uint32_t FetchedSegment[ECHO_SLOTS] = {};
    sockaddr_storage FetchedFrom[ECHO_SLOTS] = {};
    uint8_t GenerationEnded = 0;
    iovec EchoBufs[ECHO_SLOTS];
    uint8_t EchoFull[ECHO_SLOTS] = {};
    int32_t EchoWriteIndex = 0;
    int32_t EchoReadIndex = 0;
    uint32_t EchoQueuedBytes = 0;
    std::size_t EchoInFlightTotal = 0;  // bytes of the gathered echo
    std::size_t EchoInFlightSent = 0;   // of which already handed to the system
    uint8_t EchoPending = 0;            // a gathered echo is not fully handed over yet
    int32_t WorkingMode = 0;
    uint32_t FirstReceiveTime = 0;
    ip_mreq Membership4{};
    ipv6_mreq Membership6{};
    uint8_t MulticastJoined = 0;
    int32_t DelayCredit = 0;
    uint32_t UnwaitedPackets = 0;  // packets generated without a wait since the core was last offered
    uint8_t FdWriteSeen = 0;
    uint8_t ListenerBound = 0;
    nv::RxSource ResolvedSource;
    nv::RecordStreamParser Stream{Reassembly, {}};

    uint32_t ReassemblyFill() const { return static_cast<uint32_t>(Stream.Held()); }
};

// Argument of a TCP listener thread: the listening row.
struct ListenerArgs {
    int32_t Row = 0;
};

extern RecvContext g_RecvContexts[16];
extern ListenerArgs g_ListenerArgs[16];
// Serialises the choice of a row for an incoming TCP connection and every
// hand-over of a row's context.
extern std::mutex g_AcceptLock;
// Set while the receiver part is started; every receive thread ends when it
// finds it cleared.
extern std::atomic<uint8_t> g_Receiving;

namespace nv {

extern RxRowSetup g_RxRows[16];

// Takes a row's configuration for the coming run: the row (with the working
// mode the page shows), its interface, and its source resolved. Returns 0, or
// RX_STATUS_SOURCE_INVALID when a configured source does not resolve (the row
// then accepts nothing). Call before the row's thread starts.
int32_t PrepareReceiverRow(int row, const CnxParameters& params, const RxInterface& itf);
// The row no longer takes part (stop, or a row that failed its checks).
void UnprepareReceiverRow(int row);

// Resolves an address text like the rows do (version 0 IPv4 only, 1 IPv6
// only, other values: the first IPv4 answer preferred).
bool ResolveRxSource(const char* text, int32_t ipVersion, bool stream, RxSource* out);

// The receiver page's interface selection of a row as a receive thread uses
// it (defined: the row's interface is not "Undefined").
RxInterface RxInterfaceFrom(const InterfaceSelection& sel, bool defined);

// Claims a context for its new owner: control fields cleared, InUse set,
// no files, no socket.
void ClaimRecvContext(RecvContext& x, int row);

// Texts of an IPv4 address in network order and of an IPv6 address, in the
// program's own forms.
std::string Ipv4Text(uint32_t networkOrder);
std::string Ipv6Text(const in6_addr& a);

}  // namespace nv
