// TCP listener of a group of receiver rows and its accept decision.
#include "generator/engine/receiving/rx_tcp_listener.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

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

namespace {

// Whether free row j takes connections on port (TCP, not disabled, a file
// name when its mode writes one).
bool RowIsFree(int j, int32_t port) {
    const nv::RxRowSetup& r = nv::g_RxRows[j];
    const CnxParameters& p = r.Params;
    if (!r.Prepared) return false;
    if (g_RecvContexts[j].Socket.load(kRelaxed) >= 0 || g_RecvContexts[j].InUse.load(kRelaxed)) return false;
    if (p.WorkingMode == nv::kModeDisable || p.Protocol != nv::kProtocolTcp || p.Port != port ||
        g_RuntimeStatistics.RxCnx[j].Receiving.load(kRelaxed))
        return false;
    if ((p.WorkingMode == nv::kModeAbsorberFile || p.WorkingMode == nv::kModeEchoerFile) &&
        nv::FieldText(p.DataFileName).empty()) {
        WriteTrace(TRACE_ERROR, "NetVo:Rcv TCP missing file name %d", j + 1);
        return false;
    }
    return true;
}

// Whether the caller is row j's own source (kept for the whole run); a row
// with "ANY_ADDRESS" takes every caller.
bool SourceMatches(int j, const sockaddr* caller, const std::string& callerText) {
    const nv::RxSource& src = nv::g_RxRows[j].Source;
    if (src.Any) return true;
    bool match = false;
    if (src.Resolved && src.Family == AF_INET6 && caller->sa_family == AF_INET6) {
        match = std::memcmp(&reinterpret_cast<const sockaddr_in6*>(caller)->sin6_addr, &src.V6, 16) == 0;
        if (!match)
            WriteTrace(TRACE_EVENT, "NetVo:Rcv TCP incoming from %s can't match cnx %d addr %s",
                       callerText.c_str(), j + 1, nv::Ipv6Text(src.V6).c_str());
    } else if (src.Resolved && src.Family == AF_INET && caller->sa_family == AF_INET) {
        match = reinterpret_cast<const sockaddr_in*>(caller)->sin_addr.s_addr == src.V4.s_addr;
        if (!match)
            WriteTrace(TRACE_EVENT, "NetVo:Rcv TCP incoming from %s can't match cnx %d addr %s",
                       callerText.c_str(), j + 1, nv::Ipv4Text(src.V4.s_addr).c_str());
    }
    return match;
}

// Whether the connection came to the address of row j's interface.
bool CalleeIsInterface(int j, const sockaddr* callee) {
    const nv::RxInterface& itf = nv::g_RxRows[j].Itf;
    if (callee->sa_family == AF_INET6)
        return std::memcmp(&reinterpret_cast<const sockaddr_in6*>(callee)->sin6_addr, &itf.Ipv6, 16) == 0;
    return reinterpret_cast<const sockaddr_in*>(callee)->sin_addr.s_addr == itf.Ipv4;
}

// The row for the connection: the first free fitting row bound to the
// interface it came to, else the first free fitting row without one; -1.
int ChooseRow(int32_t port, const sockaddr* caller, const sockaddr* callee, bool listenerIsIPv6,
              const std::string& callerText) {
    int chosen = -1;
    for (int j = 0; j < 16; ++j) {
        if (!RowIsFree(j, port) || !SourceMatches(j, caller, callerText)) continue;
        const nv::RxRowSetup& r = nv::g_RxRows[j];
        if (listenerIsIPv6 != r.IsIPv6) continue;
        if (r.Itf.Defined) {
            if (!CalleeIsInterface(j, callee)) continue;
            WriteTrace(TRACE_ERROR, "Cnx with adapter: %d", j);
            return j;
        }
        if (chosen < 0) chosen = j;
        WriteTrace(TRACE_ERROR, "First cnx without adapter: %d", chosen);
    }
    return chosen;
}

// Claims the chosen row for the connection: active and receiving.
void ClaimChosenRow(int chosen, bool listenerIsIPv6) {
    RecvContext& x = g_RecvContexts[chosen];
    nv::ClaimRecvContext(x, chosen);
    x.RecvBufCount = 1;
    x.WorkingMode = nv::g_RxRows[chosen].Params.WorkingMode;
    x.IsIPv6 = listenerIsIPv6 ? 1 : 0;
    x.ResolvedSource = nv::g_RxRows[chosen].Source;
    RxCnxRuntime& rt = g_RuntimeStatistics.RxCnx[chosen];
    nv::ClearRxCnxRuntime(rt, true);
    nv::MarkRxActive(chosen);
    rt.Receiving.store(1, kRelaxed);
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
    if (!g_Receiving.load(std::memory_order_acquire)) {
        // The receiver stops: no row takes a connection any more.
        WriteTrace(TRACE_EVENT, "NetVo:RTh TCP receiver stopping, %s port %d refused", callerText.c_str(),
                   callerPort);
        return CF_REJECT;
    }
    const int chosen =
        ChooseRow(nv::g_RxRows[listening].Params.Port, caller, callee, listenerIsIPv6, callerText);
    if (chosen < 0) {
        WriteTrace(TRACE_ERROR, "NetVo:RTh TCP no room available for %s port %d", callerText.c_str(),
                   callerPort);
        return CF_REJECT;
    }
    ClaimChosenRow(chosen, listenerIsIPv6);
    *row = chosen;
    return CF_ACCEPT;
}

namespace {

// The listening sockets of this instance, by family and port. A port is
// never shared with another program (no SO_REUSEPORT): another socket that
// listens on it makes the bind fail. This instance's rows of one port on
// different local addresses still work side by side: a listener on the
// unspecified address serves them all (the accept decision gives each
// connection the row of the local address it came to), and a listener on
// one address hands its port over when the unspecified one comes.
struct PortListener {
    int row;
    int family;
    int32_t port;
    bool wildcard;
    std::shared_ptr<nv::Event> handOver;  // set: close, the wildcard listener serves the row
};
std::mutex g_ListenersLock;
std::vector<PortListener> g_Listeners;

// The most a listener on the unspecified address waits for the listeners
// that hand it their port.
constexpr int kHandOverWaitMs = 2000;

// One listening row as its thread sees it.
struct TcpListener {
    TcpListener(int index, RxCnxRuntime& runtime) : i(index), rt(runtime) {}
    int i;
    RxCnxRuntime& rt;
    nv::RxRowSetup row;
    bool v6 = false;
    bool wildcard = false;  // bound to the unspecified address
    int lsock = -1;
    bool bound = false;
    bool acknowledged = false;
    std::shared_ptr<nv::Event> handOver = std::make_shared<nv::Event>(true, false);
    std::vector<int> handedOver;  // rows whose listeners gave this one their port
};

int Family(const TcpListener& t) {
    return t.v6 ? AF_INET6 : AF_INET;
}

// Joins the listener of this instance that already serves the port on the
// unspecified address. False when there is none.
bool JoinWildcardListener(const TcpListener& t) {
    std::lock_guard<std::mutex> g(g_ListenersLock);
    for (const PortListener& l : g_Listeners)
        if (l.wildcard && l.family == Family(t) && l.port == t.row.Params.Port) return true;
    return false;
}

// Enters the listener in the table. One on the unspecified address asks the
// listeners of single addresses of its port to hand it over, and waits
// (bounded) until they have closed.
void RegisterListener(TcpListener& t) {
    std::vector<std::shared_ptr<nv::Event>> asked;
    {
        std::lock_guard<std::mutex> g(g_ListenersLock);
        for (const PortListener& l : g_Listeners) {
            if (!t.wildcard || l.family != Family(t) || l.port != t.row.Params.Port) continue;
            l.handOver->Set();
            asked.push_back(l.handOver);
            t.handedOver.push_back(l.row);
        }
        g_Listeners.push_back({t.i, Family(t), t.row.Params.Port, t.wildcard, t.handOver});
    }
    const uint64_t end = nv::SteadyNowNs() + uint64_t(kHandOverWaitMs) * 1'000'000u;
    while (!asked.empty() && nv::SteadyNowNs() < end) {
        {
            std::lock_guard<std::mutex> g(g_ListenersLock);
            auto open = [&](const std::shared_ptr<nv::Event>& e) {
                for (const PortListener& l : g_Listeners)
                    if (l.handOver == e) return true;
                return false;
            };
            std::erase_if(asked, [&](const std::shared_ptr<nv::Event>& e) { return !open(e); });
        }
        if (!asked.empty()) nv::SleepMs(2);
    }
}

void UnregisterListener(const TcpListener& t) {
    std::lock_guard<std::mutex> g(g_ListenersLock);
    std::erase_if(g_Listeners, [&](const PortListener& l) { return l.handOver == t.handOver; });
}

// The row is ready for connections: its status (a row whose source did not
// resolve accepts nobody; the rows grouped on this listener still take
// theirs).
void MarkRowListening(TcpListener& t) {
    t.bound = true;
    if (!t.row.Source.Any && !t.row.Source.Resolved) {
        t.rt.Status.store(RX_STATUS_SOURCE_INVALID, kRelaxed);
        t.rt.InUse.store(0, kRelaxed);
    } else {
        t.rt.Status.store(RX_STATUS_OK, kRelaxed);
        t.rt.InUse.store(1, kRelaxed);
    }
}

// The start acknowledge's mark; none once the receiver stops.
void MarkListenerActive(const TcpListener& t) {
    std::lock_guard<std::mutex> g(g_AcceptLock);
    nv::MarkRxActive(t.i);
}

void Acknowledge(TcpListener& t) {
    t.acknowledged = true;
    nv::AcknowledgeRxStart(t.i);
}

// Creates the listening socket with its buffer options. False after the report.
bool CreateListenSocket(TcpListener& t) {
    int err = 0;
    t.lsock = nv::OpenSocket(Family(t), SOCK_STREAM, 0, &err);
    if (t.lsock < 0) {
        WriteTrace(TRACE_ERROR,
                   t.v6 ? "NetVo:RcvTCP IPv6 Can't create socket cause %d"
                        : "NetVo:RcvTCP IPv4 Can't create socket cause %d",
                   err);
        return false;
    }
    WriteTrace(TRACE_DETAIL,
               t.v6 ? "NetVo:RcvTCP IPv6 Socket %d created" : "NetVo:RcvTCP IPv4 Socket %d created", t.lsock);
    const nv::BufferOptionTexts texts =
        t.v6 ? nv::BufferOptionTexts{"NetVo:RcvTCP IPv6 setsockopt SO_SNDBUF for value %d failed (%d)",
                                     "NetVo:RcvTCP IPv6 setsockopt SO_RCVBUF for value %d failed (%d)",
                                     "NetVo:setsockopt SO_REUSEADDR done for TCPv6 cnx %d",
                                     "NetVo:RcvTCP IPv6 SO options rcv %d snd %d applied on socket %d"}
             : nv::BufferOptionTexts{"NetVo:RcvTCP IPv4 setsockopt SO_SNDBUF for value %d failed (%d)",
                                     "NetVo:RcvTCP IPv4 setsockopt SO_RCVBUF for value %d failed (%d)",
                                     "NetVo:setsockopt SO_REUSEADDR done for TCPv4 cnx %d",
                                     "NetVo:RcvTCP IPv4 SO options rcv %d snd %d applied on socket %d"};
    return nv::ApplyRxBufferOptions(t.lsock, t.i, texts, true);
}

// Binds the listening socket to the interface's address or the unspecified
// one. False after the bind report.
bool BindListener(TcpListener& t) {
    const int32_t port = t.row.Params.Port;
    const nv::RxInterface& itf = t.row.Itf;
    if (t.v6) {
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(static_cast<uint16_t>(port));
        if (itf.Defined) {
            a.sin6_addr = itf.Ipv6;
            a.sin6_scope_id = nv::ScopeFor(t.row.Source.Resolved ? t.row.Source.V6 : itf.Ipv6, itf, false);
        }
        if (bind(t.lsock, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            nv::RxReportBindFailure(
                t.i,
                nv::Format("NetVo:Rcv TCP IPv6 Can't bind socket %d for cnx %d to %s port %d", t.lsock,
                           t.i + 1, nv::Ipv6Text(a.sin6_addr).c_str(), port),
                nv::LastSocketError(), port);
            return false;
        }
        WriteTrace(TRACE_EVENT, "NetVo:Rcv bound TCP IPv6 to %s port %d done on socket %d",
                   nv::Ipv6Text(a.sin6_addr).c_str(), port, t.lsock);
        return true;
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = itf.Defined ? itf.Ipv4 : htonl(INADDR_ANY);
    const auto* b = reinterpret_cast<const uint8_t*>(&a.sin_addr.s_addr);
    if (bind(t.lsock, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        nv::RxReportBindFailure(
            t.i,
            nv::Format("NetVo:Rcv TCP IPv4 Can't bind socket %d for cnx %d to %d.%d.%d.%d port %d", t.lsock,
                       t.i + 1, b[0], b[1], b[2], b[3], port),
            nv::LastSocketError(), port);
        return false;
    }
    WriteTrace(TRACE_EVENT, "NetVo:Rcv bound IPv4 TCP to %d.%d.%d.%d port %d done on socket %d", b[0], b[1],
               b[2], b[3], port, t.lsock);
    return true;
}

// Takes one incoming connection and gives it to the row the accept decision
// chooses, on a new connection thread. False when the listener must end.
bool AcceptOne(TcpListener& t) {
    sockaddr_storage caller{};
    socklen_t callerLen = sizeof caller;
    const int fd =
        accept4(t.lsock, reinterpret_cast<sockaddr*>(&caller), &callerLen, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
        // A connection that cannot be taken now (out of descriptors, say)
        // stays queued: do not spin on it.
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) nv::SleepMs(10);
        return true;
    }
    sockaddr_storage callee{};
    socklen_t calleeLen = sizeof callee;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&callee), &calleeLen) != 0) {
        WriteTrace(TRACE_ERROR, "NetVo:RTh getsockname unexpected error %d cnx %d", nv::LastSocketError(),
                   t.i + 1);
        Refuse(fd);
        return true;
    }
    int chosen = t.i;
    if (TCPFilterProc(reinterpret_cast<sockaddr*>(&caller), reinterpret_cast<sockaddr*>(&callee), t.v6,
                      &chosen) != CF_ACCEPT ||
        chosen < 0) {
        Refuse(fd);
        return true;
    }
    WriteTrace(TRACE_SOCKOPT, "NetVo:RTh Cnx %d allocated socket %d", t.i + 1, fd);
    g_RecvContexts[chosen].Socket.store(fd, kRelaxed);
    if (g_TcpNoDelay.load(kRelaxed)) {
        if (int e = nv::SetIntOption(fd, IPPROTO_TCP, TCP_NODELAY, 1)) {
            nv::RxReportError(t.i, nv::Format("NetVo:setsockopt TCP_NODELAY failed (%d)", e));
            // Nobody would serve this connection: close it, free the row.
            Refuse(fd);
            ReleaseChosen(chosen);
            return false;
        }
        WriteTrace(TRACE_EVENT, "NetVo:setsockopt TCP_NODELAY done RX");
    }
    // The START line before the thread runs: a connection that ends at once
    // has its END line after it.
    nv::RxEvents().WriteEventLine(chosen);
    WriteTrace(TRACE_DETAIL, "NetVo:RTh starting TCP thread for cnx %d", chosen + 1);
    RecvContext* x = &g_RecvContexts[chosen];
    if (!nv::StartReceiveThread([x] { RcvTCPThrd(x); })) {
        nv::RxEvents().ShowError(nv::kTextNoTcpResource, "");
        Refuse(fd);
        ReleaseChosen(chosen);
        return true;
    }
    WriteTrace(TRACE_EVENT,
               t.v6 ? "NetVo:RTh Cnx TCP/IPv6 %d connected with %s port %d"
                    : "NetVo:RTh Cnx TCP/IPv4 %d connected with %s port %d",
               chosen + 1, AddrText(reinterpret_cast<sockaddr*>(&caller)).c_str(),
               PortOf(reinterpret_cast<sockaddr*>(&caller)));
    return true;
}

// Waits for connections until the receiver part stops, or until the
// listener hands its port over to one on the unspecified address.
void AcceptUntilStopped(TcpListener& t) {
    while (g_Receiving.load(kRelaxed)) {
        pollfd fds[3] = {
            {t.lsock, POLLIN, 0}, {nv::ReceiverWakeFd(), POLLIN, 0}, {t.handOver->fd(), POLLIN, 0}};
        const int r = poll(fds, 3, TCP_RECEIVE_WAIT_MS);
        if (r < 0) {
            if (errno == EINTR) continue;
            WriteTrace(TRACE_ERROR, "NetVo: *** Recv TCP Thread WaitForSingleObject error %d",
                       nv::LastSocketError());
            return;
        }
        if (!g_Receiving.load(kRelaxed)) return;
        if (fds[2].revents & POLLIN) {
            WriteTrace(TRACE_DETAIL, "NetVo:RcvTCP cnx %d hands port %d to the listener on any address",
                       t.i + 1, int(t.row.Params.Port));
            return;
        }
        if (r == 0 || !(fds[0].revents & POLLIN)) continue;
        WriteTrace(TRACE_DETAIL, "NetVo:RTh TCP Th Event x%x for cnx %d", unsigned(fds[0].revents), t.i + 1);
        if (!AcceptOne(t)) return;
    }
}

// The set-up before the accept loop. False when the row cannot listen (the
// reason has been reported).
bool SetUpListener(TcpListener& t) {
    RegisterListener(t);
    if (!CreateListenSocket(t)) return false;
    if (!BindListener(t)) return false;
    MarkRowListening(t);
    nv::SetNonBlocking(t.lsock, true);
    if (listen(t.lsock, LISTEN_BACKLOG) != 0) {
        WriteTrace(TRACE_ERROR, "NetVo: *** Recv TCP Thread WaitForSingleObject error %d",
                   nv::LastSocketError());
        return false;
    }
    MarkListenerActive(t);
    Acknowledge(t);
    return true;
}

// Shows why the row, the rows grouped on it and the rows whose listeners
// handed it their port cannot receive.
void ShowListenFailure(TcpListener& t) {
    const int32_t status = t.rt.Status.load(kRelaxed);
    const int32_t detail = t.rt.StatusDetail.load(kRelaxed);
    t.rt.Active.store(0, kRelaxed);
    t.rt.Receiving.store(0, kRelaxed);
    t.rt.InUse.store(0, kRelaxed);
    const CnxParameters& p = t.row.Params;
    for (int j = 0; j < 16; ++j) {
        const nv::RxRowSetup& r = nv::g_RxRows[j];
        const bool handed = std::find(t.handedOver.begin(), t.handedOver.end(), j) != t.handedOver.end();
        if (!handed) {
            if (j <= t.i || !r.Prepared || r.Params.Protocol != p.Protocol || r.Params.Port != p.Port ||
                r.IsIPv6 != t.v6 || r.Itf.Defined != t.row.Itf.Defined)
                continue;
            if (r.Itf.Defined &&
                (t.v6 ? std::memcmp(&r.Itf.Ipv6, &t.row.Itf.Ipv6, 16) != 0 : r.Itf.Ipv4 != t.row.Itf.Ipv4))
                continue;
        }
        g_RuntimeStatistics.RxCnx[j].InUse.store(0, kRelaxed);
        g_RuntimeStatistics.RxCnx[j].StatusDetail.store(detail, kRelaxed);
        g_RuntimeStatistics.RxCnx[j].Status.store(status, kRelaxed);
    }
}

// Closes the listener and tells the page; a row that could not listen is
// acknowledged now, so the starter shows its problem at once.
void EndListener(TcpListener& t) {
    if (t.lsock >= 0) {
        WriteTrace(TRACE_DETAIL, "NetVo:RcvTCP socket %d has been closed", t.lsock);
        nv::CloseSocket(t.lsock);
    }
    UnregisterListener(t);
    if (nv::RxEvents().PageExists()) {
        if (!t.bound) ShowListenFailure(t);
        nv::RxEvents().RefreshCnx(t.i);
    }
    if (!t.acknowledged) Acknowledge(t);
}

}  // namespace

void RcvTCP(ListenerArgs* args) {
    const int i = args ? args->Row : -1;
    WriteTrace(TRACE_DETAIL, "Starting Recv TCP thread for cnx %d", i + 1);
    if (i < 0 || i >= 16) return;
    TcpListener t(i, g_RuntimeStatistics.RxCnx[i]);
    {
        std::lock_guard<std::mutex> g(g_AcceptLock);
        t.row = nv::g_RxRows[i];
    }
    if (g_RecvContexts[i].InUse.load(kRelaxed))
        WriteTrace(TRACE_ERROR, "NetVo:RcvTCP Context %d is already used", i);
    nv::ClearRxCnxRuntime(t.rt, true);
    nv::SetRxNoValues(t.rt);
    t.v6 = t.row.IsIPv6;
    t.wildcard = !t.row.Itf.Defined;
    if (!t.wildcard && JoinWildcardListener(t)) {
        // This instance already listens on the port's unspecified address.
        MarkRowListening(t);
        MarkListenerActive(t);
        Acknowledge(t);
        if (nv::RxEvents().PageExists()) nv::RxEvents().RefreshCnx(i);
        return;
    }
    if (SetUpListener(t)) AcceptUntilStopped(t);
    EndListener(t);
}
