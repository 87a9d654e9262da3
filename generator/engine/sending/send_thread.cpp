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

#include "platform/log/report_event.h"
#include "platform/log/trace.h"
#include "generator/engine/address.h"
#include "generator/engine/dscp_marking.h"
#include "generator/engine/icmp/icmp_sender.h"
#include "generator/engine/icmp/icmp_socket.h"
#include "generator/engine/interfaces.h"
#include "generator/engine/sending/send_context.h"
#include "generator/engine/sending/send_events.h"
#include "generator/engine/sending/law_choice_rule.h"
#include "generator/engine/sending/packet_size_rule.h"
#include "generator/engine/sending/peer_reset.h"
#include "generator/config/row_value_rules.h"
#include "generator/engine/sending/send_loops.h"
#include "generator/engine/sending/send_status_texts.h"
#include "generator/statistics/export/export_file.h"
#include "generator/engine/sending/snd_recv_thread.h"
#include "generator/engine/sending/stream_end.h"
#include "generator/config/context_record.h"
#include "generator/settings/settings_values.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/net/socket.h"
#include "platform/net/buffer_size.h"
#include "platform/net/socket_error.h"
#include "platform/text/fixed_text.h"
#include "platform/text/file_name.h"
#include "platform/text/user_file.h"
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

// A new state, its START or END export line at once (a state that lasts less
// than one refresh period has its line too), then the page's refresh.
void SetState(int i, int32_t state) {
    Rec(i).State.store(state, kRelaxed);
    nv::NoteSenderRowChange();
    nv::SendEvents().WriteEventLine(i);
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

// A connection that cannot go on: state "failed", its status shown with text.
// detail: what the text cannot say in the row (the row's tooltip shows it).
// The text first, so that whoever sees the state finds its text; the mark
// after the state, so that a list that read the connected state just before
// and clears the mark finds the new state when it looks again.
void ShowFailure(int i, std::string_view text, std::string_view detail = {}) {
    CnxRuntime& r = Rec(i);
    r.SetStatusText(text, detail);
    r.State.store(CNX_FAILED, std::memory_order_seq_cst);
    r.StatusShown.store(1, std::memory_order_seq_cst);
    r.StartFailed.store(1, std::memory_order_release);
    nv::NoteSenderRowChange();
}

// How long a failed start shows its state "failed" before the row is idle.
constexpr int kFailureShownMs = 2000;

// The failed-connect path: state 3 with the text for 2 seconds, then 0.
void FailedConnect(int i, const std::string& text = nv::SendStatusText(nv::kStrNoResponse)) {
    ShowFailure(i, text);
    nv::SendEvents().RefreshCnx(i);
    uint64_t start = nv::SystemMonotonicMs();
    while (nv::SystemMonotonicMs() - start < kFailureShownMs) nv::SleepMs(100);
    SetState(i, CNX_IDLE);
    if (g_Context.UnitaryMode) nv::SendEvents().EnableStartStopButton(i, true);
}

// A start that cannot send its first packet looks like a failed connect:
// state "failed" with its text for 2 seconds (a Stop ends that wait), then
// idle with the text still shown. The caller has written the ERROR line.
void FailedStart(int i, std::string_view text, std::string_view detail = {}) {
    ShowFailure(i, text, detail);
    nv::SendEvents().RefreshCnx(i);
    g_SendContexts[i].StopEvent.Wait(kFailureShownMs);
    SetState(i, CNX_IDLE);
}

bool ExportSelected(int i) {
    return g_SenderExport.AutoExport && g_SenderExport.CnxSelected[i];
}

// The end of a datagram socket: the group left, an echo reader woken and
// joined.
void EndDatagrams(int i, SendContext& c) {
    if (c.Socket >= 0) {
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
                WriteTrace(TRACE_SOCKOPT,
                           v6 ? "NetVo:setsockopt IPV6_DROP_MEMBERSHIP" : "NetVo:setsockopt IP_DROP_MEMBERSHIP");
            }
        }
        // Wakes an echo reader blocked on the socket.
        shutdown(c.Socket, SHUT_RDWR);
    }
    nv::JoinEchoReader(i);
}

