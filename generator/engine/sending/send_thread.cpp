#include "generator/engine/sending/send_thread.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/log/trace.h"
#include "generator/engine/address.h"
#include "generator/engine/dscp_marking.h"
#include "generator/engine/icmp/icmp_sender.h"
#include "generator/engine/icmp/icmp_socket.h"
#include "generator/engine/interfaces.h"
#include "generator/engine/sending/send_context.h"
#include "generator/engine/sending/send_events.h"
#include "generator/engine/sending/send_loops.h"
#include "generator/engine/sending/send_status_texts.h"
#include "generator/engine/sending/snd_recv_thread.h"
#include "generator/config/context_record.h"
#include "generator/settings/settings_values.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/net/socket.h"
#include "platform/net/socket_error.h"
#include "platform/text/fixed_text.h"
#include "platform/text/file_name.h"
#include "platform/time/clock.h"
#include "platform/time/wait.h"

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

// The longest a connect may take before it counts as unanswered.
constexpr int kConnectTimeoutMs = 21'000;

constexpr int kAckWaiting = 0;
constexpr int kAckDone = 1;
constexpr int kAckGivenUp = 2;

// Runs at the start of every send thread, before it acknowledges (tests
// stand in a slow name resolution here).
std::function<void(int)> g_StartHook;

// One send thread per connection; the slot keeps it until it is joined.
struct SendThreadSlot {
    std::mutex lock;
    std::thread thread;
    nv::Event done{true, true};
    // The hand-over of one start: the thread moves it from waiting to
    // acknowledged, the starter from waiting to given up; whoever comes
    // first decides. Kept after the thread ends, so that a start that ends
    // at once is still seen as acknowledged.
    std::atomic<int> ack{kAckWaiting};
    ~SendThreadSlot() {
        if (!thread.joinable()) return;
        if (done.Wait(2000) == nv::WaitResult::Signalled)
            thread.join();
        else
            thread.detach();
    }
};
SendThreadSlot g_slots[kSendCnxCount];

CnxRuntime& Rec(int i) {
    return g_RuntimeStatistics.Cnx[i];
}
CnxParameters& Row(int i) {
    return g_Context.SenderCnx[i];
}

void SetStatus(int i, int id) {
    Rec(i).SetStatusText(nv::SendStatusText(id));
}

void SetState(int i, int32_t state) {
    Rec(i).State.store(state, kRelaxed);
    nv::SendEvents().RefreshCnx(i);
}

bool IsLinkLocal6(const in6_addr& a) {
    return a.s6_addr[0] == 0xFE && (a.s6_addr[1] & 0xC0) == 0x80;
}
bool IsSiteLocal6(const in6_addr& a) {
    return a.s6_addr[0] == 0xFE && (a.s6_addr[1] & 0xC0) == 0xC0;
}
bool IsMulticast6(const in6_addr& a) {
    return a.s6_addr[0] == 0xFF;
}
bool IsMulticast4(uint32_t netOrder) {
    return (ntohl(netOrder) >> 28) == 0xE;
}

const char* BindCause(int err) {
    switch (err) {
        case nv::WSAEINVAL:
            return "An invalid argument was supplied.";
        case nv::WSAEADDRINUSE:
            return "Only one usage of each socket address (protocol/network address/port) is normally "
                   "permitted.";
        case nv::WSAEADDRNOTAVAIL:
            return "The requested address is not valid in its context.";
        case nv::WSAENETDOWN:
            return "A socket operation encountered a dead network.";
        default:
            return nullptr;
    }
}

// The failed-connect path: state 3 with string 113 for 2 seconds, then 0.
void FailedConnect(int i) {
    CnxRuntime& r = Rec(i);
    r.State.store(CNX_FAILED, kRelaxed);
    r.StatusShown.store(1, kRelaxed);
    SetStatus(i, nv::kStrNoResponse);
    nv::SendEvents().RefreshCnx(i);
    uint64_t start = nv::SystemMonotonicMs();
    while (nv::SystemMonotonicMs() - start < 2000) nv::SleepMs(100);
    SetState(i, CNX_IDLE);
    if (g_Context.UnitaryMode) nv::SendEvents().EnableStartStopButton(i, true);
}

bool ExportSelected(int i) {
    return g_SenderExport.AutoExport && g_SenderExport.CnxSelected[i];
}

