#include "generator/engine/receiving/rx_generate.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>

#include "platform/log/trace.h"
#include "generator/engine/address.h"
#include "generator/engine/dscp_marking.h"
#include "generator/engine/laws/value_generators.h"
#include "generator/engine/packet_header.h"
#include "generator/engine/receiving/recv_path.h"
#include "generator/engine/sending/regulator.h"
#include "generator/engine/receiving/rx_cnx_status.h"
#include "generator/engine/receiving/rx_context.h"
#include "generator/engine/receiving/rx_socket_setup.h"
#include "generator/engine/receiving/rx_threads.h"
#include "generator/engine/sending/send_loop_core.h"
#include "generator/engine/sending/send_status_texts.h"
#include "generator/config/context_record.h"
#include "generator/settings/settings_values.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/net/socket.h"
#include "platform/net/socket_error.h"
#include "platform/text/fixed_text.h"
#include "platform/text/file_name.h"
#include "platform/text/user_file.h"
#include "platform/time/clock.h"
#include "platform/time/wait.h"

namespace nv {

RxGeneratorState g_RxGeneratorStates[16];

void ResetRxGeneratorState(int i) {
    if (i >= 0 && i < 16) g_RxGeneratorStates[i] = RxGeneratorState{};
}

bool SpendDelayCredit(int32_t* credit, int32_t* d, bool readPending) {
    if (*credit > 0 && *d != 0) {
        if (*credit >= *d) {
            *credit -= *d;
            return !readPending;  // data waiting: the wait runs with the full delay
        }
        *d -= *credit;
        *credit = 0;
    }
    return false;
}

int32_t CreditAfterWait(int32_t saved, int32_t d, int64_t elapsedMs) {
    int64_t over = static_cast<int64_t>(d) - elapsedMs;
    if (over < 0) over = -over;
    const int64_t c = over + saved;
    return c > INT32_MAX ? INT32_MAX : static_cast<int32_t>(c);
}

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

// Longest single wait, so that a stop of the receiver is seen in time.
constexpr int kWaitSliceMs = 100;

bool IsTcpRow(int i) {
    return g_RxRows[i].Params.Protocol == kProtocolTcp;
}

GeneratorParameters& RowParams(int i) {
    return g_Context.ReceiverCnx[i].Generator;
}

bool SamePeer(const RxGeneratorState& st, const RecvContext& x) {
    if (st.Peer.ss_family == AF_INET6) {
        const auto& p = reinterpret_cast<const sockaddr_in6&>(st.Peer);
        return x.PeerAddr6.sin6_family == AF_INET6 && x.PeerAddr6.sin6_port == p.sin6_port &&
               std::memcmp(&x.PeerAddr6.sin6_addr, &p.sin6_addr, 16) == 0;
    }
    const auto& p = reinterpret_cast<const sockaddr_in&>(st.Peer);
    return x.PeerAddr4.sin_family == AF_INET && x.PeerAddr4.sin_port == p.sin_port &&
           x.PeerAddr4.sin_addr.s_addr == p.sin_addr.s_addr;
}

// The four send and receive errors that end a TCP row, and their texts: one
// text for each, whether a send or a receive met it.
const char* NamedErrorText(int err) {
    switch (err) {
        case WSAENETDOWN:
            return "NetVo: A socket operation encountered a dead network (Cnx #%2.2d)";
        case WSAECONNABORTED:
            return "NetVo: An established connection was aborted by the software in your host machine (Cnx #%2.2d)";
        case WSAECONNRESET:
            return "NetVo: An existing connection was forcibly closed by the remote host.(Cnx #%2.2d)";
        case WSAENOTCONN:
            return "NetVo: A request to send or receive data was disallowed because the socket is not connected "
                   "and (when sending on a datagram socket using a sendto call) no address was supplied (Cnx "
                   "#%2.2d)";
        default:
            return nullptr;
    }
}

// A TCP row that lost its connection: the thread ends after the generation.
void EndTcpRow(int i) {
    g_RecvContexts[i].InUse.store(0, kRelaxed);
    g_RuntimeStatistics.RxCnx[i].Active.store(0, kRelaxed);
}

// A receiver row in the Generator mode as the shared send loops see it.
struct ReceiverSide {
    int i;
    int socket;
    bool tcp;
    RecvContext& x;
    RxCnxRuntime& rt;
    RxGeneratorState& st;

