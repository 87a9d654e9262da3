// TCP listener of a group of receiver rows and its accept decision.
#include "generator/engine/receiving/rx_tcp_listener.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "platform/log/trace.h"
#include "generator/engine/receiving/rx_cnx_status.h"
#include "generator/engine/receiving/rx_context.h"
#include "generator/engine/receiving/rx_events.h"
#include "generator/engine/receiving/rx_socket_setup.h"
#include "generator/engine/receiving/rx_threads.h"
#include "generator/settings/settings_values.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/net/socket.h"
#include "platform/net/socket_error.h"
#include "platform/text/fixed_text.h"
#include "platform/time/wait.h"

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

// Closes a connection nobody serves; the peer sees a reset.
void Refuse(int fd) {
    linger l{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    nv::CloseSocket(fd);
}

std::string AddrText(const sockaddr* a) {
    if (a->sa_family == AF_INET6) return nv::Ipv6Text(reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr);
    return nv::Ipv4Text(reinterpret_cast<const sockaddr_in*>(a)->sin_addr.s_addr);
}

int PortOf(const sockaddr* a) {
    return a->sa_family == AF_INET6 ? ntohs(reinterpret_cast<const sockaddr_in6*>(a)->sin6_port)
                                    : ntohs(reinterpret_cast<const sockaddr_in*>(a)->sin_port);
}

// Releases a row that was chosen but cannot be served.
void ReleaseChosen(int c) {
    std::lock_guard<std::mutex> g(g_AcceptLock);
    nv::ClearRxCnxRuntime(g_RuntimeStatistics.RxCnx[c], false);
    g_RecvContexts[c].Socket.store(-1, kRelaxed);
    g_RecvContexts[c].InUse.store(0, std::memory_order_release);
}

}  // namespace