// Everything the thread opened, released in the order of the clean-up. A
// stream is ended in order first (stream_end.h); a reset's state is held
// for its time (peer_reset.h) before the row is idle.
void CleanUp(int i, SendContext& c, bool isTcp) {
    CnxRuntime& r = Rec(i);
    if (isTcp)
        nv::EndTcpStream(i, c);
    else
        EndDatagrams(i, c);
    nv::ClosePeerReset(i);
    SetState(i, CNX_IDLE);
    if (g_SenderExport.AutoExport) {
        bool any = false;
        for (int j = 0; j < kSendCnxCount; ++j) {
            if (g_SenderExport.CnxSelected[j] && Rec(j).State.load(kRelaxed) != 0) any = true;
        }
        // "Export is enabled", unless the export stopped on a problem meanwhile.
        if (!any) nv::SendEvents().SetExportStatus(nv::kExportStatusEnabledUnlessStopped);
    }
    if (Row(i).Generator.Dscp != 0) RemoveDSCPValue(&c.DscpHandles);
    if (c.Socket >= 0 && isTcp && shutdown(c.Socket, SHUT_RDWR) != 0) {
        int e = nv::LastSocketError();
        if (e != nv::WSAENOTCONN) WriteTrace(TRACE_ERROR, "NetVo:shutdown error %d on sock %d", e, c.Socket);
    }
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
// ICMP also what the attempt gave, which says what the process lacks).
int CreateSocket(int family, int32_t protocol, int* err, nv::IcmpSocketResult* icmpResult = nullptr) {
    if (protocol == nv::kProtocolTcp) return nv::OpenSocket(family, SOCK_STREAM, 0, err);
    if (protocol == nv::kProtocolUdp) return nv::OpenSocket(family, SOCK_DGRAM, 0, err);
    nv::IcmpSocketResult icmp = nv::OpenIcmpSocket(family);  // raw, else a ping socket
    *err = icmp.error;
    const int fd = icmp.fd;
    if (icmpResult) *icmpResult = std::move(icmp);
    return fd;
}

// An echo row without an ICMP socket: the row shows string 250, its tooltip
// what to change; the trace and the event log have the whole explanation,
// the export its ERROR line as for every failed start.
void FailedIcmpSocket(int i, const nv::IcmpSocketResult& icmp) {
    const std::string text = nv::IcmpSocketFailureText(icmp);
    const std::string whole = "Connection #" + std::to_string(i + 1) + ": " + text;
    WriteTrace(TRACE_ERROR, "%s", whole.c_str());
    MyReportEvent(whole.c_str());
    nv::SendEvents().WriteErrorLine(i, text);
    FailedStart(i, nv::SendStatusText(nv::kStrCantCreatePingSocket), nv::IcmpSocketMissingText(icmp));
}

// A source port that only a program with privileges may use: the row says
// so (its tooltip says what to do) instead of showing nothing.
void FailedPrivilegedPort(int i, int wsa, int port) {
    if (!nv::IsPrivilegedPortRefusal(wsa, port)) return;
    const int first = nv::UnprivilegedPortStart();
    char text[160];
    std::snprintf(text, sizeof text, "Connection failed: source port %d needs privileges (use %d or above).", port,
                  first);
    FailedStart(i, text, nv::PrivilegedPortAdvice(port));
}

// Binds the socket (step of the thread). False when the bind failed (the
// line is traced and exported).
bool BindSocket(int i, int fd, bool v6, const ResolvedAddress& dest, const InterfaceSelection& sel) {
    CnxParameters& row = Row(i);
    const int32_t protocol = g_SendContexts[i].Protocol;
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
        nv::ReportSendError(i, "NetVo: Snd %s IPv6 Can't bind socket %d for cnx %d to %s port %d%s", proto, fd,
                            i + 1, addr.c_str(), localPort, nv::BindCauseText(e, localPort).c_str());
        FailedPrivilegedPort(i, e, localPort);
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
    const std::string cause = nv::BindCauseText(e, localPort);
    if (e == nv::WSAEINVAL)
        nv::ReportSendError(i, "NetVo: %s Can't bind socket %d for cnx %d to %s port %d%s", name, fd, i + 1,
                            IPv4ToText(local.sin_addr.s_addr), localPort, cause.c_str());
    else
        nv::ReportSendError(i, "NetVo: %s Can't bind socket %d for cnx %d to %d.%d.%d.%d port %d%s", name, fd,
                            i + 1, b[0], b[1], b[2], b[3], localPort, cause.c_str());
    FailedPrivilegedPort(i, e, localPort);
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

// What a row whose connect failed with e shows: string 113 when the remote
// did not answer or refused; when the system itself refused the connect (no
// route, no usable source address, a network that is down), its reason.
std::string ConnectFailureText(int e) {
    if (e == nv::WSAETIMEDOUT || e == nv::WSAECONNREFUSED) return nv::SendStatusText(nv::kStrNoResponse);
    return nv::SendRefusedText(e);
}

// One connection from its files to its send loop, as the steps share it.
struct Connection {
    Connection(int index, SendContext& context)
        : i(index), c(context), r(Rec(index)), row(Row(index)), g(row.Generator) {}
    int i;
    SendContext& c;
    CnxRuntime& r;
    CnxParameters& row;
    GeneratorParameters& g;
    int32_t protocol = 0;
    bool unitary = false;
    bool v6 = false;
    bool multicast = false;  // a UDP row to a group
    bool chosen = false;     // an interface is chosen
    InterfaceSelection sel{};
    int sndBuf = 0;
    int rcvBuf = 0;
    sockaddr_in6& D6() { return reinterpret_cast<sockaddr_in6&>(c.ResolvedDest.addr); }
    sockaddr_in& D4() { return reinterpret_cast<sockaddr_in&>(c.ResolvedDest.addr); }
};

// A file of the row that cannot be opened or created ends the start: the
// row reads the string with the file's whole path and the reason, the trace
// and the export's ERROR line say it as a receiver row's data file does, and
// so does the event log when nobody watches (a command-line start, a
// scenario run).
void FailedFile(int i, int stringId, const char* what, const std::string& path, int err) {
    nv::ReportSendError(i, "NetVo:Can't %s '%s' (%s) - connection aborted", what, path.c_str(),
                        nv::FileReason(err).c_str());
    const std::string text = nv::FileStatusText(stringId, path, err);
    nv::LogRowTextWhenUnattended(i, text);
    ShowFailure(i, text);
}

// Opens the received-data file and the file to send. False after the failure.
bool OpenFiles(Connection& k) {
    std::string dataFile(nv::FieldText(k.row.DataFileName));
    if (!dataFile.empty()) {
        const nv::OpenedFile dest = nv::OpenUserFile(nv::FileSystemName(dataFile), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        k.c.DestFile = dest.fd;
        if (!dest.ok()) {
            FailedFile(k.i, nv::kStrCantCreateReceivedFile, "create destination file", dataFile, dest.error);
            return false;
        }
        WriteTrace(TRACE_DETAIL, "NetVo:Destination file '%s' has been opened", dataFile.c_str());
    }
    if (k.unitary && k.g.GeneratorType == GENERATOR_FILE && k.protocol != nv::kProtocolIcmp) {
        std::string src(nv::FieldText(k.g.FileToSend));
        const nv::OpenedFile source = nv::OpenUserFile(nv::FileSystemName(src), O_RDONLY);
        k.c.SourceFile = source.fd;
        if (!source.ok()) {
            FailedFile(k.i, nv::kStrCantOpenFileToSend, "open source file", src, source.error);
            return false;
        }
        WriteTrace(TRACE_DETAIL, "NetVo:Source file '%s' has been opened", src.c_str());
    }
    return true;
}

// Why a law that the row's index selects cannot be used, in the trace.
void TraceLawReason(const Connection& k, nv::MissingLaw what) {
    const int table = what == nv::MissingLaw::Delay ? LAW_TABLE_DELAY : LAW_TABLE_VOLUME;
    const nv::LawChoice c = nv::ChooseLiveLaw(g_Context, table, nv::RowLawIndex(k.row, g_Context, what));
    if (c.state == nv::LawState::Unusable)
        WriteTrace(TRACE_ERROR, "NetVo:Law \"%s\" of cnx %d cannot be used: %s", c.name.c_str(), k.i + 1,
                   c.reason.c_str());
}

// The volume law (an index that selects no law, or a law whose values the
// law editor refuses) and the protocol (only a context file can hold
// another value).
bool CheckLawAndProtocol(Connection& k) {
    if (nv::CheckRowLaws(k.row, k.protocol, g_Context) == nv::MissingLaw::Volume) {
        WriteTrace(TRACE_ERROR, "NetVo:SendWithLaw volume law %d invalid for cnx %d",
                   nv::RowLawIndex(k.row, g_Context, nv::MissingLaw::Volume), k.i + 1);
        TraceLawReason(k, nv::MissingLaw::Volume);
        ShowFailure(k.i, nv::LawRefusalText(k.row, g_Context, nv::MissingLaw::Volume));
        return false;
    }
    if (k.protocol == nv::kProtocolUdp) {
        const bool group = k.v6 ? IsMulticast6(k.D6().sin6_addr) : IsMulticast4(k.D4().sin_addr.s_addr);
        k.row.MulticastDestination = group ? 1 : 0;
    }
    k.multicast = k.protocol == nv::kProtocolUdp && k.row.MulticastDestination;
    if (k.protocol != nv::kProtocolTcp && k.protocol != nv::kProtocolUdp && k.protocol != nv::kProtocolIcmp) {
        WriteTrace(TRACE_ERROR, "NetVo:Protocol %d invalid for cnx %d", k.protocol, k.i + 1);
        ShowFailure(k.i, nv::SendStatusText(nv::kStrNoResponse));
        return false;
    }
    return true;
}

// Creates the socket of the row's protocol and family. A socket the system
// or the user's rights refuse fails the start as a failed start shows.
bool CreateRowSocket(Connection& k) {
    int err = 0;
    nv::IcmpSocketResult icmp;
    const int fd = CreateSocket(k.v6 ? AF_INET6 : AF_INET, k.protocol, &err, &icmp);
    if (fd < 0) {
        if (k.protocol == nv::kProtocolTcp) {
            nv::ReportSendError(k.i, "NetVo:Can't create TCP socket cause %d", err);
            FailedStart(k.i, nv::SendStatusText(nv::kStrCantCreateTcpSocket));
        } else if (k.protocol == nv::kProtocolUdp) {
            nv::ReportSendError(k.i, "NetVo:Can't create UDP socket cause %d", err);
            FailedStart(k.i, nv::SendStatusText(nv::kStrCantCreateUdpSocket));
        } else {
            WriteTrace(TRACE_ERROR,
                       k.v6 ? "NetVo:Can't create ICMPV6 socket cause %d"
                            : "NetVo:Can't create ICMP socket cause %d",
                       err);
            FailedIcmpSocket(k.i, icmp);
        }
        return false;
    }
    k.c.Socket = fd;
    WriteTrace(TRACE_DETAIL,
               k.protocol == nv::kProtocolTcp   ? "NetVo:TCP Socket %d created"
               : k.protocol == nv::kProtocolUdp ? "NetVo:UDP Socket %d created"
               : k.v6                           ? "NetVo:ICMPV6 Socket %d created"
                                                : "NetVo:ICMP Socket %d created",
               fd);
    return true;
}

// TCP_NODELAY, SO_REUSEADDR for a source port, the bind, the buffer sizes.
// False after the report.
bool SetUpSocket(Connection& k) {
    const int fd = k.c.Socket;
    if (k.protocol == nv::kProtocolTcp && g_TcpNoDelay.load(kRelaxed) != 0) {
        if (int e = nv::SetIntOption(fd, IPPROTO_TCP, TCP_NODELAY, 1)) {
            nv::ReportSendError(k.i, "NetVo:setsockopt TCP_NODELAY failed (%d)", e);
            return false;
        }
        WriteTrace(TRACE_EVENT, "NetVo:setsockopt TCP_NODELAY done for %d", fd);
    }
    if (k.row.UseSourcePort) {
        // Set before the bind so that a source port can be taken again at once.
        if (int e = nv::SetIntOption(fd, SOL_SOCKET, SO_REUSEADDR, 1)) {
            nv::ReportSendError(k.i, "NetVo:setsockopt SO_REUSEADDR failed (%d)", e);
            return false;
        }
        WriteTrace(TRACE_EVENT, "NetVo:setsockopt SO_REUSEADDR done for Sender cnx %d", k.i + 1);
    }
    if (!BindSocket(k.i, fd, k.v6, k.c.ResolvedDest, k.sel)) return false;
    // The settings dialog may rewrite these words while the thread reads them.
    k.sndBuf = static_cast<int>(std::atomic_ref<uint32_t>(g_Context.SendBufferSize).load(kRelaxed));
    k.rcvBuf = static_cast<int>(std::atomic_ref<uint32_t>(g_Context.ReceiveBufferSize).load(kRelaxed));
    std::string cut;
    if (int e = nv::ApplyBufferSize(fd, SO_SNDBUF, k.sndBuf, &cut)) {
        nv::ReportSendError(k.i, "NetVo:setsockopt SO_SNDBUF for value %d failed (%d)", k.sndBuf, e);
        return false;
    }
    if (!cut.empty()) nv::SendEvents().WriteNoteLine(k.i, "NetVo:" + cut);
    if (int e = nv::ApplyBufferSize(fd, SO_RCVBUF, k.rcvBuf, &cut)) {
        nv::ReportSendError(k.i, "NetVo:setsockopt SO_RCVBUF for value %d failed (%d)", k.rcvBuf, e);
        return false;
    }
    if (!cut.empty()) nv::SendEvents().WriteNoteLine(k.i, "NetVo:" + cut);
    WriteTrace(TRACE_DETAIL, "NetVo:SO options rcv %d snd %d applied on socket %d", k.rcvBuf, k.sndBuf, fd);
    return true;
}

// Type of service, broadcast and the outgoing multicast interface.
void SetUpMarking(Connection& k) {
    const int fd = k.c.Socket;
    if (k.v6) {
        WriteTrace(TRACE_ERROR, "NetVo:setsockopt IP_TOS (flow label) not available for IPv6");
    } else if (k.g.Dscp != 0) {
        sockaddr_in local{};
        socklen_t len = sizeof local;
        getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len);
        AddDSCPValue(fd, k.D4().sin_addr.s_addr, local.sin_port, k.row.Port, k.protocol, k.g.Dscp,
                     &k.c.DscpHandles, false);
    }
    if (k.protocol == nv::kProtocolUdp) {
        if (k.v6) {
            WriteTrace(TRACE_ERROR, "NetVo:setsockopt SO_BROADCAST not available anymore for IPv6");
        } else if (int e = nv::SetIntOption(fd, SOL_SOCKET, SO_BROADCAST, 1)) {
            WriteTrace(TRACE_ERROR, "NetVo:setsockopt SO_BROADCAST failed (%d)", e);
        }
    }
    if (!k.chosen || !(k.v6 ? IsMulticast6(k.D6().sin6_addr) : IsMulticast4(k.D4().sin_addr.s_addr))) return;
    if (k.v6) {
        if (int e = nv::SetIntOption(fd, IPPROTO_IPV6, IPV6_MULTICAST_IF, k.sel.Ipv6IfIndex))
            WriteTrace(TRACE_ERROR, "NetVo:setsockopt IPV6_MULTICAST_IF for value %d failed (%d)",
                       k.sel.Ipv6IfIndex, e);
        else
            WriteTrace(TRACE_SOCKOPT, "NetVo:setsockopt IPV6_MULTICAST_IF for value %d", k.sel.Ipv6IfIndex);
        return;
    }
    in_addr ifAddr{k.sel.Ipv4Address};
    if (setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &ifAddr, sizeof ifAddr) != 0)
        WriteTrace(TRACE_ERROR, "NetVo:setsockopt IP_MULTICAST_IF for value %s failed (%d)",
                   IPv4ToText(k.sel.Ipv4Address), nv::LastSocketError());
    else
        WriteTrace(TRACE_SOCKOPT, "NetVo:setsockopt IP_MULTICAST_IF for value %s",
                   IPv4ToText(k.sel.Ipv4Address));
}

// The destination with the row's port (a link-local one with its scope).
void SetDestination(Connection& k) {
    const uint16_t port = htons(static_cast<uint16_t>(k.row.Port));
    if (k.v6) {
        k.c.Dest6 = k.D6();
        k.c.Dest6.sin6_port = port;
        // A link-local destination needs its scope to be reachable.
        if (k.c.Dest6.sin6_scope_id == 0 && IsLinkLocal6(k.c.Dest6.sin6_addr))
            k.c.Dest6.sin6_scope_id = k.sel.ZoneIndices[2];
    } else {
        k.c.Dest4 = k.D4();
        k.c.Dest4.sin_port = port;
        WriteTrace(TRACE_EVENT, "Adresse IPv4 : %s\n\r", IPv4ToText(k.c.Dest4.sin_addr.s_addr));
    }
}

// A failed connect leaves the socket unusable for another try: a fresh one
// with the same options and bind. False when its bind failed.
bool RenewTcpSocket(Connection& k) {
    int err = 0;
    const int fresh = CreateSocket(k.v6 ? AF_INET6 : AF_INET, k.protocol, &err);
    if (fresh < 0) return true;
    nv::SetIntOption(fresh, SOL_SOCKET, SO_KEEPALIVE, 1);
    if (k.row.UseSourcePort) nv::SetIntOption(fresh, SOL_SOCKET, SO_REUSEADDR, 1);
    if (g_TcpNoDelay.load(kRelaxed) != 0) nv::SetIntOption(fresh, IPPROTO_TCP, TCP_NODELAY, 1);
    nv::ApplyBufferSize(fresh, SO_SNDBUF, k.sndBuf, nullptr);
    nv::ApplyBufferSize(fresh, SO_RCVBUF, k.rcvBuf, nullptr);
    if (!k.v6 && k.g.Dscp != 0) nv::SetIntOption(fresh, IPPROTO_IP, IP_TOS, (k.g.Dscp & 0x3F) << 2);
    nv::CloseSocket(k.c.Socket);
    k.c.Socket = fresh;
    return BindSocket(k.i, fresh, k.v6, k.c.ResolvedDest, k.sel);
}

// TCP: connects, with the configured number of retries. False when the
// connection failed (the row shows it) or a renewed socket could not be bound.
bool ConnectTcp(Connection& k) {
    const auto* db = reinterpret_cast<const uint8_t*>(&k.c.Dest4.sin_addr.s_addr);
    const uint8_t b0 = k.v6 ? 0 : db[0], b1 = k.v6 ? 0 : db[1], b2 = k.v6 ? 0 : db[2], b3 = k.v6 ? 0 : db[3];
    nv::SendEvents().EnableStartStopButton(k.i, false);
    SetState(k.i, CNX_PENDING);
    if (int e = nv::SetIntOption(k.c.Socket, SOL_SOCKET, SO_KEEPALIVE, 1)) {
        WriteTrace(TRACE_ERROR, "NetVo:SO_KEEPALIVE returns error %d on socket %d", e, k.c.Socket);
        FailedConnect(k.i);
        return false;
    }
    WriteTrace(TRACE_DETAIL, "NetVo:Sending connect TCP on socket %d for cnx %d to %d.%d.%d.%d port %d",
               k.c.Socket, k.i + 1, b0, b1, b2, b3, k.row.Port);
    const int32_t retries = g_TcpConnectRetryCounter.load(kRelaxed);
    for (int32_t n = 0;; ++n) {
        SetStatus(k.i, nv::kStrPending);
        k.r.StatusShown.store(0, kRelaxed);
        const int e = k.v6 ? nv::ConnectWithTimeout(k.c.Socket, reinterpret_cast<sockaddr*>(&k.c.Dest6),
                                                    sizeof k.c.Dest6, kConnectTimeoutMs)
                           : nv::ConnectWithTimeout(k.c.Socket, reinterpret_cast<sockaddr*>(&k.c.Dest4),
                                                    sizeof k.c.Dest4, kConnectTimeoutMs);
        if (e == 0) {
            SetState(k.i, CNX_CONNECTED);
            WriteTrace(TRACE_DETAIL, "NetVo:Connect TCP to %d.%d.%d.%d port %d done on socket %d", b0, b1, b2,
                       b3, k.row.Port, k.c.Socket);
            return true;
        }
        if (n >= retries) {
            ReportConnectFailure(k.i, e);
            FailedConnect(k.i, ConnectFailureText(e));
            return false;
        }
        WriteTrace(TRACE_ERROR, "NetVo:%d connect TCP failed cnx %d cause %d ", n + 1, k.i + 1, e);
        if (e == nv::WSAETIMEDOUT || e == nv::WSAECONNREFUSED)
            SetStatus(k.i, nv::kStrNoResponse);
        else
            k.r.SetStatusText(ConnectFailureText(e));
        k.r.StatusShown.store(1, kRelaxed);
        nv::SleepMs(100);
        if (!RenewTcpSocket(k)) return false;
    }
}

// UDP and ICMP have nothing to connect: the row is "connected" at once.
void MarkConnected(Connection& k) {
    if (k.protocol == nv::kProtocolUdp && !k.multicast) {
        const auto* db = reinterpret_cast<const uint8_t*>(&k.c.Dest4.sin_addr.s_addr);
        if (k.v6)
            WriteTrace(TRACE_DETAIL, "NetVo:No Connect for UDP IPv6 to %s port %d on socket %d",
                       IPv6ToText(k.c.Dest6.sin6_addr).c_str(), k.row.Port, k.c.Socket);
        else
            WriteTrace(TRACE_DETAIL, "NetVo:No Connect for UDP IPv4 to %d.%d.%d.%d port %d on socket %d",
                       db[0], db[1], db[2], db[3], k.row.Port, k.c.Socket);
    }
    SetState(k.i, CNX_CONNECTED);
}

// Joins the destination group of a multicast row.
void JoinGroup(Connection& k) {
    const int fd = k.c.Socket;
    if (k.v6) {
        k.c.Membership6.ipv6mr_multiaddr = k.c.Dest6.sin6_addr;
        k.c.Membership6.ipv6mr_interface = static_cast<unsigned>(k.sel.Ipv6IfIndex);
        if (setsockopt(fd, IPPROTO_IPV6, IPV6_ADD_MEMBERSHIP, &k.c.Membership6, sizeof k.c.Membership6) !=
            0) {
            WriteTrace(TRACE_ERROR, "NetVo:setsockopt IPV6_ADD_MEMBERSHIP to x%x failed (%d)", 0,
                       nv::LastSocketError());
            return;
        }
        WriteTrace(TRACE_SOCKOPT, "NetVo:setsockopt IPV6_ADD_MEMBERSHIP");
        k.c.MulticastJoined = 1;
        return;
    }
    k.c.Membership4.imr_multiaddr = k.c.Dest4.sin_addr;
    k.c.Membership4.imr_interface.s_addr = k.chosen ? k.sel.Ipv4Address : htonl(INADDR_ANY);
    if (setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &k.c.Membership4, sizeof k.c.Membership4) != 0) {
        WriteTrace(TRACE_ERROR, "NetVo:setsockopt IP_ADD_MEMBERSHIP to x%x failed (%d)",
                   ntohl(k.c.Dest4.sin_addr.s_addr), nv::LastSocketError());
        return;
    }
    WriteTrace(TRACE_SOCKOPT, "NetVo:setsockopt IP_ADD_MEMBERSHIP");
    k.c.MulticastJoined = 1;
}