    int Index() const { return i; }
    GeneratorParameters& Params() { return RowParams(i); }
    bool Running() {
        return rt.Active.load(kRelaxed) && x.InUse.load(kRelaxed) && g_Receiving.load(kRelaxed);
    }
    uint8_t* Buffer() { return x.SendBuffer; }
    int32_t NextPacketSize() { return RxGetPacketSize(i); }
    // A TCP packet's bounds do not depend on the family.
    PacketSizeBounds Bounds(int32_t h) const {
        return PacketBounds(tcp ? kProtocolTcp : kProtocolUdp, !tcp && st.Peer.ss_family == AF_INET6, h);
    }
    uint8_t NextFillChar() { return RxGetFillChar(i); }
    int32_t NextDelay() { return RxGetInterPacketDelay(i); }
    // In either mode; the regulator lives on the loop's stack only.
    void SetUpRegulator(ThroughputRegulator& reg) {
        reg = ThroughputRegulator{};
        GeneratorParameters& g = Params();
        const int32_t window = static_cast<int32_t>(g_Context.RegulatorWindow);
        if (g.UseMeanThroughput && g.MeanThroughputKbps != 0) {
            if (g.MeanThroughputKbps < 8) g.MeanThroughputKbps = 8;
            InitRegulator(reg, static_cast<uint32_t>(g.MeanThroughputKbps), window, g.AdjustDelay, 0);
        }
        if (g.UsePacketRate && g.PacketsPerSecond != 0 && !tcp) {
            if (g.PacketsPerSecond < 1) g.PacketsPerSecond = 1;
            InitRegulator(reg, static_cast<uint32_t>(g.PacketsPerSecond), window, 1, 1);
        }
    }
    void SetVolume(uint64_t v) {
        rt.VolumeToSend.store(v, kRelaxed);
        rt.VolumeRemaining.store(v, kRelaxed);
    }
    void VolumeSent(uint64_t n) { rt.VolumeRemaining.fetch_sub(n, kRelaxed); }
    int Send(Loop loop, int32_t h, int32_t size, uint32_t* events);
    bool Pause(Loop, int32_t delay, uint32_t events) { return RecvBis(i, delay, events) != 0; }
    bool BeginGeneratorLoop() { return true; }
    int& SourceFile() { return x.SourceFile; }
    int32_t& FileLoopsLeft() { return st.FileLoopsLeft; }
    int32_t& FileLoopIdle() { return st.FileLoopIdle; }
    void IdleWait(int32_t ms) {
        pollfd f{ReceiverWakeFd(), POLLIN, 0};
        poll(&f, 1, ms < 0 ? 0 : ms);
    }
    int FileLoopResult() { return 1; }
};

int ReceiverSide::Send(Loop loop, int32_t h, int32_t size, uint32_t* events) {
    const int n = i + 1;
    *events = 0;
    RxPollNetworkEvents(i, events);
    if (h) {
        PacketHeader hd;
        hd.Magic = RECEIVER_MAGIC;
        hd.Sequence = x.HeaderSequence++;
        hd.SendTime = TickMs32();
        hd.Length = static_cast<uint16_t>(size);
        WritePacketHeader(x.SendBuffer, hd);
    }
    const std::size_t len = static_cast<std::size_t>(h + size);
    const int timeout = g_SendTimeoutMs.load(kRelaxed);
    // A stop of the receiver ends a wait for room at once: a peer that reads
    // nothing holds the stop no longer than that, and it is no send error.
    const int stop = ReceiverWakeFd();
    for (;;) {
        int err;
        std::size_t sent = 0;
        if (tcp) {
            err = SendAll(socket, x.SendBuffer, len, timeout, &sent, nullptr, 0, stop);
        } else {
            WriteTrace(TRACE_EVENT, "NetVo:echoing %d bytes in UDP for Cnx %d", static_cast<int>(len), n);
            err = SendAll(socket, x.SendBuffer, len, timeout, &sent,
                          reinterpret_cast<const sockaddr*>(&st.Peer), st.PeerLen, stop);
            // A datagram refused earlier by the peer's host (its port is gone)
            // is reported on a later send: that send itself did not happen.
            if (err == WSAECONNREFUSED) continue;
        }
        if (err == 0) {
            if (tcp && loop == Loop::Generator)
                WriteTrace(TRACE_EVENT, "NetVo:echoing %d bytes in TCP for Cnx %d", static_cast<int>(sent),
                           n);
            if (!tcp && loop == Loop::File && !x.IsIPv6)
                WriteTrace(TRACE_ERROR, "Packet of file. Packet size %d for cnx %d", size, n);
            break;
        }
        if (err == kSendStopped) {
            WriteTrace(TRACE_DETAIL, "NetVo:%s stopped while waiting to send for cnx %d", LoopName(loop), n);
            // The part of the packet the system took reaches the peer.
            if (tcp) AddReceiverTxPart(i, sent);
            return 0;
        }
        if (err == WSAENOBUFS) {
            SleepMs(10);
            if (!Running()) return 0;
            continue;
        }
        if (const char* named = NamedErrorText(err)) {
            if (tcp) EndTcpRow(i);
            RxReportError(i, Format(named, n));
        } else if (err == WSAETIMEDOUT) {
            RxReportError(i, loop == Loop::Law ? Format("NetVo:SendWithLaw timeout for Cnx %d", n)
                             : loop == Loop::Generator
                                 ? Format("NetVo:SendWithGenerator timeout for Cnx %d (LS %d RTT %d)", n,
                                          static_cast<int>(rt.TxPackets.load(kRelaxed)),
                                          static_cast<int>(x.HeaderSequence))
                                 : Format("NetVo:SendWithFile WaitForSingleOject timeoutfor Cnx %d", n));
        } else {
            RxReportError(i,
                          Format("NetVo:%s WaitForSingleOject err is %d for Cnx %d", LoopName(loop), err, n));
        }
        WriteTrace(TRACE_ERROR, "NetVo:WsaSend failed cause %d on cnx %d ", err, n);
        return 0;
    }
    AddReceiverTx(i, static_cast<int32_t>(len));
    return 1;
}

}  // namespace
}  // namespace nv