// Everything the thread opened, released in the order of the clean-up.
void CleanUp(int i, SendContext& c, bool isTcp) {
    CnxRuntime& r = Rec(i);
    SetState(i, CNX_IDLE);
    if (g_SenderExport.AutoExport) {
        bool any = false;
        for (int j = 0; j < kSendCnxCount; ++j) {
            if (g_SenderExport.CnxSelected[j] && Rec(j).State.load(kRelaxed) != 0) any = true;
        }
        if (!any) nv::SendEvents().SetExportStatus(1);
    }
    if (Row(i).Generator.Dscp != 0) RemoveDSCPValue(&c.DscpHandles);
    if (c.Socket >= 0) {
        if (isTcp) {
            if (shutdown(c.Socket, SHUT_RDWR) != 0) {
                int e = nv::LastSocketError();
                if (e != nv::WSAENOTCONN)
                    WriteTrace(TRACE_ERROR, "NetVo:shutdown error %d on sock %d", e, c.Socket);
            }
        } else {
            if (Row(i).MulticastDestination && c.MulticastJoined == 1) {
                bool v6 = c.ResolvedDest.family == AF_INET6;
                int rc = v6 ? setsockopt(c.Socket, IPPROTO_IPV6, IPV6_DROP_MEMBERSHIP, &c.Membership6,
                                         sizeof c.Membership6)
                            : setsockopt(c.Socket, IPPROTO_IP, IP_DROP_MEMBERSHIP, &c.Membership4,
                                         sizeof c.Membership4);
                if (rc != 0) {
                    WriteTrace(TRACE_ERROR,
                               v6 ? "NetVo:setsockopt IPV6_DROP_MEMBERSHIP failed (%d)"
                                  : "NetVo:setsockopt IP_DROP_MEMBERSHIP failed (%d)",
                               nv::LastSocketError());
                } else {
                    WriteTrace(TRACE_SOCKOPT, v6 ? "NetVo:setsockopt IPV6_DROP_MEMBERSHIP"
                                                 : "NetVo:setsockopt IP_DROP_MEMBERSHIP");
                }
            }
            // Wakes an echo reader blocked on the socket.
            shutdown(c.Socket, SHUT_RDWR);
        }
    }
    nv::JoinEchoReader(i);
    if (c.Socket >= 0) {
        WriteTrace(TRACE_DETAIL, "NetVo:socket %d has been closed", c.Socket);
        nv::CloseSocket(c.Socket);
        c.Socket = -1;
    }
    if (c.DestFile >= 0) {
        WriteTrace(TRACE_DETAIL, "NetVo:Output file for cnx %d has been closed", i);
        close(c.DestFile);
        c.DestFile = -1;
    }
    if (c.SourceFile >= 0) {
        WriteTrace(TRACE_DETAIL, "NetVo:Input file for cnx %d has been closed", i);
        close(c.SourceFile);
        c.SourceFile = -1;
    }
    c.InUse.store(0, std::memory_order_release);
    if (!g_CnxThreadRunning && r.Running.load(kRelaxed) == 0) nv::SendEvents().EnableRow(i, true);
    WriteTrace(TRACE_ERROR, "Tx cnx %d - sent %e recv %e", i + 1,
               static_cast<double>(r.TxBytes.load(kRelaxed)), static_cast<double>(r.RxBytes.load(kRelaxed)));
    if (r.Running.load(kRelaxed) == 1 || r.ThreadAlive.load(kRelaxed) == 1) {
        r.Running.store(0, kRelaxed);
        r.ThreadAlive.store(0, kRelaxed);
        nv::SendEvents().ResetCnxButton(i);
    } else {
        nv::SendEvents().RefreshCnx(i);
    }
    WriteTrace(TRACE_DETAIL, "Ending thread for cnx %d", i + 1);
}

// Creates the socket of the row's protocol and family; -1 and the error (for
// ICMP also the status text that says what the process lacks).
int CreateSocket(int family, int32_t protocol, int* err, std::string* icmpFailure = nullptr) {
    if (protocol == nv::kProtocolTcp) return nv::OpenSocket(family, SOCK_STREAM, 0, err);
    if (protocol == nv::kProtocolUdp) return nv::OpenSocket(family, SOCK_DGRAM, 0, err);
    const nv::IcmpSocketResult icmp = nv::OpenIcmpSocket(family);  // raw, else a ping socket
    *err = icmp.error;
    if (icmp.fd < 0 && icmpFailure) *icmpFailure = nv::IcmpSocketFailureText(icmp);
    return icmp.fd;
}

