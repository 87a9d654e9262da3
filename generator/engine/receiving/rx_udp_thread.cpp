// The thread that serves one started UDP receiver row.
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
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
#include "generator/statistics/runtime_statistics.h"
#include "platform/net/socket.h"
#include "platform/net/socket_error.h"
#include "platform/text/fixed_text.h"
#include "platform/text/file_name.h"
#include "platform/time/clock.h"

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

// Opens the received-data file of the File modes; false (after the report)
// when it cannot be created.
bool OpenDestFile(int i, RecvContext& x, const nv::RxRowSetup& row, const char* traceFormat) {
    const int32_t mode = row.Params.WorkingMode;
    const std::string name(nv::FieldText(row.Params.DataFileName));
    if ((mode != nv::kModeAbsorberFile && mode != nv::kModeEchoerFile) || name.empty()) return true;
    x.DestFile = open(nv::FileSystemName(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (x.DestFile < 0) {
        const int err = errno;
        const std::string text =
            nv::Format("Can't create destination file '%s' - connection aborted", name.c_str());
        WriteTrace(TRACE_ERROR, traceFormat, text.c_str(), err);
        nv::RxEvents().ShowError(text, nv::Format("Netvolley V2 Zentrel - Connection #%2.2d", i + 1));
        return false;
    }
    return true;
}

bool Keep(const RecvContext& x) {
    return g_Receiving.load(kRelaxed) && x.InUse.load(kRelaxed);
}

}  // namespace

namespace nv {
bool OpenRxDestFile(int i, RecvContext& x, const RxRowSetup& row, const char* traceFormat) {
    return OpenDestFile(i, x, row, traceFormat);
}
}  // namespace nv

void RcvUDP(int i) {
    WriteTrace(TRACE_EVENT, "Starting Recv UDP thread for cnx %d", i + 1);
    if (i < 0 || i >= 16) return;
    RecvContext& x = g_RecvContexts[i];
    if (x.InUse.load(kRelaxed)) {
        WriteTrace(TRACE_ERROR, "NetVo:RcvUDP Context %d is already used", i);
        return;
    }
    const nv::RxRowSetup row = [&] {
        std::lock_guard<std::mutex> g(g_AcceptLock);
        nv::ClaimRecvContext(x, i);
        return nv::g_RxRows[i];
    }();
    RxCnxRuntime& rt = g_RuntimeStatistics.RxCnx[i];
    x.ResolvedSource = row.Source;
    x.WorkingMode = row.Params.WorkingMode;
    const CnxParameters& p = row.Params;

    // Acknowledge.
    nv::ClearRxCnxRuntime(rt, true);
    rt.Active.store(1, kRelaxed);
    rt.Receiving.store(1, std::memory_order_release);
    g_RecvThreadCount.fetch_add(1, kRelaxed);

    int sock = -1;
    const bool v6 = row.IsIPv6;
    do {
        if (!row.Prepared || (!row.Source.Any && !row.Source.Resolved)) {
            // A source filter that could not be set up accepts nobody.
            WriteTrace(TRACE_ERROR, "NetVo:RcvUDP source address of cnx %d cannot be resolved", i + 1);
            rt.Status.store(RX_STATUS_SOURCE_INVALID, kRelaxed);
            rt.InUse.store(0, kRelaxed);
            break;
        }
        if (!OpenDestFile(i, x, row, "NetVo:RcvUDP %s (err %d)")) break;
        if (x.DestFile >= 0)
            WriteTrace(TRACE_DETAIL, "NetVo:Destination file '%s' has been opened",
                       std::string(nv::FieldText(p.DataFileName)).c_str());
        int err = 0;
        sock = nv::OpenSocket(v6 ? AF_INET6 : AF_INET, SOCK_DGRAM, 0, &err);
        if (sock < 0) {
            WriteTrace(TRACE_ERROR,
                       v6 ? "NetVo:RcvUDP IPv6 Can't create socket cause %d"
                          : "NetVo:RcvUDP Can't create socket cause %d",
                       err);
            break;
        }
        WriteTrace(TRACE_DETAIL,
                   v6 ? "NetVo:RcvUDP IPv6 Socket %d created for Cnx %d"
                      : "NetVo:RcvUDP Socket %d created for Cnx %d",
                   sock, i + 1);
        x.Socket.store(sock, kRelaxed);
        x.IsIPv6 = v6 ? 1 : 0;
        const nv::BufferOptionTexts texts =
            v6 ? nv::BufferOptionTexts{"NetVo:RcvUDP IPv6 setsockopt SO_SNDBUF for value %d failed (%d)",
                                       "NetRx:RcvUDP IPv6 setsockopt SO_RCVBUF for value %d failed (%d)",
                                       "NetVo:setsockopt SO_REUSEADDR done for UDPv6 cnx %d",
                                       "NetVo:RcvUDP IPv6 SO options rcv %d snd %d applied on socket %d"}
               : nv::BufferOptionTexts{"NetVo:RcvUDP setsockopt SO_SNDBUF for value %d failed (%d)",
                                       "NetRx:RcvUDP setsockopt SO_RCVBUF for value %d failed (%d)",
                                       "NetVo:setsockopt SO_REUSEADDR done for UDPv4 cnx %d",
                                       "NetVo:RcvUDP SO options rcv %d snd %d applied on socket %d"};
        if (!nv::ApplyRxBufferOptions(sock, i, texts)) break;

        const bool multicastSource = !row.Source.Any && row.Source.IsMulticast();
        if (v6) {
            sockaddr_in6 a{};
            a.sin6_family = AF_INET6;
            a.sin6_port = htons(static_cast<uint16_t>(p.Port));
            if (!row.Source.Any) {
                a.sin6_addr = multicastSource ? row.Source.V6 : row.Itf.Ipv6;
                if (row.Itf.Defined)
                    a.sin6_scope_id =
                        nv::ScopeFor(row.Source.Resolved ? row.Source.V6 : row.Itf.Ipv6, row.Itf, true);
            }
            if (bind(sock, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
                nv::RxReportBindFailure(
                    i,
                    nv::Format("NetVo:Rcv UDP IPv6 Can't bind socket %d for cnx %d to %s port %d", sock,
                               i + 1, nv::Ipv6Text(a.sin6_addr).c_str(), p.Port),
                    nv::LastSocketError(), true);
                break;
            }
            WriteTrace(TRACE_ERROR, "NetVo:Rcv UDP bind on port %d done on socket %d for cnx %d", p.Port,
                       sock, i + 1);
            if (multicastSource) {
                if (row.Itf.Defined) {
                    if (int e =
                            nv::SetIntOption(sock, IPPROTO_IPV6, IPV6_MULTICAST_IF, int(row.Itf.Ipv6IfIndex)))
                        WriteTrace(TRACE_ERROR, "NetVo:setsockopt IPV6_MULTICAST_IF for value %d failed (%d)",
                                   int(row.Itf.Ipv6IfIndex), e);
                    else
                        WriteTrace(TRACE_SOCKOPT, "NetVo:setsockopt IPV6_MULTICAST_IF for value %d",
                                   int(row.Itf.Ipv6IfIndex));
                }
                x.Membership6.ipv6mr_multiaddr = row.Source.V6;
                x.Membership6.ipv6mr_interface = row.Itf.Ipv6IfIndex;
                if (setsockopt(sock, IPPROTO_IPV6, IPV6_JOIN_GROUP, &x.Membership6, sizeof x.Membership6) !=
                    0) {
                    WriteTrace(
                        TRACE_ERROR, "NetVo:setsockopt IPV6_ADD_MEMBERSHIP to %s on interface %d failed (%d)",
                        nv::Ipv6Text(row.Source.V6).c_str(), int(row.Itf.Ipv6IfIndex), nv::LastSocketError());
                } else {
                    WriteTrace(TRACE_SOCKOPT, "NetVo:setsockopt IPV6_ADD_MEMBERSHIP");
                    x.MulticastJoined = 1;
                }
            }
        } else {
            x.PeerAddr4.sin_family = AF_INET;
            x.PeerAddr4.sin_port = htons(static_cast<uint16_t>(p.Port));
            x.PeerAddr4.sin_addr.s_addr = row.Itf.Defined ? row.Itf.Ipv4 : htonl(INADDR_ANY);
            // Here a socket bound to an interface address does not see the
            // datagrams of a group: a group's row binds to the group itself.
            if (multicastSource) x.PeerAddr4.sin_addr = row.Source.V4;
            const uint32_t ba = x.PeerAddr4.sin_addr.s_addr;
            const auto* b = reinterpret_cast<const uint8_t*>(&ba);
            if (bind(sock, reinterpret_cast<sockaddr*>(&x.PeerAddr4), sizeof x.PeerAddr4) != 0) {
                nv::RxReportBindFailure(
                    i,
                    nv::Format("NetVo:Rcv UDP IPv4 Can't bind socket %d for cnx %d to %d.%d.%d.%d port %d",
                               sock, i + 1, b[0], b[1], b[2], b[3], p.Port),
                    nv::LastSocketError(), true);
                break;
            }
            WriteTrace(TRACE_DETAIL, "NetVo:Rcv UDP bind socket %d for cnx %d to %d.%d.%d.%d port %d", sock,
                       i + 1, b[0], b[1], b[2], b[3], p.Port);
            if (multicastSource) {
                if (row.Itf.Defined) {
                    in_addr itf{row.Itf.Ipv4};
                    if (setsockopt(sock, IPPROTO_IP, IP_MULTICAST_IF, &itf, sizeof itf) != 0)
                        WriteTrace(TRACE_ERROR, "NetVo:setsockopt IP_MULTICAST_IF for value %s failed (%d)",
                                   nv::Ipv4Text(row.Itf.Ipv4).c_str(), nv::LastSocketError());
                    else
                        WriteTrace(TRACE_SOCKOPT, "NetVo:setsockopt IP_MULTICAST_IF for value %s",
                                   nv::Ipv4Text(row.Itf.Ipv4).c_str());
                }
                x.Membership4.imr_multiaddr = row.Source.V4;
                x.Membership4.imr_interface.s_addr = row.Itf.Defined ? row.Itf.Ipv4 : htonl(INADDR_ANY);
                if (setsockopt(sock, IPPROTO_IP, IP_ADD_MEMBERSHIP, &x.Membership4, sizeof x.Membership4) !=
                    0) {
                    WriteTrace(TRACE_ERROR, "NetVo:setsockopt IP_ADD_MEMBERSHIP to x%x failed (%d)",
                               row.Source.V4.s_addr, nv::LastSocketError());
                } else {
                    WriteTrace(TRACE_SOCKOPT, "NetVo:setsockopt IP_ADD_MEMBERSHIP");
                    x.MulticastJoined = 1;
                }
            }
        }
        nv::ApplyRxTos(sock, i, v6);
        if (v6) {
            WriteTrace(TRACE_ERROR, "NetVo:setsockopt SO_BROADCAST not available anymore for IPv6");
        } else if (int e = nv::SetIntOption(sock, SOL_SOCKET, SO_BROADCAST, 1)) {
            WriteTrace(TRACE_ERROR, "NetVo:setsockopt SO_BROADCAST failed (%d)", e);
        }
        nv::ApplyRxTtl(sock, i, v6, p.MulticastDestination != 0, p.Generator.Ttl);
        if (int e = nv::SetNonBlocking(sock, true)) {
            WriteTrace(TRACE_ERROR, "NetRx:WsaEvent-2 (%d)", e);
            break;
        }
        x.FdWriteSeen = 0;
        x.BytesReceived = 0;
        nv::RxEvents().RefreshCnx(i);

        // Wait loop: one receive per report, echoed at once in the Echoer modes.
        while (Keep(x)) {
            pollfd fds[2] = {{sock, POLLIN, 0}, {nv::ReceiverWakeFd(), POLLIN, 0}};
            const int r = poll(fds, 2, UDP_RECEIVE_WAIT_MS);
            if (r < 0) {
                if (errno == EINTR) continue;
                WriteTrace(TRACE_ERROR, "NetVo:Rcv UDP WaitForSingleObject ret %d", r);
                WriteTrace(TRACE_ERROR, "NetVo:Rcv UDP LastError is %d", nv::LastSocketError());
                break;
            }
            if (r == 0 || !(fds[0].revents & (POLLIN | POLLERR))) continue;
            WriteTrace(TRACE_EVENT, "NetVo:RTh UDP Event x%x for cnx %d", unsigned(fds[0].revents), i + 1);
            // Drain what is there, a bounded number at a time so a stop is seen.
            for (int k = 0; k < 256 && Keep(x); ++k) {
                int error = 0;
                if (x.WorkingMode == nv::kModeGenerator) x.FirstReceiveTime = nv::TickMs32();
                const nv::RxOutcome o = nv::RxReceiveOnce(i, &error);
                if (o == nv::RxOutcome::NothingYet) break;
                if (o == nv::RxOutcome::Failed) {
                    WriteTrace(TRACE_ERROR, "NetVo:Rcv UDP receive failed cause %d for cnx %d", error, i + 1);
                    break;
                }
                if (o != nv::RxOutcome::Accounted) continue;
                if (x.WorkingMode == nv::kModeEchoer || x.WorkingMode == nv::kModeEchoerFile) {
                    SendEcho(i);
                } else if (x.WorkingMode == nv::kModeGenerator) {
                    if (nv::RxGenerateFn generate = nv::RxGenerate()) generate(i);
                }
            }
        }
    } while (false);

    // End.
    if (x.SourceFile >= 0) {
        WriteTrace(TRACE_DETAIL, "NetVo:Input file for cnx %d has been closed", i);
        close(x.SourceFile);
        x.SourceFile = -1;
    }
    if (sock >= 0) {
        if (x.MulticastJoined) {
            if (v6) {
                if (setsockopt(sock, IPPROTO_IPV6, IPV6_LEAVE_GROUP, &x.Membership6, sizeof x.Membership6) !=
                    0)
                    WriteTrace(TRACE_ERROR, "NetVo:setsockopt IPV6_DROP_MEMBERSHIP failed (%d)",
                               nv::LastSocketError());
                else
                    WriteTrace(TRACE_SOCKOPT, "NetVo:setsockopt IPV6_DROP_MEMBERSHIP");
            } else {
                if (setsockopt(sock, IPPROTO_IP, IP_DROP_MEMBERSHIP, &x.Membership4, sizeof x.Membership4) !=
                    0)
                    WriteTrace(TRACE_ERROR, "NetRx:setsockopt IP_DROP_MEMBERSHIP failed (%d)",
                               nv::LastSocketError());
                else
                    WriteTrace(TRACE_SOCKOPT, "NetRx:setsockopt IP_DROP_MEMBERSHIP");
            }
            x.MulticastJoined = 0;
        }
        WriteTrace(TRACE_DETAIL, "NetVo:RcvUDP socket %d has been closed", sock);
        nv::CloseSocket(sock);
    }
    if (x.DestFile >= 0) {
        WriteTrace(TRACE_DETAIL, "NetVo:Output file for cnx %d has been closed", i);
        close(x.DestFile);
        x.DestFile = -1;
    }
    WriteTrace(TRACE_ERROR, "Rx cnx %d UDP - Receive %e Echoed(or Sent by Abs. Gen.) %e", i + 1,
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
    if (nv::RxEvents().PageExists()) nv::RxEvents().RefreshCnx(i);
    nv::RxExportEndCheck();
    WriteTrace(TRACE_DETAIL, "Ending Rx UDP thread for cnx %d", i + 1);
}