int32_t RxGetPacketSize(int i) {
    return nv::NextPacketSize(g_Context, nv::RowParams(i), nv::g_RxGeneratorStates[i]);
}

int32_t RxGetInterPacketDelay(int i) {
    return nv::NextInterPacketDelay(g_Context, nv::RowParams(i), nv::g_RxGeneratorStates[i]);
}

uint8_t RxGetFillChar(int i) {
    return nv::NextFillChar(g_Context, nv::RowParams(i), nv::g_RxGeneratorStates[i]);
}

int RxPollNetworkEvents(int i, uint32_t* events) {
    *events = 0;
    if (i < 0 || i >= 16) return 1;
    const int sock = g_RecvContexts[i].Socket.load(std::memory_order_relaxed);
    if (sock < 0) return 1;
    const bool tcp = nv::IsTcpRow(i);
    short rev = 0;
    if (nv::PollOne(sock, static_cast<short>(POLLIN | (tcp ? POLLRDHUP : 0)), 0, &rev) <= 0) return 1;
    nv::NetworkEvents ev;
    if (rev & (POLLIN | POLLERR)) ev.events |= nv::kFdRead;
    if (tcp && (rev & (POLLRDHUP | POLLHUP))) ev.events |= nv::kFdClose;
    if (rev & POLLERR) {
        ev.readError = nv::PendingSocketError(sock);
        if (tcp && (rev & POLLHUP)) ev.closeError = ev.readError;
    }
    if (ev.events) LogNetworkEventErrors(ev);
    *events = ev.events;
    return 1;
}