// Binds the socket (step of the thread). False when the bind failed (the
// line is traced and exported).
bool BindSocket(int i, int fd, bool v6, const ResolvedAddress& dest, const InterfaceSelection& sel) {
    CnxParameters& row = Row(i);
    const int32_t protocol = row.Protocol;
    const uint16_t localPort = row.UseSourcePort ? static_cast<uint16_t>(row.SourcePort) : 0;
    const bool chosen = nv::FieldText(row.Interface) != "Undefined" && row.Interface[0] != '\0';
    const char* proto = protocol == nv::kProtocolTcp ? "TCP" : protocol == nv::kProtocolUdp ? "UDP" : "ICMP";
    if (v6) {
        const auto& d6 = reinterpret_cast<const sockaddr_in6&>(dest.addr);
        sockaddr_in6 local{};
        local.sin6_family = AF_INET6;
        local.sin6_port = htons(localPort);
        if (!chosen) {
            if (IsLinkLocal6(d6.sin6_addr)) {
                WriteTrace(TRACE_ERROR, protocol == nv::kProtocolTcp
                                            ? "Send Thread : no adapter specified, no bind IPv6 TCP"
                                        : protocol == nv::kProtocolUdp
                                            ? "Send Thread UDP IPv6: No adapter specified, no bind"
                                            : "Send Thread ICMPV6: No adapter specified, no bind");
                return true;
            }
            local.sin6_addr = in6addr_any;
        } else {
            std::memcpy(&local.sin6_addr, sel.Ipv6Address, 16);
            if (IsLinkLocal6(d6.sin6_addr))
                local.sin6_scope_id = sel.ZoneIndices[2];
            else if (IsSiteLocal6(d6.sin6_addr))
                local.sin6_scope_id = sel.ZoneIndices[5];
            else if (protocol != nv::kProtocolTcp && row.MulticastDestination)
                local.sin6_scope_id = sel.ZoneIndices[2];
        }
        if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0) return true;
        int e = nv::LastSocketError();
        std::string addr = IPv6ToText(local.sin6_addr);
        const char* cause = BindCause(e);
        if (cause)
            nv::ReportSendError(i,
                                "NetVo: Snd %s IPv6 Can't bind socket %d for cnx %d to %s port %d cause : %s",
                                proto, fd, i + 1, addr.c_str(), localPort, cause);
        else
            nv::ReportSendError(i,
                                "NetVo: Snd %s IPv6 Can't bind socket %d for cnx %d to %s port %d cause %d ",
                                proto, fd, i + 1, addr.c_str(), localPort, e);
        return false;
    }
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(localPort);
    local.sin_addr.s_addr = chosen ? sel.Ipv4Address : htonl(INADDR_ANY);
    if (protocol == nv::kProtocolTcp)
        WriteTrace(TRACE_EVENT, "Bind Adresse IPv4 : %s\n\r", IPv4ToText(local.sin_addr.s_addr));
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0) {
        if (protocol != nv::kProtocolTcp) {
            const auto* b = reinterpret_cast<const uint8_t*>(&local.sin_addr.s_addr);
            WriteTrace(TRACE_EVENT, "NetVo:Send bind socket %d for cnx %d to %d.%d.%d.%d port %d", fd, i + 1,
                       b[0], b[1], b[2], b[3], localPort);
        }
        return true;
    }
    int e = nv::LastSocketError();
    const auto* b = reinterpret_cast<const uint8_t*>(&local.sin_addr.s_addr);
    const char* name = protocol == nv::kProtocolTcp   ? "Snd TCP IPv4"
                       : protocol == nv::kProtocolUdp ? "Snd UDP IPV4"
                                                      : "Snd IMCP";
    const char* cause = BindCause(e);
    if (e == nv::WSAEINVAL)
        nv::ReportSendError(i, "NetVo: %s Can't bind socket %d for cnx %d to %s port %d cause : %s", name, fd,
                            i + 1, IPv4ToText(local.sin_addr.s_addr), localPort, cause);
    else if (cause)
        nv::ReportSendError(i, "NetVo: %s Can't bind socket %d for cnx %d to %d.%d.%d.%d port %d cause : %s",
                            name, fd, i + 1, b[0], b[1], b[2], b[3], localPort, cause);
    else
        nv::ReportSendError(i, "NetVo: %s Can't bind socket %d for cnx %d to %d.%d.%d.%d port %d cause %d ",
                            name, fd, i + 1, b[0], b[1], b[2], b[3], localPort, e);
    return false;
}

// The final trace of a connect that failed for good.
void ReportConnectFailure(int i, int e) {
    switch (e) {
        case nv::WSAENETDOWN:
            nv::ReportSendError(i, "NetVo:A socket operation encountered a dead network (Cnx #%2.2d)", i + 1);
            break;
        case nv::WSAENETUNREACH:
            nv::ReportSendError(
                i, "NetVo:A socket operation was attempted to an unreachable network (Cnx #%2.2d)", i + 1);
            break;
        case nv::WSAETIMEDOUT:
            nv::ReportSendError(
                i,
                "NetVo: A connection attempt failed because the connected party did not properly respond "
                "after a period of time, or established connection failed because connected host has "
                "failed to respond (Cnx #%2.2d)",
                i + 1);
            break;
        case nv::WSAECONNREFUSED:
            nv::ReportSendError(i,
                                "NetVo:No connection could be made because the target machine actively "
                                "refused it (Cnx #%2.2d)",
                                i + 1);
            break;
        default:
            nv::ReportSendError(i, "NetVo:SendWithLaw WaitForSingleOject err is %d for Cnx %d", e, i + 1);
    }
}