// Hop limit or time to live of the row.
void SetTtl(Connection& k) {
    const int32_t ttl = k.g.Ttl;
    if (ttl == 0) return;
    const bool m = k.multicast;
    const int level = k.v6 ? IPPROTO_IPV6 : IPPROTO_IP;
    const int name = k.v6 ? (m ? IPV6_MULTICAST_HOPS : IPV6_UNICAST_HOPS) : (m ? IP_MULTICAST_TTL : IP_TTL);
    const char* what =
        k.v6 ? (m ? "IPV6_MULTICAST_HOPS" : "IPV6_UNICAST_HOPS") : (m ? "IP_MULTICAST_TTL" : "IP_TTL");
    if (int e = nv::SetIntOption(k.c.Socket, level, name, ttl))
        WriteTrace(TRACE_ERROR, "NetVo:setsockopt %s for value %d failed (%d)", what, ttl, e);
    else
        WriteTrace(TRACE_SOCKOPT, m ? "NetVo:setsockopt %s value %d " : "NetVo:setsockopt %s value %d", what,
                   ttl);
}

// From here on the socket is non-blocking (sends wait for room themselves);
// a TCP row waits until sending is allowed. Then the group and the TTL.
bool PrepareSending(Connection& k) {
    k.c.BytesReceived.store(0, kRelaxed);
    k.c.RecvFlags = 0;
    nv::SetNonBlocking(k.c.Socket, true);
    k.c.FdWriteSeen = k.protocol == nv::kProtocolTcp ? 0 : 1;
    if (k.protocol == nv::kProtocolTcp) {
        uint32_t ev = 0;
        if (!WaitForStateSend(k.i, &ev)) return false;
    }
    if (k.multicast) JoinGroup(k);
    SetTtl(k);
    return true;
}