int TCPFilterProc(const sockaddr* caller, const sockaddr* callee, bool listenerIsIPv6, int* row) {
    std::lock_guard<std::mutex> g(g_AcceptLock);
    if (!row) {
        WriteTrace(TRACE_ERROR, "NetVo:Rcv TCPFilterProc missing param dwCallBackData");
        return CF_REJECT;
    }
    if (!caller) {
        WriteTrace(TRACE_ERROR, "NetVo:Rcv TCPFilterProc missing param lpCallerId");
        return CF_REJECT;
    }
    if (!callee) {
        WriteTrace(TRACE_ERROR, "NetVo:Rcv TCPFilterProc missing param lpCalleeId");
        return CF_REJECT;
    }
    const int listening = *row;
    const std::string callerText = AddrText(caller);
    const int callerPort = PortOf(caller);
    if (listenerIsIPv6)
        WriteTrace(TRACE_ERROR, "NetVo:Rcv TCP IPv6 incoming from %s port %d", callerText.c_str(),
                   callerPort);
    else
        WriteTrace(TRACE_EVENT, "NetVo:Rcv TCP IPv4 incoming from %s port %d", callerText.c_str(),
                   callerPort);
    *row = -1;
    if (listening < 0 || listening >= 16) return CF_REJECT;
    const int32_t port = nv::g_RxRows[listening].Params.Port;
    int chosen = -1;
    for (int j = 0; j < 16; ++j) {
        const nv::RxRowSetup& r = nv::g_RxRows[j];
        const CnxParameters& p = r.Params;
        if (!r.Prepared) continue;
        if (g_RecvContexts[j].Socket.load(kRelaxed) >= 0 || g_RecvContexts[j].InUse.load(kRelaxed)) continue;
        if (p.WorkingMode == nv::kModeDisable || p.Protocol != nv::kProtocolTcp || p.Port != port ||
            g_RuntimeStatistics.RxCnx[j].Receiving.load(kRelaxed))
            continue;
        if ((p.WorkingMode == nv::kModeAbsorberFile || p.WorkingMode == nv::kModeEchoerFile) &&
            nv::FieldText(p.DataFileName).empty()) {
            WriteTrace(TRACE_ERROR, "NetVo:Rcv TCP missing file name %d", j + 1);
            continue;
        }
        if (!r.Source.Any) {
            // The row's own source, kept for the whole run.
            bool match = false;
            if (r.Source.Resolved && r.Source.Family == AF_INET6 && caller->sa_family == AF_INET6) {
                match = std::memcmp(&reinterpret_cast<const sockaddr_in6*>(caller)->sin6_addr, &r.Source.V6,
                                    16) == 0;
                if (!match)
                    WriteTrace(TRACE_EVENT, "NetVo:Rcv TCP incoming from %s can't match cnx %d addr %s",
                               callerText.c_str(), j + 1, nv::Ipv6Text(r.Source.V6).c_str());
            } else if (r.Source.Resolved && r.Source.Family == AF_INET && caller->sa_family == AF_INET) {
                match = reinterpret_cast<const sockaddr_in*>(caller)->sin_addr.s_addr == r.Source.V4.s_addr;
                if (!match)
                    WriteTrace(TRACE_EVENT, "NetVo:Rcv TCP incoming from %s can't match cnx %d addr %s",
                               callerText.c_str(), j + 1, nv::Ipv4Text(r.Source.V4.s_addr).c_str());
            }
            if (!match) continue;
        }
        if (listenerIsIPv6 != r.IsIPv6) continue;
        if (r.Itf.Defined) {
            bool same;
            if (callee->sa_family == AF_INET6)
                same = std::memcmp(&reinterpret_cast<const sockaddr_in6*>(callee)->sin6_addr, &r.Itf.Ipv6,
                                   16) == 0;
            else
                same = reinterpret_cast<const sockaddr_in*>(callee)->sin_addr.s_addr == r.Itf.Ipv4;
            if (!same) continue;
            chosen = j;
            WriteTrace(TRACE_ERROR, "Cnx with adapter: %d", j);
            break;
        }
        if (chosen < 0) chosen = j;
        WriteTrace(TRACE_ERROR, "First cnx without adapter: %d", chosen);
    }
    if (chosen < 0) {
        WriteTrace(TRACE_ERROR, "NetVo:RTh TCP no room available for %s port %d", callerText.c_str(),
                   callerPort);
        return CF_REJECT;
    }
    RecvContext& x = g_RecvContexts[chosen];
    nv::ClaimRecvContext(x, chosen);
    x.RecvBufCount = 1;
    x.WorkingMode = nv::g_RxRows[chosen].Params.WorkingMode;
    x.IsIPv6 = listenerIsIPv6 ? 1 : 0;
    x.ResolvedSource = nv::g_RxRows[chosen].Source;
    RxCnxRuntime& rt = g_RuntimeStatistics.RxCnx[chosen];
    nv::ClearRxCnxRuntime(rt, true);
    rt.Active.store(1, kRelaxed);
    rt.Receiving.store(1, kRelaxed);
    *row = chosen;
    return CF_ACCEPT;
}