// Steps from the files to the send loop; returns when the thread must clean up.
void RunConnection(int i, SendContext& c) {
    CnxRuntime& r = Rec(i);
    CnxParameters& row = Row(i);
    GeneratorParameters& g = row.Generator;
    const int32_t protocol = row.Protocol;
    const bool unitary = g_Context.UnitaryMode != 0;
    InterfaceSelection sel = g_SenderInterfaces[i];

    // Received-data file.
    std::string dataFile(nv::FieldText(row.DataFileName));
    if (!dataFile.empty()) {
        c.DestFile = open(nv::FileSystemName(dataFile).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (c.DestFile < 0) {
            WriteTrace(TRACE_ERROR, "NetVo:Can't create destination file '%s' (err %d)", dataFile.c_str(),
                       errno);
            r.State.store(CNX_FAILED, kRelaxed);
            r.StatusShown.store(1, kRelaxed);
            r.SetStatusText(nv::FileStatusText(nv::kStrCantCreateReceivedFile, dataFile));
            return;
        }
        WriteTrace(TRACE_DETAIL, "NetVo:Destination file '%s' has been opened", dataFile.c_str());
    }
    // File to send.
    if (unitary && g.GeneratorType == GENERATOR_FILE && protocol != nv::kProtocolIcmp) {
        std::string src(nv::FieldText(g.FileToSend));
        c.SourceFile = src.empty() ? -1 : open(nv::FileSystemName(src).c_str(), O_RDONLY | O_CLOEXEC);
        if (c.SourceFile < 0) {
            WriteTrace(TRACE_ERROR, "NetVo:Can't open source file '%s' (err %d)", src.c_str(), errno);
            r.State.store(CNX_FAILED, kRelaxed);
            r.StatusShown.store(1, kRelaxed);
            r.SetStatusText(nv::FileStatusText(nv::kStrCantOpenFileToSend, src));
            return;
        }
        WriteTrace(TRACE_DETAIL, "NetVo:Source file '%s' has been opened", src.c_str());
    }
    // Volume law: -1 says that none is selected; nothing outside the table is read.
    if (protocol != nv::kProtocolIcmp && (!unitary || g.GeneratorType == GENERATOR_LAW)) {
        const int32_t law = unitary ? g.VolumeLawIndex : g_Context.AutoVolumeLawIndex;
        if (law < 0 || law >= nv::kLawCount) {
            WriteTrace(TRACE_ERROR, "NetVo:SendWithLaw volume law %d invalid for cnx %d", law, i + 1);
            r.State.store(CNX_FAILED, kRelaxed);
            r.StatusShown.store(1, kRelaxed);
            SetStatus(i, nv::kStrNoVolumeLaw);
            return;
        }
    }

    const bool v6 = c.ResolvedDest.family == AF_INET6;
    auto& d6 = reinterpret_cast<sockaddr_in6&>(c.ResolvedDest.addr);
    auto& d4 = reinterpret_cast<sockaddr_in&>(c.ResolvedDest.addr);
    if (protocol == nv::kProtocolUdp) {
        row.MulticastDestination =
            (v6 ? IsMulticast6(d6.sin6_addr) : IsMulticast4(d4.sin_addr.s_addr)) ? 1 : 0;
    }
    const bool multicast = protocol == nv::kProtocolUdp && row.MulticastDestination;

    if (protocol != nv::kProtocolTcp && protocol != nv::kProtocolUdp && protocol != nv::kProtocolIcmp) {
        // Only a context file can hold another value: the row cannot be sent.
        WriteTrace(TRACE_ERROR, "NetVo:Protocol %d invalid for cnx %d", protocol, i + 1);
        r.State.store(CNX_FAILED, kRelaxed);
        r.StatusShown.store(1, kRelaxed);
        SetStatus(i, nv::kStrNoResponse);
        return;
    }

    // Socket.
    int err = 0;
    std::string icmpFailure;
    int fd = CreateSocket(v6 ? AF_INET6 : AF_INET, protocol, &err, &icmpFailure);
    if (fd < 0) {
        if (protocol == nv::kProtocolTcp) {
            WriteTrace(TRACE_ERROR, "NetVo:Can't create TCP socket cause %d", err);
            SetStatus(i, nv::kStrCantCreateTcpSocket);
        } else if (protocol == nv::kProtocolUdp) {
            WriteTrace(TRACE_ERROR, "NetVo:Can't create UDP socket cause %d", err);
            SetStatus(i, nv::kStrCantCreateUdpSocket);
        } else {
            WriteTrace(
                TRACE_ERROR,
                v6 ? "NetVo:Can't create ICMPV6 socket cause %d" : "NetVo:Can't create ICMP socket cause %d",
                err);
            r.SetStatusText(icmpFailure);
        }
        r.State.store(CNX_FAILED, kRelaxed);
        r.StatusShown.store(1, kRelaxed);
        return;
    }
    c.Socket = fd;
    WriteTrace(TRACE_DETAIL,
               protocol == nv::kProtocolTcp   ? "NetVo:TCP Socket %d created"
               : protocol == nv::kProtocolUdp ? "NetVo:UDP Socket %d created"
               : v6                           ? "NetVo:ICMPV6 Socket %d created"
                                              : "NetVo:ICMP Socket %d created",
               fd);

    if (protocol == nv::kProtocolTcp && g_TcpNoDelay.load(kRelaxed) != 0) {
        int e = nv::SetIntOption(fd, IPPROTO_TCP, TCP_NODELAY, 1);
        if (e) {
            nv::ReportSendError(i, "NetVo:setsockopt TCP_NODELAY failed (%d)", e);
            return;
        }
        WriteTrace(TRACE_EVENT, "NetVo:setsockopt TCP_NODELAY done for %d", fd);
    }
    if (row.UseSourcePort) {
        // Set before the bind so that a source port can be taken again at once.
        int e = nv::SetIntOption(fd, SOL_SOCKET, SO_REUSEADDR, 1);
        if (e) {
            nv::ReportSendError(i, "NetVo:setsockopt SO_REUSEADDR failed (%d)", e);
            return;
        }
        WriteTrace(TRACE_EVENT, "NetVo:setsockopt SO_REUSEADDR done for Sender cnx %d", i + 1);
    }
    if (!BindSocket(i, fd, v6, c.ResolvedDest, sel)) return;

    // The settings dialog may rewrite these words while the thread reads them.
    int sndBuf = static_cast<int>(std::atomic_ref<uint32_t>(g_Context.SendBufferSize).load(kRelaxed));
    int rcvBuf = static_cast<int>(std::atomic_ref<uint32_t>(g_Context.ReceiveBufferSize).load(kRelaxed));
    if (int e = nv::SetIntOption(fd, SOL_SOCKET, SO_SNDBUF, sndBuf)) {
        nv::ReportSendError(i, "NetVo:setsockopt SO_SNDBUF for value %d failed (%d)", sndBuf, e);
        return;
    }
    if (int e = nv::SetIntOption(fd, SOL_SOCKET, SO_RCVBUF, rcvBuf)) {
        nv::ReportSendError(i, "NetVo:setsockopt SO_RCVBUF for value %d failed (%d)", rcvBuf, e);
        return;
    }
    WriteTrace(TRACE_DETAIL, "NetVo:SO options rcv %d snd %d applied on socket %d", rcvBuf, sndBuf, fd);

    // Type of service.
    if (v6) {
        WriteTrace(TRACE_ERROR, "NetVo:setsockopt IP_TOS (flow label) not available for IPv6");
    } else if (g.Dscp != 0) {
        sockaddr_in local{};
        socklen_t len = sizeof local;
        getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len);
        AddDSCPValue(fd, d4.sin_addr.s_addr, local.sin_port, row.Port, protocol, g.Dscp, &c.DscpHandles,
                     false);
    }

    // Broadcast and the outgoing multicast interface.
    if (protocol == nv::kProtocolUdp) {
        if (v6) {
            WriteTrace(TRACE_ERROR, "NetVo:setsockopt SO_BROADCAST not available anymore for IPv6");
        } else if (int e = nv::SetIntOption(fd, SOL_SOCKET, SO_BROADCAST, 1)) {
            WriteTrace(TRACE_ERROR, "NetVo:setsockopt SO_BROADCAST failed (%d)", e);
        }
    }
    const bool chosen = nv::FieldText(row.Interface) != "Undefined" && row.Interface[0] != '\0';
    if (chosen && (v6 ? IsMulticast6(d6.sin6_addr) : IsMulticast4(d4.sin_addr.s_addr))) {
        if (v6) {
            int e = nv::SetIntOption(fd, IPPROTO_IPV6, IPV6_MULTICAST_IF, sel.Ipv6IfIndex);
            if (e)
                WriteTrace(TRACE_ERROR, "NetVo:setsockopt IPV6_MULTICAST_IF for value %d failed (%d)",
                           sel.Ipv6IfIndex, e);
            else
                WriteTrace(TRACE_SOCKOPT, "NetVo:setsockopt IPV6_MULTICAST_IF for value %d", sel.Ipv6IfIndex);
        } else {
            in_addr ifAddr{sel.Ipv4Address};
            if (setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &ifAddr, sizeof ifAddr) != 0)
                WriteTrace(TRACE_ERROR, "NetVo:setsockopt IP_MULTICAST_IF for value %s failed (%d)",
                           IPv4ToText(sel.Ipv4Address), nv::LastSocketError());
            else
                WriteTrace(TRACE_SOCKOPT, "NetVo:setsockopt IP_MULTICAST_IF for value %s",
                           IPv4ToText(sel.Ipv4Address));
        }
    }

    // Destination.
    const uint16_t port = htons(static_cast<uint16_t>(row.Port));
    if (v6) {
        c.Dest6 = d6;
        c.Dest6.sin6_port = port;
        // A link-local destination needs its scope to be reachable.
        if (c.Dest6.sin6_scope_id == 0 && IsLinkLocal6(c.Dest6.sin6_addr))
            c.Dest6.sin6_scope_id = sel.ZoneIndices[2];
    } else {
        c.Dest4 = d4;
        c.Dest4.sin_port = port;
        WriteTrace(TRACE_EVENT, "Adresse IPv4 : %s\n\r", IPv4ToText(c.Dest4.sin_addr.s_addr));
    }
    const auto* db = reinterpret_cast<const uint8_t*>(&c.Dest4.sin_addr.s_addr);

    if (protocol == nv::kProtocolTcp) {
        nv::SendEvents().EnableStartStopButton(i, false);
        SetState(i, CNX_PENDING);
        if (int e = nv::SetIntOption(fd, SOL_SOCKET, SO_KEEPALIVE, 1)) {
            WriteTrace(TRACE_ERROR, "NetVo:SO_KEEPALIVE returns error %d on socket %d", e, fd);
            FailedConnect(i);
            return;
        }
        WriteTrace(TRACE_DETAIL, "NetVo:Sending connect TCP on socket %d for cnx %d to %d.%d.%d.%d port %d",
                   fd, i + 1, v6 ? 0 : db[0], v6 ? 0 : db[1], v6 ? 0 : db[2], v6 ? 0 : db[3], row.Port);
        const int32_t retries = g_TcpConnectRetryCounter.load(kRelaxed);
        for (int32_t k = 0;; ++k) {
            SetStatus(i, nv::kStrPending);
            r.StatusShown.store(0, kRelaxed);
            int e = v6 ? nv::ConnectWithTimeout(fd, reinterpret_cast<sockaddr*>(&c.Dest6), sizeof c.Dest6,
                                                kConnectTimeoutMs)
                       : nv::ConnectWithTimeout(fd, reinterpret_cast<sockaddr*>(&c.Dest4), sizeof c.Dest4,
                                                kConnectTimeoutMs);
            if (e == 0) {
                SetState(i, CNX_CONNECTED);
                WriteTrace(TRACE_DETAIL, "NetVo:Connect TCP to %d.%d.%d.%d port %d done on socket %d",
                           v6 ? 0 : db[0], v6 ? 0 : db[1], v6 ? 0 : db[2], v6 ? 0 : db[3], row.Port, fd);
                break;
            }
            if (k < retries) {
                WriteTrace(TRACE_ERROR, "NetVo:%d connect TCP failed cnx %d cause %d ", k + 1, i + 1, e);
                SetStatus(i, nv::kStrNoResponse);
                r.StatusShown.store(1, kRelaxed);
                nv::SleepMs(100);
                // A failed connect leaves the socket unusable for another try.
                int fresh = CreateSocket(v6 ? AF_INET6 : AF_INET, protocol, &err);
                if (fresh >= 0) {
                    nv::SetIntOption(fresh, SOL_SOCKET, SO_KEEPALIVE, 1);
                    if (row.UseSourcePort) nv::SetIntOption(fresh, SOL_SOCKET, SO_REUSEADDR, 1);
                    if (g_TcpNoDelay.load(kRelaxed) != 0)
                        nv::SetIntOption(fresh, IPPROTO_TCP, TCP_NODELAY, 1);
                    nv::SetIntOption(fresh, SOL_SOCKET, SO_SNDBUF, sndBuf);
                    nv::SetIntOption(fresh, SOL_SOCKET, SO_RCVBUF, rcvBuf);
                    if (!v6 && g.Dscp != 0) nv::SetIntOption(fresh, IPPROTO_IP, IP_TOS, (g.Dscp & 0x3F) << 2);
                    nv::CloseSocket(fd);
                    fd = fresh;
                    c.Socket = fd;
                    if (!BindSocket(i, fd, v6, c.ResolvedDest, sel)) return;
                }
                continue;
            }
            ReportConnectFailure(i, e);
            FailedConnect(i);
            return;
        }
    } else {
        if (protocol == nv::kProtocolUdp && !multicast) {
            if (v6)
                WriteTrace(TRACE_DETAIL, "NetVo:No Connect for UDP IPv6 to %s port %d on socket %d",
                           IPv6ToText(c.Dest6.sin6_addr).c_str(), row.Port, fd);
            else
                WriteTrace(TRACE_DETAIL, "NetVo:No Connect for UDP IPv4 to %d.%d.%d.%d port %d on socket %d",
                           db[0], db[1], db[2], db[3], row.Port, fd);
        }
        SetState(i, CNX_CONNECTED);
    }

    if (ExportSelected(i)) nv::SendEvents().SetExportStatus(2);

    // From here on the socket is non-blocking; sends wait for room themselves.
    c.BytesReceived.store(0, kRelaxed);
    c.RecvFlags = 0;
    nv::SetNonBlocking(fd, true);
    c.FdWriteSeen = protocol == nv::kProtocolTcp ? 0 : 1;
    if (protocol == nv::kProtocolTcp) {
        uint32_t ev = 0;
        if (!WaitForStateSend(i, &ev)) return;
    }

    // Multicast membership.
    if (multicast) {
        if (v6) {
            c.Membership6.ipv6mr_multiaddr = c.Dest6.sin6_addr;
            c.Membership6.ipv6mr_interface = static_cast<unsigned>(sel.Ipv6IfIndex);
            if (setsockopt(fd, IPPROTO_IPV6, IPV6_ADD_MEMBERSHIP, &c.Membership6, sizeof c.Membership6) !=
                0) {
                WriteTrace(TRACE_ERROR, "NetVo:setsockopt IPV6_ADD_MEMBERSHIP to x%x failed (%d)", 0,
                           nv::LastSocketError());
            } else {
                WriteTrace(TRACE_SOCKOPT, "NetVo:setsockopt IPV6_ADD_MEMBERSHIP");
                c.MulticastJoined = 1;
            }
        } else {
            c.Membership4.imr_multiaddr = c.Dest4.sin_addr;
            c.Membership4.imr_interface.s_addr = chosen ? sel.Ipv4Address : htonl(INADDR_ANY);
            if (setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &c.Membership4, sizeof c.Membership4) != 0) {
                WriteTrace(TRACE_ERROR, "NetVo:setsockopt IP_ADD_MEMBERSHIP to x%x failed (%d)",
                           ntohl(c.Dest4.sin_addr.s_addr), nv::LastSocketError());
            } else {
                WriteTrace(TRACE_SOCKOPT, "NetVo:setsockopt IP_ADD_MEMBERSHIP");
                c.MulticastJoined = 1;
            }
        }
    }

    // Hop limit or TTL.
    if (g.Ttl != 0) {
        int level = v6 ? IPPROTO_IPV6 : IPPROTO_IP;
        int name = v6 ? (multicast ? IPV6_MULTICAST_HOPS : IPV6_UNICAST_HOPS)
                      : (multicast ? IP_MULTICAST_TTL : IP_TTL);
        const char* what = v6 ? (multicast ? "IPV6_MULTICAST_HOPS" : "IPV6_UNICAST_HOPS")
                              : (multicast ? "IP_MULTICAST_TTL" : "IP_TTL");
        if (int e = nv::SetIntOption(fd, level, name, g.Ttl))
            WriteTrace(TRACE_ERROR, "NetVo:setsockopt %s for value %d failed (%d)", what, g.Ttl, e);
        else
            WriteTrace(TRACE_SOCKOPT,
                       multicast ? "NetVo:setsockopt %s value %d " : "NetVo:setsockopt %s value %d", what,
                       g.Ttl);
    }

    // The send loop.
    g_SendLoopCount.fetch_add(1, kRelaxed);
    int result = 0;
    if (protocol == nv::kProtocolIcmp) {
        result = SendWithICMP(fd, i);
    } else {
        c.DelayCredit = 0;
        int32_t type = unitary ? g.GeneratorType : GENERATOR_LAW;
        if (type == GENERATOR_LAW)
            result = SendWithLaw(fd, i);
        else if (type == GENERATOR_PACKETS)
            result = SendWithGenerator(fd, i);
        else if (type == GENERATOR_FILE)
            result = SendWithFile(fd, i);
    }
    if ((result == 1 && r.RxBytes.load(kRelaxed) != 0) ||
        (protocol == nv::kProtocolUdp && r.State.load(kRelaxed) != CNX_RESET)) {
        SetState(i, CNX_VOLUME_DONE);
        if (unitary) nv::SendEvents().UpdateStopAllButton();
        if (protocol == nv::kProtocolTcp) {
            const auto wait = static_cast<int32_t>(std::atomic_ref<uint32_t>(g_Context.TcpEchoTimeout).load(kRelaxed));
            WriteTrace(TRACE_DETAIL, "NetVo:TCP waiting echo %d ms", static_cast<int>(wait));
            RecvCb(i, wait, 0);
        } else {
            const auto wait = static_cast<int32_t>(std::atomic_ref<uint32_t>(g_Context.UdpEchoTimeout).load(kRelaxed));
            WriteTrace(TRACE_DETAIL, "NetVo:UDP waiting echo %d ms", static_cast<int>(wait));
            c.BytesReceived.store(0, kRelaxed);
            RecvCb(i, wait, 0);
            uint32_t late = c.BytesReceived.load(kRelaxed);
            if (late != 0) AddSenderRx(i, static_cast<int32_t>(late));
        }
        nv::SendEvents().SetStartStopText(i, nv::StartButtonText(i));
    }
    g_SendLoopCount.fetch_sub(1, kRelaxed);
}

}  // namespace