// Runs the send loop of the row's protocol and generator type.
int RunSendLoop(Connection& k) {
    const int fd = k.c.Socket;
    if (k.protocol == nv::kProtocolIcmp) return SendWithICMP(fd, k.i);
    k.c.DelayCredit = 0;
    const int32_t type = k.unitary ? k.g.GeneratorType : GENERATOR_LAW;
    if (type == GENERATOR_LAW) return SendWithLaw(fd, k.i);
    if (type == GENERATOR_PACKETS) return SendWithGenerator(fd, k.i);
    if (type == GENERATOR_FILE) return SendWithFile(fd, k.i);
    return 0;
}

// After a loop that sent its volume: the last echoes are waited for.
void WaitLastEchoes(Connection& k, int result) {
    if (nv::IsPeerResetShown(k.i)) return;  // nothing more comes
    const bool udp = k.protocol == nv::kProtocolUdp;
    if (!((result == 1 && k.r.RxBytes.load(kRelaxed) != 0) || (udp && k.r.State.load(kRelaxed) != CNX_RESET)))
        return;
    SetState(k.i, CNX_VOLUME_DONE);
    if (k.unitary) nv::SendEvents().UpdateStopAllButton();
    if (k.protocol == nv::kProtocolTcp) {
        const auto wait =
            static_cast<int32_t>(std::atomic_ref<uint32_t>(g_Context.TcpEchoTimeout).load(kRelaxed));
        WriteTrace(TRACE_DETAIL, "NetVo:TCP waiting echo %d ms", static_cast<int>(wait));
        RecvCb(k.i, wait, 0);
    } else {
        const auto wait =
            static_cast<int32_t>(std::atomic_ref<uint32_t>(g_Context.UdpEchoTimeout).load(kRelaxed));
        WriteTrace(TRACE_DETAIL, "NetVo:UDP waiting echo %d ms", static_cast<int>(wait));
        k.c.BytesReceived.store(0, kRelaxed);
        RecvCb(k.i, wait, 0);
        const uint32_t late = k.c.BytesReceived.load(kRelaxed);
        if (late != 0) AddSenderRx(k.i, static_cast<int32_t>(late));
    }
    nv::SendEvents().SetStartStopText(k.i, nv::StartButtonText(k.i));
}