namespace {

// A step of the generator's wait that does not end it.
constexpr int kGoOn = -1;

// The wait of one RecvBis call.
struct GeneratorWait {
    GeneratorWait(int row, int32_t delay)
        : i(row),
          n(row + 1),
          tcp(nv::IsTcpRow(row)),
          x(g_RecvContexts[row]),
          rt(g_RuntimeStatistics.RxCnx[row]),
          st(nv::g_RxGeneratorStates[row]),
          sock(x.Socket.load(std::memory_order_relaxed)),
          d(delay) {}
    int i;
    int n;
    bool tcp;
    RecvContext& x;
    RxCnxRuntime& rt;
    nv::RxGeneratorState& st;
    int sock;
    int32_t d;
    int closeError = 0;  // the error the socket reported with the peer's close
    int64_t start = static_cast<int64_t>(nv::MonotonicMs());
    int64_t Left() const {
        return static_cast<int64_t>(d) - (static_cast<int64_t>(nv::MonotonicMs()) - start);
    }
};

// The events of this cycle: the caller's, else what the socket reports
// before the delay runs out. kGoOn (events may stay empty), or the result.
int WaitCycleEvents(GeneratorWait& w, uint32_t* events) {
    while (*events == 0 && w.Left() > 0) {
        if (!g_Receiving.load(std::memory_order_relaxed) || !w.rt.Active.load(std::memory_order_relaxed) ||
            !w.x.InUse.load(std::memory_order_relaxed))
            return 1;
        int64_t wait = w.Left();
        if (wait > nv::kWaitSliceMs) wait = nv::kWaitSliceMs;
        const int32_t inactivity = g_UdpInactivityMs.load(std::memory_order_relaxed);
        if (!w.tcp) {
            // Checked before every wait, so that datagrams of other sources
            // cannot keep the generation alive.
            const uint32_t now = nv::TickMs32();
            const uint32_t quiet = now - w.st.PeerSeen;
            if (quiet > static_cast<uint32_t>(inactivity)) {
                WriteTrace(TRACE_ERROR, "RxGen:UDP Delay expired (last packet %d , delay %d) cur %ld",
                           static_cast<int>(w.st.PeerSeen), inactivity, static_cast<long>(now));
                return 0;
            }
            const int64_t untilSilent = static_cast<int64_t>(inactivity) - quiet + 1;
            if (untilSilent < wait) wait = untilSilent;
        }
        pollfd fds[2] = {{w.sock, static_cast<short>(POLLIN | (w.tcp ? POLLRDHUP : 0)), 0},
                         {nv::ReceiverWakeFd(), POLLIN, 0}};
        const int r = poll(fds, 2, static_cast<int>(wait));
        if (r < 0) {
            if (errno == EINTR) continue;
            WriteTrace(TRACE_EVENT, "NetVo:RTh Recv WaitForSingleOject ret %d for Cnx %d", r, w.n);
            const int err = nv::LastSocketError();
            if (err) {
                WriteTrace(TRACE_ERROR, "NetVo:RTh Recv WaitForSingleOject err is %d for Cnx %d", err, w.n);
                return 1;
            }
            continue;
        }
        if (fds[1].revents) return 1;  // the receiver stops
        const short rev = fds[0].revents;
        if (rev == 0) continue;
        nv::NetworkEvents ev;
        if (rev & (POLLIN | POLLERR)) ev.events |= nv::kFdRead;
        if (w.tcp && (rev & (POLLRDHUP | POLLHUP))) ev.events |= nv::kFdClose;
        if (rev & POLLERR) ev.readError = nv::PendingSocketError(w.sock);
        if (ev.readError) {
            LogNetworkEventErrors(ev);
            w.closeError = ev.readError;
        }
        *events = ev.events;
    }
    return kGoOn;
}

// The receive of an FD_READ report. kGoOn (a close the receive found is
// added to events), or the result when the receive failed.
int ReceiveReported(GeneratorWait& w, uint32_t* events) {
    int err = 0;
    WriteTrace(TRACE_DETAIL,
               w.tcp ? "NetVo:RTh (in Recv) WSARecv called on socket %d for cnx %d"
                     : "NetVo:RTh (in Recv) WSARecvFrom called on socket %d for cnx %d",
               w.sock, w.n);
    const uint64_t before = w.rt.RxBytes.load(std::memory_order_relaxed);
    const nv::RxOutcome o = nv::RxReceiveOnce(w.i, &err);
    if (o == nv::RxOutcome::Accounted) {
        WriteTrace(TRACE_PACKET, "NetVo:RTh (in Recv) Cnx %d Err %d received %d bytes", w.n, 0,
                   static_cast<int>(w.rt.RxBytes.load(std::memory_order_relaxed) - before));
        // Only the sender this generation answers keeps it alive.
        w.x.FirstReceiveTime = nv::TickMs32();
        if (!w.tcp && nv::SamePeer(w.st, w.x)) w.st.PeerSeen = w.x.FirstReceiveTime;
    } else if (o == nv::RxOutcome::NothingYet) {
        WriteTrace(TRACE_PACKET, "NetVo:RTh (in Recv) nothing received on cnx %d ", w.n);
    } else if (o == nv::RxOutcome::Closed) {
        *events |= nv::kFdClose;
    } else if (o == nv::RxOutcome::Failed && !(!w.tcp && err == nv::WSAECONNREFUSED)) {
        WriteTrace(TRACE_ERROR, "NetVo:RTh (in Recv) failed cause %d on cnx %d ", err, w.n);
        if (const char* named = nv::NamedErrorText(err)) {
            if (w.tcp) nv::EndTcpRow(w.i);
            nv::RxReportError(w.i, nv::Format(named, w.n));
        } else {
            nv::RxReportError(
                w.i, nv::Format("NetVo:RecvBis - WaitForSingleObject err is %d for Cnx %d", err, w.n));
        }
        return 0;
    }
    return kGoOn;
}

}  // namespace

