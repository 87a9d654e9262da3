// The thread that serves one started UDP receiver row.
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/udp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "platform/log/trace.h"
#include "generator/engine/receiving/echo_mode.h"
#include "generator/engine/receiving/recv_path.h"
#include "generator/engine/receiving/rx_cnx_status.h"
#include "generator/engine/receiving/rx_context.h"
#include "generator/engine/receiving/rx_events.h"
#include "generator/engine/receiving/rx_socket_setup.h"
#include "generator/engine/receiving/rx_threads.h"
#include "generator/engine/receiving/rx_udp_ports.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/net/socket.h"
#include "platform/net/socket_error.h"
#include "platform/text/fixed_text.h"
#include "platform/text/file_name.h"
#include "platform/text/user_file.h"
#include "platform/time/clock.h"

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

bool Keep(const RecvContext& x) {
    return g_Receiving.load(kRelaxed) && x.InUse.load(kRelaxed);
}

}  // namespace


namespace {

// One started UDP row as its thread sees it.
struct UdpRow {
    UdpRow(int index, RecvContext& context, const nv::RxRowSetup& setup, RxCnxRuntime& runtime)
        : i(index), x(context), row(setup), rt(runtime) {}
    int i;
    RecvContext& x;
    nv::RxRowSetup row;
    RxCnxRuntime& rt;
    bool v6 = false;
    int sock = -1;
};

// Claims the row's context and takes the row as the page prepared it.
nv::RxRowSetup ClaimUdpRow(int i, RecvContext& x) {
    std::lock_guard<std::mutex> g(g_AcceptLock);
    nv::ClaimRecvContext(x, i);
    return nv::g_RxRows[i];
}

// The acknowledge: the starter waits for it; it comes before the file, the
// socket and the bind, so a row whose bind fails is answered at once.
void AcknowledgeUdp(UdpRow& u) {
    nv::ClearRxCnxRuntime(u.rt, true);
    {
        std::lock_guard<std::mutex> g(g_AcceptLock);
        nv::MarkRxActive(u.i);
    }
    u.rt.Receiving.store(1, std::memory_order_release);
    nv::RxEvents().WriteEventLine(u.i);
    g_RecvThreadCount.fetch_add(1, kRelaxed);
    nv::AcknowledgeRxStart(u.i);
}

// A source filter that could not be set up accepts nobody: false.
bool CheckUdpSource(UdpRow& u) {
    if (u.row.Prepared && (u.row.Source.Any || u.row.Source.Resolved)) return true;
    WriteTrace(TRACE_ERROR, "NetVo:RcvUDP source address of cnx %d cannot be resolved", u.i + 1);
    u.rt.Status.store(RX_STATUS_SOURCE_INVALID, kRelaxed);
    u.rt.InUse.store(0, kRelaxed);
    return false;
}

bool MulticastSource(const UdpRow& u) {
    return !u.row.Source.Any && u.row.Source.IsMulticast();
}

// Binds a group's row with address reuse (set with the buffer options), a
// unicast row as the only holder of its port. 0 or the socket error.
int BindUdpSocket(const UdpRow& u, const sockaddr* a, socklen_t len) {
    if (MulticastSource(u)) return bind(u.sock, a, len) == 0 ? 0 : nv::LastSocketError();
    sockaddr_storage s{};
    std::memcpy(&s, a, len);
    return nv::BindUnicastUdp(u.sock, s);
}

// Creates the datagram socket with its buffer options. False after the report.
bool CreateUdpSocket(UdpRow& u) {
    int err = 0;
    u.sock = nv::OpenSocket(u.v6 ? AF_INET6 : AF_INET, SOCK_DGRAM, 0, &err);
    if (u.sock < 0) {
        WriteTrace(TRACE_ERROR,
                   u.v6 ? "NetVo:RcvUDP IPv6 Can't create socket cause %d"
                        : "NetVo:RcvUDP Can't create socket cause %d",
                   err);
        return false;
    }
    WriteTrace(
        TRACE_DETAIL,
        u.v6 ? "NetVo:RcvUDP IPv6 Socket %d created for Cnx %d" : "NetVo:RcvUDP Socket %d created for Cnx %d",
        u.sock, u.i + 1);
    u.x.Socket.store(u.sock, kRelaxed);
    u.x.IsIPv6 = u.v6 ? 1 : 0;
    const nv::BufferOptionTexts texts =
        u.v6 ? nv::BufferOptionTexts{"NetVo:RcvUDP IPv6 setsockopt SO_SNDBUF for value %d failed (%d)",
                                     "NetRx:RcvUDP IPv6 setsockopt SO_RCVBUF for value %d failed (%d)",
                                     "NetVo:setsockopt SO_REUSEADDR done for UDPv6 cnx %d",
                                     "NetVo:RcvUDP IPv6 SO options rcv %d snd %d applied on socket %d"}
             : nv::BufferOptionTexts{"NetVo:RcvUDP setsockopt SO_SNDBUF for value %d failed (%d)",
                                     "NetRx:RcvUDP setsockopt SO_RCVBUF for value %d failed (%d)",
                                     "NetVo:setsockopt SO_REUSEADDR done for UDPv4 cnx %d",
                                     "NetVo:RcvUDP SO options rcv %d snd %d applied on socket %d"};
    // Only a group's rows share their port with other sockets.
    return nv::ApplyRxBufferOptions(u.sock, u.i, texts, MulticastSource(u));
}

// Joins the IPv6 group of the row's source.
void JoinGroup6(UdpRow& u) {
    const nv::RxInterface& itf = u.row.Itf;
    if (itf.Defined) {
        if (int e = nv::SetIntOption(u.sock, IPPROTO_IPV6, IPV6_MULTICAST_IF, int(itf.Ipv6IfIndex)))
            WriteTrace(TRACE_ERROR, "NetVo:setsockopt IPV6_MULTICAST_IF for value %d failed (%d)",
                       int(itf.Ipv6IfIndex), e);
        else
            WriteTrace(TRACE_SOCKOPT, "NetVo:setsockopt IPV6_MULTICAST_IF for value %d",
                       int(itf.Ipv6IfIndex));
    }
    u.x.Membership6.ipv6mr_multiaddr = u.row.Source.V6;
    u.x.Membership6.ipv6mr_interface = itf.Ipv6IfIndex;
    if (setsockopt(u.sock, IPPROTO_IPV6, IPV6_JOIN_GROUP, &u.x.Membership6, sizeof u.x.Membership6) != 0) {
        WriteTrace(TRACE_ERROR, "NetVo:setsockopt IPV6_ADD_MEMBERSHIP to %s on interface %d failed (%d)",
                   nv::Ipv6Text(u.row.Source.V6).c_str(), int(itf.Ipv6IfIndex), nv::LastSocketError());
    } else {
        WriteTrace(TRACE_SOCKOPT, "NetVo:setsockopt IPV6_ADD_MEMBERSHIP");
        u.x.MulticastJoined = 1;
    }
}

// Joins the IPv4 group of the row's source.
void JoinGroup4(UdpRow& u) {
    const nv::RxInterface& itf = u.row.Itf;
    if (itf.Defined) {
        in_addr a{itf.Ipv4};
        if (setsockopt(u.sock, IPPROTO_IP, IP_MULTICAST_IF, &a, sizeof a) != 0)
            WriteTrace(TRACE_ERROR, "NetVo:setsockopt IP_MULTICAST_IF for value %s failed (%d)",
                       nv::Ipv4Text(itf.Ipv4).c_str(), nv::LastSocketError());
        else
            WriteTrace(TRACE_SOCKOPT, "NetVo:setsockopt IP_MULTICAST_IF for value %s",
                       nv::Ipv4Text(itf.Ipv4).c_str());
    }
    u.x.Membership4.imr_multiaddr = u.row.Source.V4;
    u.x.Membership4.imr_interface.s_addr = itf.Defined ? itf.Ipv4 : htonl(INADDR_ANY);
    if (setsockopt(u.sock, IPPROTO_IP, IP_ADD_MEMBERSHIP, &u.x.Membership4, sizeof u.x.Membership4) != 0) {
        WriteTrace(TRACE_ERROR, "NetVo:setsockopt IP_ADD_MEMBERSHIP to x%x failed (%d)",
                   u.row.Source.V4.s_addr, nv::LastSocketError());
    } else {
        WriteTrace(TRACE_SOCKOPT, "NetVo:setsockopt IP_ADD_MEMBERSHIP");
        u.x.MulticastJoined = 1;
    }
}

// Binds the IPv6 socket (the group itself, the interface's address or the
// unspecified address) and joins the group. False after the bind report.
bool BindUdp6(UdpRow& u) {
    const int32_t port = u.row.Params.Port;
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(static_cast<uint16_t>(port));
    if (!u.row.Source.Any) {
        a.sin6_addr = MulticastSource(u) ? u.row.Source.V6 : u.row.Itf.Ipv6;
        if (u.row.Itf.Defined)
            a.sin6_scope_id =
                nv::ScopeFor(u.row.Source.Resolved ? u.row.Source.V6 : u.row.Itf.Ipv6, u.row.Itf, true);
    }
    if (const int e = BindUdpSocket(u, reinterpret_cast<sockaddr*>(&a), sizeof a)) {
        nv::RxReportBindFailure(u.i,
                                nv::Format("NetVo:Rcv UDP IPv6 Can't bind socket %d for cnx %d to %s port %d",
                                           u.sock, u.i + 1, nv::Ipv6Text(a.sin6_addr).c_str(), port),
                                e, port);
        return false;
    }
    WriteTrace(TRACE_ERROR, "NetVo:Rcv UDP bind on port %d done on socket %d for cnx %d", port, u.sock,
               u.i + 1);
    if (MulticastSource(u)) JoinGroup6(u);
    return true;
}

// Binds the IPv4 socket (the interface's address or any; a group's row
// binds to the group: a socket bound to an interface address does not see
// the datagrams of a group here) and joins the group. False after the report.
bool BindUdp4(UdpRow& u) {
    const int32_t port = u.row.Params.Port;
    sockaddr_in& a = u.x.PeerAddr4;
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = u.row.Itf.Defined ? u.row.Itf.Ipv4 : htonl(INADDR_ANY);
    if (MulticastSource(u)) a.sin_addr = u.row.Source.V4;
    const uint32_t ba = a.sin_addr.s_addr;
    const auto* b = reinterpret_cast<const uint8_t*>(&ba);
    if (const int e = BindUdpSocket(u, reinterpret_cast<sockaddr*>(&a), sizeof a)) {
        nv::RxReportBindFailure(
            u.i,
            nv::Format("NetVo:Rcv UDP IPv4 Can't bind socket %d for cnx %d to %d.%d.%d.%d port %d", u.sock,
                       u.i + 1, b[0], b[1], b[2], b[3], port),
            e, port);
        return false;
    }
    WriteTrace(TRACE_DETAIL, "NetVo:Rcv UDP bind socket %d for cnx %d to %d.%d.%d.%d port %d", u.sock,
               u.i + 1, b[0], b[1], b[2], b[3], port);
    if (MulticastSource(u)) JoinGroup4(u);
    return true;
}

// Type of service, broadcast, time to live, non-blocking mode. False when
// the socket cannot be made non-blocking.
bool FinishUdpOptions(UdpRow& u) {
    nv::ApplyRxTos(u.sock, u.i, u.v6);
    if (u.v6) {
        WriteTrace(TRACE_ERROR, "NetVo:setsockopt SO_BROADCAST not available anymore for IPv6");
    } else if (int e = nv::SetIntOption(u.sock, SOL_SOCKET, SO_BROADCAST, 1)) {
        WriteTrace(TRACE_ERROR, "NetVo:setsockopt SO_BROADCAST failed (%d)", e);
    }
    const CnxParameters& p = u.row.Params;
    nv::ApplyRxTtl(u.sock, u.i, u.v6, p.MulticastDestination != 0, p.Generator.Ttl);
    if (int e = nv::SetNonBlocking(u.sock, true)) {
        WriteTrace(TRACE_ERROR, "NetRx:WsaEvent-2 (%d)", e);
        return false;
    }
    // A run of datagrams of one sender may come in one receive (the receive
    // path hands them on one by one): a fast sender costs the system far
    // less. A system without it hands over each datagram alone.
    nv::SetIntOption(u.sock, SOL_UDP, UDP_GRO, 1);
    return true;
}

// Takes what arrived, a bounded number at a time so that a stop is seen;
// echoed at once in the Echoer modes, answered in the Generator mode.
void DrainDatagrams(UdpRow& u) {
    RecvContext& x = u.x;
    for (int k = 0; k < 256 && Keep(x); ++k) {
        int error = 0;
        if (x.WorkingMode == nv::kModeGenerator) x.FirstReceiveTime = nv::TickMs32();
        const nv::RxOutcome o = nv::RxReceiveOnce(u.i, &error);
        if (o == nv::RxOutcome::NothingYet) break;
        if (o == nv::RxOutcome::Failed) {
            WriteTrace(TRACE_ERROR, "NetVo:Rcv UDP receive failed cause %d for cnx %d", error, u.i + 1);
            break;
        }
        if (o != nv::RxOutcome::Accounted) continue;
        if (x.WorkingMode == nv::kModeEchoer || x.WorkingMode == nv::kModeEchoerFile) {
            SendEcho(u.i);
        } else if (x.WorkingMode == nv::kModeGenerator) {
            if (nv::RxGenerateFn generate = nv::RxGenerate()) generate(u.i);
        }
    }
}

// Waits for datagrams until the receiver part stops or the row is freed.
void ReceiveUntilStopped(UdpRow& u) {
    u.x.FdWriteSeen = 0;
    u.x.BytesReceived = 0;
    nv::RxEvents().RefreshCnx(u.i);
    while (Keep(u.x)) {
        // Datagrams already fetched in a batch are handed on before the
        // socket is waited for again: the socket may hold nothing more.
        if (nv::RxReceivesPending(u.i)) {
            DrainDatagrams(u);
            continue;
        }
        pollfd fds[2] = {{u.sock, POLLIN, 0}, {nv::ReceiverWakeFd(), POLLIN, 0}};
        const int r = poll(fds, 2, UDP_RECEIVE_WAIT_MS);
        if (r < 0) {
            if (errno == EINTR) continue;
            WriteTrace(TRACE_ERROR, "NetVo:Rcv UDP WaitForSingleObject ret %d", r);
            WriteTrace(TRACE_ERROR, "NetVo:Rcv UDP LastError is %d", nv::LastSocketError());
            return;
        }
        if (r == 0 || !(fds[0].revents & (POLLIN | POLLERR))) continue;
        WriteTrace(TRACE_EVENT, "NetVo:RTh UDP Event x%x for cnx %d", unsigned(fds[0].revents), u.i + 1);
        DrainDatagrams(u);
    }
}

// Leaves the group the socket joined.
void LeaveGroup(UdpRow& u) {
    RecvContext& x = u.x;
    if (!x.MulticastJoined) return;
    if (u.v6) {
        if (setsockopt(u.sock, IPPROTO_IPV6, IPV6_LEAVE_GROUP, &x.Membership6, sizeof x.Membership6) != 0)
            WriteTrace(TRACE_ERROR, "NetVo:setsockopt IPV6_DROP_MEMBERSHIP failed (%d)",
                       nv::LastSocketError());
        else
            WriteTrace(TRACE_SOCKOPT, "NetVo:setsockopt IPV6_DROP_MEMBERSHIP");
    } else {
        if (setsockopt(u.sock, IPPROTO_IP, IP_DROP_MEMBERSHIP, &x.Membership4, sizeof x.Membership4) != 0)
            WriteTrace(TRACE_ERROR, "NetRx:setsockopt IP_DROP_MEMBERSHIP failed (%d)", nv::LastSocketError());
        else
            WriteTrace(TRACE_SOCKOPT, "NetRx:setsockopt IP_DROP_MEMBERSHIP");
    }
    x.MulticastJoined = 0;
}

// Closes the files and the socket, frees the row and its context, tells the
// page and the automatic export.
void EndUdpRow(UdpRow& u) {
    RecvContext& x = u.x;
    RxCnxRuntime& rt = u.rt;
    if (x.SourceFile >= 0) {
        WriteTrace(TRACE_DETAIL, "NetVo:Input file for cnx %d has been closed", u.i);
        close(x.SourceFile);
        x.SourceFile = -1;
    }
    if (u.sock >= 0) {
        LeaveGroup(u);
        nv::ReleaseUnicastUdp(u.sock);
        WriteTrace(TRACE_DETAIL, "NetVo:RcvUDP socket %d has been closed", u.sock);
        nv::CloseSocket(u.sock);
    }
    if (x.DestFile >= 0) {
        WriteTrace(TRACE_DETAIL, "NetVo:Output file for cnx %d has been closed", u.i);
        close(x.DestFile);
        x.DestFile = -1;
    }
    WriteTrace(TRACE_ERROR, "Rx cnx %d UDP - Receive %e Echoed(or Sent by Abs. Gen.) %e", u.i + 1,
               double(rt.RxBytes.load(kRelaxed)), double(rt.TxBytes.load(kRelaxed)));
    g_RecvThreadCount.fetch_sub(1, kRelaxed);
    {
        std::lock_guard<std::mutex> g(g_AcceptLock);
        x.Socket.store(-1, kRelaxed);
        x.InUse.store(0, std::memory_order_release);
        rt.InUse.store(0, kRelaxed);
        rt.Active.store(0, kRelaxed);
        rt.Receiving.store(0, std::memory_order_release);
    }
    nv::RxEvents().WriteEventLine(u.i);
    if (nv::RxEvents().PageExists()) nv::RxEvents().RefreshCnx(u.i);
    nv::RxExportEndCheck();
}

// The set-up between the acknowledge and the wait loop. False when the row
// cannot receive (the reason has been reported).
bool SetUpUdpRow(UdpRow& u) {
    if (!CheckUdpSource(u)) return false;
    if (!nv::OpenRxDestFile(u.i, u.x, u.row, "NetVo:RcvUDP %s (err %d)")) return false;
    if (u.x.DestFile >= 0)
        WriteTrace(TRACE_DETAIL, "NetVo:Destination file '%s' has been opened",
                   std::string(nv::FieldText(u.row.Params.DataFileName)).c_str());
    if (!CreateUdpSocket(u)) return false;
    if (!(u.v6 ? BindUdp6(u) : BindUdp4(u))) return false;
    return FinishUdpOptions(u);
}

}  // namespace

void RcvUDP(int i) {
    WriteTrace(TRACE_EVENT, "Starting Recv UDP thread for cnx %d", i + 1);
    if (i < 0 || i >= 16) return;
    RecvContext& x = g_RecvContexts[i];
    if (x.InUse.load(kRelaxed)) {
        WriteTrace(TRACE_ERROR, "NetVo:RcvUDP Context %d is already used", i);
        return;
    }
    UdpRow u(i, x, ClaimUdpRow(i, x), g_RuntimeStatistics.RxCnx[i]);
    x.ResolvedSource = u.row.Source;
    x.WorkingMode = u.row.Params.WorkingMode;
    u.v6 = u.row.IsIPv6;
    AcknowledgeUdp(u);
    if (SetUpUdpRow(u)) ReceiveUntilStopped(u);
    EndUdpRow(u);
    WriteTrace(TRACE_DETAIL, "Ending Rx UDP thread for cnx %d", i + 1);
}