// The sizes of the row against what its packets may be, before anything is
// opened. False after the failure is shown.
bool CheckPacketSizes(Connection& k) {
    const nv::RowSizeCheck check = nv::CheckRowPacketSizes(k.row, k.protocol, g_Context, k.v6);
    if (!check.refused) return true;
    if (check.emptyRangeMode != -1)
        nv::ReportSendError(k.i, "NetVo:Packet size range %d to %d gives no size for cnx %d", check.rangeMin,
                            check.rangeMax, k.i + 1);
    else
        nv::ReportSendError(k.i, "NetVo:Packet size %d invalid for cnx %d", check.size, k.i + 1);
    FailedStart(k.i, nv::RefusedSizeText(check));
    return false;
}

// A value the row's fields refuse (a context file can hold one: a negative
// delay, a TTL past 255) is not sent with. False after the failure is shown,
// as for a size.
bool CheckRowValues(Connection& k) {
    const auto refused = nv::RefusedSenderValues(k.row, k.unitary, k.protocol);
    if (refused.empty()) return true;
    const nv::RefusedRowValue& v = refused.front();
    nv::ReportSendError(k.i, "NetVo:Value refused for cnx %d: %s", k.i + 1, nv::RefusedRowValueText(v).c_str());
    FailedStart(k.i, nv::RefusedRowStatusText(v));
    return false;
}