void SendThread(int i) {
    WriteTrace(TRACE_DETAIL, "Starting send thread for cnx %d", i + 1);
    if (i < 0 || i >= kSendCnxCount) return;
    SendContext& c = g_SendContexts[i];
    uint8_t expected = 0;
    if (!c.InUse.compare_exchange_strong(expected, 1, std::memory_order_acq_rel)) {
        WriteTrace(TRACE_ERROR, "NetVo:Context %d is already used", i);
        return;
    }
    nv::ClearSendContext(c);
    c.InUse.store(1, std::memory_order_relaxed);
    CnxParameters& row = Row(i);
    std::string host(nv::FieldText(row.Address));
    bool resolved = ResolveAddress(host.c_str(), 2009, row.Protocol == nv::kProtocolTcp ? 1 : 0,
                                   &c.ResolvedDest, nullptr, row.IpVersion);

    if (g_StartHook) g_StartHook(i);
    // A start that its starter gave up on (it waited too long) ends here,
    // before it touches the record or sends anything.
    int waiting = kAckWaiting;
    if (!g_slots[i].ack.compare_exchange_strong(waiting, kAckDone, std::memory_order_acq_rel)) {
        WriteTrace(TRACE_ERROR, "NetVo:Start of cnx %d was given up, nothing is sent", i + 1);
        c.InUse.store(0, std::memory_order_release);
        return;
    }

    // Reset and acknowledge.
    CnxRuntime& r = Rec(i);
    nv::ClearCnxRuntime(r);
    nv::SetCnxNoValues(r);
    r.State.store(CNX_PENDING, kRelaxed);
    SetStatus(i, nv::kStrPending);
    r.PreviousState.store(0, kRelaxed);
    r.RttValid.store(0, kRelaxed);
    r.ThreadAlive.store(1, kRelaxed);
    r.Running.store(1, std::memory_order_seq_cst);
    // A stop asked for right after the acknowledge must not be undone by the
    // line above: the stopper sets the event before clearing Running.
    if (c.StopEvent.IsSet()) r.Running.store(0, std::memory_order_seq_cst);

    const bool tcp = row.Protocol == nv::kProtocolTcp;
    if (!resolved) {
        // The destination no longer resolves: end the start like a failed socket.
        WriteTrace(TRACE_ERROR, "NetVo:Can't resolve destination '%s' for cnx %d", host.c_str(), i + 1);
        r.State.store(CNX_FAILED, kRelaxed);
        r.StatusShown.store(1, kRelaxed);
        SetStatus(i, nv::kStrNoResponse);
    } else {
        RunConnection(i, c);
    }
    CleanUp(i, c, tcp);
}