void RcvTCP(ListenerArgs* args) {
    const int i = args ? args->Row : -1;
    WriteTrace(TRACE_DETAIL, "Starting Recv TCP thread for cnx %d", i + 1);
    if (i < 0 || i >= 16) return;
    RxCnxRuntime& rt = g_RuntimeStatistics.RxCnx[i];
    nv::RxRowSetup row;
    {
        std::lock_guard<std::mutex> g(g_AcceptLock);
        row = nv::g_RxRows[i];
    }
    if (g_RecvContexts[i].InUse.load(kRelaxed))
        WriteTrace(TRACE_ERROR, "NetVo:RcvTCP Context %d is already used", i);
    nv::ClearRxCnxRuntime(rt, true);
    nv::SetRxNoValues(rt);
    const CnxParameters& p = row.Params;
    const bool v6 = row.IsIPv6;
    bool bound = false;
    int lsock = -1;
    do {
        int err = 0;
        lsock = nv::OpenSocket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0, &err);
        if (lsock < 0) {
            WriteTrace(TRACE_ERROR,
                       v6 ? "NetVo:RcvTCP IPv6 Can't create socket cause %d"
                          : "NetVo:RcvTCP IPv4 Can't create socket cause %d",
                       err);
            break;
        }
        WriteTrace(TRACE_DETAIL,
                   v6 ? "NetVo:RcvTCP IPv6 Socket %d created" : "NetVo:RcvTCP IPv4 Socket %d created", lsock);
        const nv::BufferOptionTexts texts =
            v6 ? nv::BufferOptionTexts{"NetVo:RcvTCP IPv6 setsockopt SO_SNDBUF for value %d failed (%d)",
                                       "NetVo:RcvTCP IPv6 setsockopt SO_RCVBUF for value %d failed (%d)",
                                       "NetVo:setsockopt SO_REUSEADDR done for TCPv6 cnx %d",
                                       "NetVo:RcvTCP IPv6 SO options rcv %d snd %d applied on socket %d"}
               : nv::BufferOptionTexts{"NetVo:RcvTCP IPv4 setsockopt SO_SNDBUF for value %d failed (%d)",
                                       "NetVo:RcvTCP IPv4 setsockopt SO_RCVBUF for value %d failed (%d)",
                                       "NetVo:setsockopt SO_REUSEADDR done for TCPv4 cnx %d",
                                       "NetVo:RcvTCP IPv4 SO options rcv %d snd %d applied on socket %d"};
        if (!nv::ApplyRxBufferOptions(lsock, i, texts)) break;
        // Rows of one port bound to different local addresses listen side by
        // side (an interface address and the unspecified address).
        nv::SetIntOption(lsock, SOL_SOCKET, SO_REUSEPORT, 1);
        if (v6) {
            sockaddr_in6 a{};
            a.sin6_family = AF_INET6;
            a.sin6_port = htons(static_cast<uint16_t>(p.Port));
            if (row.Itf.Defined) {
                a.sin6_addr = row.Itf.Ipv6;
                a.sin6_scope_id =
                    nv::ScopeFor(row.Source.Resolved ? row.Source.V6 : row.Itf.Ipv6, row.Itf, false);
            }
            if (bind(lsock, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
                nv::RxReportBindFailure(
                    i,
                    nv::Format("NetVo:Rcv TCP IPv6 Can't bind socket %d for cnx %d to %s port %d", lsock,
                               i + 1, nv::Ipv6Text(a.sin6_addr).c_str(), p.Port),
                    nv::LastSocketError(), true);
                break;
            }
            WriteTrace(TRACE_EVENT, "NetVo:Rcv bound TCP IPv6 to %s port %d done on socket %d",
                       nv::Ipv6Text(a.sin6_addr).c_str(), p.Port, lsock);
        } else {
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<uint16_t>(p.Port));
            a.sin_addr.s_addr = row.Itf.Defined ? row.Itf.Ipv4 : htonl(INADDR_ANY);
            const auto* b = reinterpret_cast<const uint8_t*>(&a.sin_addr.s_addr);
            if (bind(lsock, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
                nv::RxReportBindFailure(
                    i,
                    nv::Format("NetVo:Rcv TCP IPv4 Can't bind socket %d for cnx %d to %d.%d.%d.%d port %d",
                               lsock, i + 1, b[0], b[1], b[2], b[3], p.Port),
                    nv::LastSocketError(), true);
                break;
            }
            WriteTrace(TRACE_EVENT, "NetVo:Rcv bound IPv4 TCP to %d.%d.%d.%d port %d done on socket %d", b[0],
                       b[1], b[2], b[3], p.Port, lsock);
        }
        bound = true;
        if (!row.Source.Any && !row.Source.Resolved) {
            // The row accepts nobody (its source did not resolve); the rows
            // grouped on this listener still take their connections.
            rt.Status.store(RX_STATUS_SOURCE_INVALID, kRelaxed);
            rt.InUse.store(0, kRelaxed);
        } else {
            rt.Status.store(RX_STATUS_OK, kRelaxed);
            rt.InUse.store(1, kRelaxed);
        }
        nv::SetNonBlocking(lsock, true);
        if (listen(lsock, LISTEN_BACKLOG) != 0) {
            WriteTrace(TRACE_ERROR, "NetVo: *** Recv TCP Thread WaitForSingleObject error %d",
                       nv::LastSocketError());
            break;
        }
        rt.Active.store(1, std::memory_order_release);  // acknowledge

        while (g_Receiving.load(kRelaxed)) {
            pollfd fds[2] = {{lsock, POLLIN, 0}, {nv::ReceiverWakeFd(), POLLIN, 0}};
            const int r = poll(fds, 2, TCP_RECEIVE_WAIT_MS);
            if (r < 0) {
                if (errno == EINTR) continue;
                WriteTrace(TRACE_ERROR, "NetVo: *** Recv TCP Thread WaitForSingleObject error %d",
                           nv::LastSocketError());
                break;
            }
            if (!g_Receiving.load(kRelaxed)) break;
            if (r == 0 || !(fds[0].revents & POLLIN)) continue;
            WriteTrace(TRACE_DETAIL, "NetVo:RTh TCP Th Event x%x for cnx %d", unsigned(fds[0].revents),
                       i + 1);
            sockaddr_storage caller{};
            socklen_t callerLen = sizeof caller;
            const int fd = accept4(lsock, reinterpret_cast<sockaddr*>(&caller), &callerLen,
                                   SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                // A connection that cannot be taken now (out of descriptors,
                // say) stays queued: do not spin on it.
                if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) nv::SleepMs(10);
                continue;
            }
            sockaddr_storage callee{};
            socklen_t calleeLen = sizeof callee;
            if (getsockname(fd, reinterpret_cast<sockaddr*>(&callee), &calleeLen) != 0) {
                WriteTrace(TRACE_ERROR, "NetVo:RTh getsockname unexpected error %d cnx %d",
                           nv::LastSocketError(), i + 1);
                Refuse(fd);
                continue;
            }
            int chosen = i;
            if (TCPFilterProc(reinterpret_cast<sockaddr*>(&caller), reinterpret_cast<sockaddr*>(&callee), v6,
                              &chosen) != CF_ACCEPT ||
                chosen < 0) {
                Refuse(fd);
                continue;
            }
            WriteTrace(TRACE_SOCKOPT, "NetVo:RTh Cnx %d allocated socket %d", i + 1, fd);
            g_RecvContexts[chosen].Socket.store(fd, kRelaxed);
            if (g_TcpNoDelay.load(kRelaxed)) {
                if (int e = nv::SetIntOption(fd, IPPROTO_TCP, TCP_NODELAY, 1)) {
                    nv::RxReportError(i, nv::Format("NetVo:setsockopt TCP_NODELAY failed (%d)", e));
                    // Nobody would serve this connection: close it, free the row.
                    Refuse(fd);
                    ReleaseChosen(chosen);
                    break;
                }
                WriteTrace(TRACE_EVENT, "NetVo:setsockopt TCP_NODELAY done RX");
            }
            WriteTrace(TRACE_DETAIL, "NetVo:RTh starting TCP thread for cnx %d", chosen + 1);
            RecvContext* x = &g_RecvContexts[chosen];
            if (!nv::StartReceiveThread([x] { RcvTCPThrd(x); })) {
                nv::RxEvents().ShowError(nv::kTextNoTcpResource, "");
                Refuse(fd);
                ReleaseChosen(chosen);
                continue;
            }
            WriteTrace(TRACE_EVENT,
                       v6 ? "NetVo:RTh Cnx TCP/IPv6 %d connected with %s port %d"
                          : "NetVo:RTh Cnx TCP/IPv4 %d connected with %s port %d",
                       chosen + 1, AddrText(reinterpret_cast<sockaddr*>(&caller)).c_str(),
                       PortOf(reinterpret_cast<sockaddr*>(&caller)));
        }
    } while (false);

    if (lsock >= 0) {
        WriteTrace(TRACE_DETAIL, "NetVo:RcvTCP socket %d has been closed", lsock);
        nv::CloseSocket(lsock);
    }
    if (!nv::RxEvents().PageExists()) return;
    if (!bound) {
        // The row (and the rows grouped on it) cannot receive: show why.
        const int32_t status = rt.Status.load(kRelaxed);
        rt.Active.store(0, kRelaxed);
        rt.Receiving.store(0, kRelaxed);
        rt.InUse.store(0, kRelaxed);
        for (int j = i + 1; j < 16; ++j) {
            const nv::RxRowSetup& r = nv::g_RxRows[j];
            if (!r.Prepared || r.Params.Protocol != p.Protocol || r.Params.Port != p.Port || r.IsIPv6 != v6 ||
                r.Itf.Defined != row.Itf.Defined)
                continue;
            if (r.Itf.Defined &&
                (v6 ? std::memcmp(&r.Itf.Ipv6, &row.Itf.Ipv6, 16) != 0 : r.Itf.Ipv4 != row.Itf.Ipv4))
                continue;
            g_RuntimeStatistics.RxCnx[j].InUse.store(0, kRelaxed);
            g_RuntimeStatistics.RxCnx[j].Status.store(status, kRelaxed);
        }
    }
    nv::RxEvents().RefreshCnx(i);
}