// The delay law, when the delays come from one: a row without one (or with
// one whose values the law editor refuses) would send without a pause.
// False after the failure is shown, as for a size.
bool CheckDelayLaw(Connection& k) {
    if (nv::CheckRowLaws(k.row, k.protocol, g_Context) != nv::MissingLaw::Delay) return true;
    nv::ReportSendError(k.i, "NetVo:Delay law %d invalid for cnx %d",
                        nv::RowLawIndex(k.row, g_Context, nv::MissingLaw::Delay), k.i + 1);
    TraceLawReason(k, nv::MissingLaw::Delay);
    FailedStart(k.i, nv::LawRefusalText(k.row, g_Context, nv::MissingLaw::Delay));
    return false;
}

// Steps from the files to the send loop; returns when the thread must clean up.
void RunConnection(int i, SendContext& c) {
    Connection k(i, c);
    k.protocol = c.Protocol;
    k.unitary = g_Context.UnitaryMode != 0;
    k.sel = g_SenderInterfaces[i];
    k.v6 = c.ResolvedDest.family == AF_INET6;
    k.chosen = nv::FieldText(k.row.Interface) != "Undefined" && k.row.Interface[0] != '\0';
    if (!CheckRowValues(k) || !CheckLawAndProtocol(k) || !CheckDelayLaw(k) || !CheckPacketSizes(k) ||
        !OpenFiles(k))
        return;
    if (!CreateRowSocket(k) || !SetUpSocket(k)) return;
    SetUpMarking(k);
    SetDestination(k);
    if (k.protocol == nv::kProtocolTcp) {
        if (!ConnectTcp(k)) return;
    } else {
        MarkConnected(k);
    }
    if (ExportSelected(i)) nv::SendEvents().SetExportStatus(2);
    if (!PrepareSending(k)) return;
    g_SendLoopCount.fetch_add(1, kRelaxed);
    const int result = RunSendLoop(k);
    if (k.c.SendRefused != 0)
        FailedStart(k.i, nv::SendRefusedText(k.c.SendRefused));  // not a volume sent
    else
        WaitLastEchoes(k, result);
    g_SendLoopCount.fetch_sub(1, kRelaxed);
}