int RecvBis(int i, int32_t d, uint32_t e) {
    if (i < 0 || i >= 16) {
        WriteTrace(TRACE_ERROR, "NetVo:RecvCb with invalid cnx %d", i);
        return 1;
    }
    RecvContext& x = g_RecvContexts[i];
    if (nv::SpendDelayCredit(&x.DelayCredit, &d, (e & nv::kFdRead) != 0)) return 1;
    const int32_t saved = x.DelayCredit;
    if (d <= 0 && !(e & nv::kFdRead)) {
        // No delay: the next packet follows at once (see OfferCoreToPacedPeers).
        nv::OfferCoreToPacedPeers(&x.UnwaitedPackets);
        return 1;
    }
    GeneratorWait w(i, d);
    uint32_t events = e;
    for (;;) {
        int r = WaitCycleEvents(w, &events);
        if (r != kGoOn) return r;
        if (events & nv::kFdRead) {
            r = ReceiveReported(w, &events);
            if (r != kGoOn) return r;
        } else if (events) {
            WriteTrace(TRACE_EVENT, "NetVo:RTh (in Recv) Event x%x res %d for cnx %d", events, 0, w.n);
            if ((events & nv::kFdClose) && !(events & nv::kFdWrite)) return 0;
        }
        if (events & nv::kFdClose) {
            if (w.tcp && w.closeError == 0) {
                // The sender ended its stream in order, a normal end: the
                // generation ends with it, and the connection's thread reads
                // what is left to the sender's end before it closes in turn,
                // so that neither side is reset.
                WriteTrace(TRACE_ERROR, "NetVo:ReceiveBis FD_CLOSE received for cnx %d, generation ended", w.n);
                w.rt.Active.store(0, std::memory_order_relaxed);
                return 1;
            }
            nv::EndTcpRow(i);
            nv::RxReportError(i, "NetVo:ReceiveBis FD_CLOSE received");
            return 1;
        }
        events = 0;
        if (w.Left() <= 0) break;
    }
    x.DelayCredit = nv::CreditAfterWait(saved, d, static_cast<int64_t>(nv::MonotonicMs()) - w.start);
    return 1;
}

namespace {

// Runs one loop on the row.
template <class Fn>
int RunOnRow(int socket, int i, Fn loop) {
    if (i < 0 || i >= 16) return 0;
    RecvContext& x = g_RecvContexts[i];
    x.DelayCredit = 0;
    nv::ReceiverSide s{
        i, socket, nv::IsTcpRow(i), x, g_RuntimeStatistics.RxCnx[i], nv::g_RxGeneratorStates[i]};
    return loop(s);
}

}  // namespace

namespace nv {

// A file to send that cannot be opened stops the row as a sender row's does:
// the row reads the string with the file's whole path and the reason, the
// trace and the export's ERROR line say it, and so does the event log when
// nobody watches (a command-line start, a scenario run). Said once: the row
// no longer receives, so no datagram starts another generation.
void FileToSendFailed(int i, const std::string& path, int err) {
    RxReportError(i, Format("NetVo:Can't open source file '%s' (%s) - connection aborted", path.c_str(),
                            FileReason(err).c_str()));
    LogRowTextWhenUnattended(i, FileStatusText(kStrCantOpenFileToSend, path, err));
    RxCnxRuntime& rt = g_RuntimeStatistics.RxCnx[i];
    rt.StatusDetail.store(err, std::memory_order_relaxed);
    rt.Status.store(RX_STATUS_FILE_TO_SEND_FAILED, std::memory_order_relaxed);
    rt.InUse.store(0, std::memory_order_relaxed);
    g_RecvContexts[i].InUse.store(0, std::memory_order_relaxed);
}

}  // namespace nv

int RxSendWithLaw(int socket, int i) {
    return RunOnRow(socket, i, [](nv::ReceiverSide& s) { return nv::LawLoop(s); });
}