namespace {
bool Acknowledged(int i) {
    return Rec(i).Running.load(std::memory_order_acquire) == 1 ||
           g_slots[i].ack.load(std::memory_order_acquire) == kAckDone;
}
}  // namespace

int WaitSendStartAcknowledge(int i) {
    if (i < 0 || i >= kSendCnxCount) return 0;
    uint64_t start = nv::SystemMonotonicMs();
    while (nv::SystemMonotonicMs() - start < static_cast<uint64_t>(START_ACK_TIMEOUT_MS)) {
        if (Acknowledged(i)) return 1;
        nv::SleepMs(START_ACK_POLL_MS);
    }
    if (Acknowledged(i)) return 1;
    WriteTrace(TRACE_ERROR, "Start acknowledge timeout for send cnx %d", i + 1);
    return 0;
}

namespace nv {

bool WaitSendThreadEnd(int i, int timeoutMs) {
    if (i < 0 || i >= kSendCnxCount) return true;
    SendThreadSlot& s = g_slots[i];
    std::lock_guard<std::mutex> g(s.lock);
    if (!s.thread.joinable()) return true;
    if (s.done.Wait(timeoutMs) != WaitResult::Signalled) return false;
    s.thread.join();
    return true;
}

bool IsSendThreadActive(int i) {
    if (i < 0 || i >= kSendCnxCount) return false;
    return !g_slots[i].done.IsSet();
}

int StartSendCnx(int i) {
    if (i < 0 || i >= kSendCnxCount) return kStartNoThread;
    // A restart waits for the previous thread of the connection.
    if (!WaitSendThreadEnd(i, 5000)) return kStartNoThread;
    if (Row(i).Protocol == kProtocolSctp) {
        // An SCTP row gets no thread, only its mark.
        ClearCnxRuntime(Rec(i));
        Rec(i).SctpStarted.store(1, std::memory_order_relaxed);
        return kStartOk;
    }
    SendThreadSlot& s = g_slots[i];
    {
        std::lock_guard<std::mutex> g(s.lock);
        ClearCnxRuntime(Rec(i));
        g_SendContexts[i].StopEvent.Reset();
        s.done.Reset();
        s.ack.store(kAckWaiting, std::memory_order_relaxed);
        try {
            s.thread = std::thread([i, &s] {
                SendThread(i);
                s.done.Set();
            });
        } catch (const std::system_error&) {
            s.done.Set();
            return kStartNoThread;
        }
    }
    if (!WaitSendStartAcknowledge(i)) {
        int waiting = kAckWaiting;
        // Acknowledged between the last look and now: the start holds.
        if (!s.ack.compare_exchange_strong(waiting, kAckGivenUp, std::memory_order_acq_rel)) return kStartOk;
        Rec(i).Running.store(0, kRelaxed);
        g_SendContexts[i].StopEvent.Set();
        return kStartNoAcknowledge;
    }
    return kStartOk;
}

void SetSendThreadStartHook(std::function<void(int)> hook) { g_StartHook = std::move(hook); }

void StopSendCnx(int i) {
    if (i < 0 || i >= kSendCnxCount) return;
    // The event first: a thread that has just raised Running looks at it next.
    g_SendContexts[i].StopEvent.Set();
    Rec(i).Running.store(0, std::memory_order_seq_cst);
}

void StopAllSendCnxAndWait(int timeoutMs) {
    for (int i = 0; i < kSendCnxCount; ++i) StopSendCnx(i);
    for (int i = 0; i < kSendCnxCount; ++i) WaitSendThreadEnd(i, timeoutMs);
}

}  // namespace nv