// This build carries no SCTP: an SCTP row fails at its start saying so, on
// its row and in the export's ERROR line, as a row whose socket cannot be
// opened does; nothing is looked up or sent.
void RefuseSctp(int i) {
    const std::string text = nv::SendStatusText(nv::kStrSctpLibrary);
    nv::ReportSendError(i, "NetVo:SCTP can't be used for cnx %d: %s", i + 1, text.c_str());
    FailedStart(i, text, "This build sends no SCTP: choose TCP or UDP for this connection.");
}

// The row's destination, looked up once per start after the acknowledge, so
// that a slow name server holds neither the window nor the start: the row
// reads "Resolving ..." meanwhile (set with the acknowledge). False after the
// failure is shown, with the resolver's reason on the row and in the export's
// ERROR line.
bool ResolveDestination(int i, SendContext& c) {
    const CnxParameters& row = Row(i);
    const std::string host(nv::FieldText(row.Address));
    const bool literal = nv::IsAddressLiteral(host);
    if (!literal) nv::SendEvents().RefreshCnx(i);
    std::string reason;
    const uint64_t began = nv::SystemMonotonicMs();
    const bool resolved = ResolveAddress(host.c_str(), 2009, c.Protocol == nv::kProtocolTcp ? 1 : 0,
                                         &c.ResolvedDest, nullptr, row.IpVersion, &reason);
    if (c.StopEvent.IsSet()) return false;  // stopped while it waited: nothing to show
    if (!literal)
        WriteTrace(TRACE_DETAIL, "NetVo:Name '%s' of cnx %d looked up in %d ms", host.c_str(), i + 1,
                   static_cast<int>(nv::SystemMonotonicMs() - began));
    if (resolved) {
        if (!literal) SetStatus(i, nv::kStrPending);
        return true;
    }
    nv::ReportSendError(i, "NetVo:Can't resolve destination '%s' for cnx %d: %s", host.c_str(), i + 1,
                        reason.c_str());
    FailedStart(i, nv::ResolveFailedText(reason), nv::ResolveFailedDetail(host, reason));
    return false;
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
    c.Protocol = row.Protocol;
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
    nv::ArmPeerReset(i);
    r.State.store(CNX_PENDING, kRelaxed);
    // A name to look up shows that the row waits for it.
    const std::string host(nv::FieldText(row.Address));
    if (nv::IsAddressLiteral(host))
        SetStatus(i, nv::kStrPending);
    else
        r.SetStatusText(nv::ResolvingText(host));
    r.PreviousState.store(0, kRelaxed);
    r.RttValid.store(0, kRelaxed);
    r.ThreadAlive.store(1, kRelaxed);
    r.Running.store(1, std::memory_order_seq_cst);
    // A stop asked for right after the acknowledge must not be undone by the
    // line above: the stopper sets the event before clearing Running.
    if (c.StopEvent.IsSet()) r.Running.store(0, std::memory_order_seq_cst);

    const bool tcp = c.Protocol == nv::kProtocolTcp;
    if (c.Protocol == nv::kProtocolSctp)
        RefuseSctp(i);
    else if (ResolveDestination(i, c))
        RunConnection(i, c);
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
    // A restart waits for the previous thread of the connection, whose
    // reset shows no longer.
    EndPeerResetHold(i);
    if (!WaitSendThreadEnd(i, 5000)) return kStartNoThread;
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
                NoteSenderRowChange();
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
    EndPeerResetHold(i);
    NoteSenderRowChange();
}

void StopAllSendCnxAndWait(int timeoutMs) {
    for (int i = 0; i < kSendCnxCount; ++i) StopSendCnx(i);
    for (int i = 0; i < kSendCnxCount; ++i) WaitSendThreadEnd(i, timeoutMs);
}

}  // namespace nv
