/*
 * Holds the receive side's shared state and prepares each row before its thread starts. It defines
 * the per-row contexts, listener arguments and row setups, sixteen of each, indexed by row. It
 * keeps the events sink and falls back to a silent default. PrepareReceiverRow checks the row's
 * data file, resolves its source filter and picks the socket family. It then publishes the row's
 * setup under g_AcceptLock. ClaimRecvContext resets a context for its new owner and sets InUse as
 * its last step.
 */
#include "generator/engine/receiving/rx_context.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "generator/engine/address.h"
#include "generator/engine/interfaces.h"
#include "generator/engine/receiving/rx_cnx_status.h"
#include "generator/engine/receiving/rx_events.h"
#include "generator/engine/receiving/rx_generate.h"
#include "generator/engine/receiving/rx_socket_setup.h"
#include "platform/text/fixed_text.h"

RecvContext g_RecvContexts[16];
ListenerArgs g_ListenerArgs[16];
std::mutex g_AcceptLock;
std::atomic<uint8_t> g_Receiving{0};

namespace nv {

RxRowSetup g_RxRows[16];

namespace {

// Stays null until a page installs a sink. RxEvents then answers with g_SilentSink, so callers
// always get an object.
std::atomic<ReceiverEvents*> g_Sink{nullptr};
ReceiverEvents g_SilentSink;

}  // namespace

void SetReceiverEvents(ReceiverEvents* sink) {
    // The release store pairs with the acquire load in RxEvents. A receive thread that sees the
    // pointer therefore sees a fully built sink.
    g_Sink.store(sink, std::memory_order_release);
}

ReceiverEvents& RxEvents() {
    ReceiverEvents* s = g_Sink.load(std::memory_order_acquire);
    return s ? *s : g_SilentSink;
}

bool RxSource::IsMulticast() const {
    if (!Resolved) return false;
    if (Family == AF_INET6) return V6.s6_addr[0] == 0xFF;
    return (ntohl(V4.s_addr) & 0xF0000000u) == 0xE0000000u;
}

bool ResolveRxSource(const char* text, int32_t ipVersion, bool stream, RxSource* out) {
    ResolvedAddress r;
    // If resolution fails, out is left untouched and false is returned.
    if (!ResolveAddress(text, 2009, stream ? 1 : 0, &r, nullptr, ipVersion)) return false;
    out->Any = false;
    out->Family = r.family;
    if (r.family == AF_INET6) {
        out->V6 = reinterpret_cast<const sockaddr_in6&>(r.addr).sin6_addr;
    } else if (r.family == AF_INET) {
        out->V4 = reinterpret_cast<const sockaddr_in&>(r.addr).sin_addr;
    } else {
        // An answer in a family other than IPv4 or IPv6 counts as a failure. Any is already
        // cleared, so the filter accepts nothing.
        out->Resolved = false;
        return false;
    }
    out->Resolved = true;
    return true;
}

RxInterface RxInterfaceFrom(const InterfaceSelection& sel, bool defined) {
    RxInterface itf;
    itf.Defined = defined;
    itf.Ipv4 = sel.Ipv4Address;
    std::memcpy(&itf.Ipv6, sel.Ipv6Address, 16);
    itf.Ipv6IfIndex = static_cast<uint32_t>(sel.Ipv6IfIndex);
    itf.LinkZone = sel.ZoneIndices[2];
    itf.SiteZone = sel.ZoneIndices[5];
    return itf;
}

int32_t PrepareReceiverRow(int row, const CnxParameters& params, const RxInterface& itf) {
    if (row < 0 || row >= 16) return RX_STATUS_CREATION_FAILED;
    // A data file that cannot be created keeps the row from listening at
    // all: a TCP sender is refused at its connect rather than reset later.
    const int file = CreateRxDestFile(row, params, "NetVo:Rcv %s (err %d)", true);
    if (file == -1) return RX_STATUS_CREATION_FAILED;
    if (file >= 0) close(file);
    RxRowSetup s;
    s.Params = params;
    s.Itf = itf;
    const std::string address(FieldText(params.Address));
    int32_t status = RX_STATUS_OK;
    // A default RxSource has Any set, so every source is accepted.
    if (address == "ANY_ADDRESS") {
        s.Source = RxSource{};
    } else {
        s.Source.Any = false;
        if (!ResolveRxSource(address.c_str(), params.IpVersion, params.Protocol == kProtocolTcp, &s.Source)) {
            // Nothing may slip through a filter that could not be set up.
            s.Source.Resolved = false;
            status = RX_STATUS_SOURCE_INVALID;
        }
    }
    // The family comes from the resolved source when there is one. A row that accepts any source
    // uses its IP version setting. A row whose source failed to resolve uses its IsIPv6 flag.
    if (s.Source.Resolved)
        s.IsIPv6 = s.Source.Family == AF_INET6;
    else if (s.Source.Any)
        s.IsIPv6 = params.IpVersion == kIpVersion6;
    else
        s.IsIPv6 = params.IsIPv6 != 0;
    s.Prepared = true;
    // This is the lock that serialises the choice of a row for an incoming TCP connection, so that
    // choice never reads a half-copied setup.
    std::lock_guard<std::mutex> g(g_AcceptLock);
    // A row whose source is invalid is still stored as Prepared. Its source has Any and Resolved
    // both false, so it accepts nothing.
    g_RxRows[row] = s;
    return status;
}

void UnprepareReceiverRow(int row) {
    if (row < 0 || row >= 16) return;
    std::lock_guard<std::mutex> g(g_AcceptLock);
    // Only the flag is cleared. The rest of the setup stays until the next PrepareReceiverRow.
    g_RxRows[row].Prepared = false;
}

void ClaimRecvContext(RecvContext& x, int row) {
    x.Index = row;
    x.SourceFile = -1;
    x.DestFile = -1;
    x.IsIPv6 = 0;
    x.Socket.store(-1, std::memory_order_relaxed);
    std::memset(&x.PeerAddr4, 0, sizeof x.PeerAddr4);
    std::memset(&x.PeerAddr6, 0, sizeof x.PeerAddr6);
    x.HeaderSequence = 0;
    x.ExpectedSeq = 0;
    x.PrevSendTime = 0;
    x.PrevRecvTime = 0;
    x.BytesReceived = 0;
    x.RecvFlags = 0;
    for (int k = 0; k < ECHO_SLOTS; ++k) {
        // Every receive buffer is offered at full size. Each send slot is a consecutive 65536-byte
        // slice of GatherBuffers, so slot 3 starts at byte 196608.
        x.RecvBufs[k] = {x.RecvBuffers[k], RX_BUFFER_SIZE};
        // Echo slots start empty, with length 0 and EchoFull cleared.
        x.EchoBufs[k] = {x.EchoBuffers[k], 0};
        x.SendBufs[k] = {x.GatherBuffers + size_t(k) * RX_BUFFER_SIZE, 0};
        x.EchoFull[k] = 0;
    }
    x.RecvBufCount = ECHO_SLOTS;
    x.FetchedCount = 0;
    x.FetchedNext = 0;
    x.FetchedOffset = 0;
    x.GenerationEnded = 0;
    x.EchoWriteIndex = 0;
    x.EchoReadIndex = 0;
    x.EchoQueuedBytes = 0;
    x.EchoInFlightTotal = 0;
    x.EchoInFlightSent = 0;
    x.EchoPending = 0;
    x.WorkingMode = 0;
    x.FirstReceiveTime = 0;
    std::memset(&x.Membership4, 0, sizeof x.Membership4);
    std::memset(&x.Membership6, 0, sizeof x.Membership6);
    x.MulticastJoined = 0;
    x.DelayCredit = 0;
    x.UnwaitedPackets = 0;
    x.FdWriteSeen = 0;
    x.ListenerBound = 0;
    x.ResolvedSource = RxSource{};
    x.Stream.Reset();
    ResetRxGeneratorState(row);
    // InUse is stored last, with release ordering. A thread that reads it with acquire therefore
    // sees the cleared fields and the reset parser and generator state.
    x.InUse.store(1, std::memory_order_release);
}

std::string Ipv4Text(uint32_t networkOrder) {
    return IPv4ToText(networkOrder);
}

std::string Ipv6Text(const in6_addr& a) {
    return IPv6ToText(a);
}

}  // namespace nv