int RxSendWithGenerator(int socket, int i) {
    return RunOnRow(socket, i, [](nv::ReceiverSide& s) { return nv::GeneratorLoop(s); });
}

int RxSendWithFile(int socket, int i) {
    return RunOnRow(socket, i, [](nv::ReceiverSide& s) { return nv::FileLoop(s); });
}

void RxGenerate(int i) {
    if (i < 0 || i >= 16) return;
    RecvContext& x = g_RecvContexts[i];
    RxCnxRuntime& rt = g_RuntimeStatistics.RxCnx[i];
    nv::RxGeneratorState& st = nv::g_RxGeneratorStates[i];
    const int sock = x.Socket.load(std::memory_order_relaxed);
    const bool tcp = nv::IsTcpRow(i);
    // The generation answers the sender of the datagram that started it (a
    // TCP row: the connection's peer).
    if (x.IsIPv6) {
        std::memcpy(&st.Peer, &x.PeerAddr6, sizeof x.PeerAddr6);
        st.PeerLen = sizeof x.PeerAddr6;
    } else {
        std::memcpy(&st.Peer, &x.PeerAddr4, sizeof x.PeerAddr4);
        st.PeerLen = sizeof x.PeerAddr4;
    }
    if (tcp) {
        socklen_t len = sizeof st.Peer;
        if (getpeername(sock, reinterpret_cast<sockaddr*>(&st.Peer), &len) == 0) st.PeerLen = len;
    }
    if (st.Peer.ss_family == AF_INET6) {
        const auto& p = reinterpret_cast<const sockaddr_in6&>(st.Peer);
        WriteTrace(TRACE_DETAIL, "socket IPV6 %d for cnx %d to %s port %d", sock, i + 1, IPv6ToText(p.sin6_addr).c_str(),
                   ntohs(p.sin6_port));
    } else {
        const auto& p = reinterpret_cast<const sockaddr_in&>(st.Peer);
        WriteTrace(TRACE_DETAIL, "socket IPv4 %d for cnx %d to %s port %d", sock, i + 1, IPv4ToText(p.sin_addr.s_addr),
                   ntohs(p.sin_port));
    }
    x.FirstReceiveTime = nv::TickMs32();
    st.PeerSeen = x.FirstReceiveTime;
    const GeneratorParameters& g = nv::RowParams(i);
    // The generated IPv4 datagrams carry the row's DSCP.
    const bool marked = !tcp && st.Peer.ss_family == AF_INET && g.Dscp != 0;
    if (marked) {
        const auto& p = reinterpret_cast<const sockaddr_in&>(st.Peer);
        AddDSCPValue(sock, p.sin_addr.s_addr, htons(static_cast<uint16_t>(nv::g_RxRows[i].Params.Port)), p.sin_port,
                     nv::g_RxRows[i].Params.Protocol, g.Dscp, &st.DscpHandles, true);
    }
    rt.Generating.store(1, std::memory_order_relaxed);
    bool ran = false;
    int result = 0;
    switch (g.GeneratorType) {
        case GENERATOR_LAW:
            ran = true;
            result = RxSendWithLaw(sock, i);
            break;
        case GENERATOR_PACKETS:
            ran = true;
            result = RxSendWithGenerator(sock, i);
            break;
        case GENERATOR_FILE: {
            const std::string path(nv::FieldText(g.FileToSend));
            const nv::OpenedFile source = nv::OpenUserFile(nv::FileSystemName(path), O_RDONLY);
            x.SourceFile = source.fd;
            if (!source.ok()) {
                nv::FileToSendFailed(i, path, source.error);
                break;
            }
            ran = true;
            result = RxSendWithFile(sock, i);
            break;
        }
        default:
            break;
    }
    rt.Generating.store(0, std::memory_order_relaxed);
    if (marked) RemoveDSCPValue(&st.DscpHandles);
    if (x.SourceFile >= 0) {
        WriteTrace(TRACE_DETAIL, "NetVo:Input file for cnx %d has been closed", i);
        close(x.SourceFile);
        x.SourceFile = -1;
    }
    x.GenerationEnded = (!ran || result == 0) ? 1 : 0;
    // A TCP generation that ran to its end leaves the connection open: its
    // thread goes on receiving until the sender closes, since closing with
    // the sender's data unread would reset the sender's connection.
    if (tcp && x.GenerationEnded) x.InUse.store(0, std::memory_order_relaxed);
}
