#include "generator/engine/sending/send_loops.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/log/trace.h"
#include "generator/engine/laws/law_draws.h"
#include "generator/engine/sending/datagram_batch.h"
#include "generator/engine/laws/value_generators.h"
#include "generator/engine/sending/pacing.h"
#include "generator/engine/sending/peer_reset.h"
#include "generator/engine/packet_header.h"
#include "generator/engine/sending/regulator.h"
#include "generator/engine/sending/send_context.h"
#include "generator/engine/sending/send_events.h"
#include "generator/engine/sending/send_loop_core.h"
#include "generator/engine/sending/snd_recv_thread.h"
#include "generator/config/context_record.h"
#include "generator/settings/settings_values.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/net/socket.h"
#include "platform/net/socket_error.h"
#include "platform/text/fixed_text.h"
#include "platform/time/clock.h"

namespace nv {
namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

CnxRuntime& Rec(int i) {
    return g_RuntimeStatistics.Cnx[i];
}
bool Running(int i) {
    return Rec(i).Running.load(kRelaxed) != 0;
}
CnxParameters& Row(int i) {
    return g_Context.SenderCnx[i];
}
int32_t SendTimeoutMs() {
    return g_SendTimeoutMs.load(kRelaxed);
}

// Regulator set-up before the first packet (Unitary Mode only).
void SetUpRegulator(int i, ThroughputRegulator& reg) {
    reg = ThroughputRegulator{};
    if (g_Context.UnitaryMode) {
        GeneratorParameters& g = Row(i).Generator;
        int32_t window = static_cast<int32_t>(g_Context.RegulatorWindow);
        if (g.UseMeanThroughput && g.MeanThroughputKbps != 0) {
            if (g.MeanThroughputKbps < 8) g.MeanThroughputKbps = 8;
            InitRegulator(reg, static_cast<uint32_t>(g.MeanThroughputKbps), window, g.AdjustDelay, 0);
        }
        if (g.UsePacketRate && g.PacketsPerSecond != 0 && g_SendContexts[i].Protocol == kProtocolUdp) {
            if (g.PacketsPerSecond < 1) g.PacketsPerSecond = 1;
            InitRegulator(reg, static_cast<uint32_t>(g.PacketsPerSecond), window, 1, 1);
        }
    }
    Rec(i).SetRegulator(reg);
}

// Writes the header of a packet of size payload bytes at `at`.
void HeadPacket(SendContext& c, uint8_t* at, int32_t size) {
    PacketHeader hd;
    hd.Magic = SENDER_MAGIC;
    hd.Sequence = c.HeaderSequence++;
    hd.SendTime = TickMs32();
    hd.Length = static_cast<uint16_t>(size);
    WritePacketHeader(at, hd);
}

// What a failed send (error err) leads to, after its report: 1 send the same
// packet again, 0 the loop must end.
int SendFailure(int i, SendContext& c, Loop loop, int err, bool tcp) {
    switch (err) {
        case WSAENOBUFS:
            if (loop == Loop::Law)
                WriteTrace(TRACE_ERROR, "NetVo:WsaSend failed cause WSAENOBUFS on cnx %d ", i + 1);
            if (loop == Loop::File)
                WriteTrace(TRACE_ERROR, "NetVo:WsaSend failed cause %d on cnx %d ", err, i + 1);
            SleepMs(10);
            return Running(i) ? 1 : 0;
        case WSAENETDOWN:
            ReportSendError(i, "NetVo: A socket operation encountered a dead network (Cnx #%2.2d)", i + 1);
            c.SendRefused = err;
            break;
        case WSAECONNABORTED:
            ReportSendError(
                i,
                "NetVo: An established connection was aborted by the software in your host machine "
                "(Cnx #%2.2d)",
                i + 1);
            break;
        case WSAECONNRESET:
            // A stream's reset shows as every part of the row shows it.
            if (c.Protocol == kProtocolTcp)
                ShowPeerReset(i);
            else
                ReportSendError(i, "%s", PeerResetLine(i).c_str());
            break;
        case WSAENOTCONN:
            ReportSendError(
                i,
                "NetVo: A request to send or receive data was disallowed because the socket is not "
                "connected and (when sending on a datagram socket using a sendto call) no address was "
                "supplied (Cnx #%2.2d)",
                i + 1);
            break;
        case WSAETIMEDOUT:
            g_SenderErrorCount.fetch_add(1, kRelaxed);
            if (loop == Loop::Law)
                ReportSendError(i, "NetVo:SendWithLaw timeout for Cnx %d", i + 1);
            else if (loop == Loop::Generator)
                ReportSendError(i, "NetVo:SendWithGenerator timeout for Cnx %d (LS %d RTT %d)", i + 1,
                                static_cast<int>(Rec(i).TxPackets.load(kRelaxed)),
                                static_cast<int>(c.HeaderSequence));
            else
                ReportSendError(i, "NetVo:SendWithFile WaitForSingleOject timeoutfor Cnx %d", i + 1);
            return 0;
        default: {
            // The system refused the packet for good (no route, a source
            // address gone, ...): the loop ends and the row says why.
            g_SenderErrorCount.fetch_add(1, kRelaxed);
            c.SendRefused = err;
            const std::string words = SocketErrorWords(err);
            if (loop == Loop::Law)
                ReportSendError(i, "NetVo:SendWithLaw WaitForSingleOject err is %d (%s) for Cnx %d", err,
                                words.c_str(), i + 1);
            else if (loop == Loop::Generator)
                ReportSendError(i,
                                "NetVo:WaitForSingleObject (in SendWithGenerator) err is %d (%s) for Cnx %d",
                                err, words.c_str(), i + 1);
            else
                ReportSendError(i, "NetVo:WaitForSingleObject (in SendWithFile) err is %d (%s) for Cnx %d",
                                err, words.c_str(), i + 1);
            return 0;
        }
    }
    // One of the four named errors.
    if (loop == Loop::Law && tcp) Rec(i).Running.store(0, kRelaxed);
    return 0;
}

// Sends the packet at the start of the buffer (header, when h is 14, and
// size payload bytes). Returns 1 sent, 0 the loop must end, 2 skipped (the
// send gate stayed closed, or a stop came while the send waited for room).
int SendPacket(int i, SendContext& c, Loop loop, int32_t h, int32_t size, uint32_t* events) {
    *events = 0;
    if (!c.FdWriteSeen) {
        uint32_t ev = 0;
        if (!WaitForStateSend(i, &ev)) {
            *events = ev;
            return 2;
        }
        *events |= ev;
    }
    if (h) HeadPacket(c, c.SendBuffer, size);
    std::size_t len = static_cast<std::size_t>(h + size);
    const bool tcp = c.Protocol == kProtocolTcp;
    // A stream send that the system takes at once is complete: nothing to
    // enumerate after it. Only a send that has to wait for room goes on
    // below and collects the events.
    std::size_t taken = 0;
    if (tcp) {
        const ssize_t n = send(c.Socket, c.SendBuffer, len, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n == static_cast<ssize_t>(len)) {
            AddSenderTx(i, static_cast<int32_t>(len));
            c.TotalSent.fetch_add(len, kRelaxed);
            return 1;
        }
        if (n > 0) taken = static_cast<std::size_t>(n);
    }
    // The wait for room ends at a stop as well: a peer that takes nothing
    // must not hold the user's stop until the send time-out, nor turn it
    // into a failure. The packet is then not complete, and the loop ends as
    // stopped; the part of it the system took still reaches the peer, so it
    // counts in the volume (the peer's count and ours agree to the byte).
    const int stop = c.StopEvent.fd();
    for (;;) {
        int err;
        std::size_t sent = 0;
        if (tcp) {
            err = SendAll(c.Socket, c.SendBuffer + taken, len - taken, SendTimeoutMs(), &sent, nullptr, 0,
                          stop);
            taken += sent;
        } else if (c.ResolvedDest.family == AF_INET6) {
            err = SendAll(c.Socket, c.SendBuffer, len, SendTimeoutMs(), nullptr,
                          reinterpret_cast<sockaddr*>(&c.Dest6), sizeof c.Dest6, stop);
        } else {
            err = SendAll(c.Socket, c.SendBuffer, len, SendTimeoutMs(), nullptr,
                          reinterpret_cast<sockaddr*>(&c.Dest4), sizeof c.Dest4, stop);
        }
        if (err == 0) break;
        if (err == kSendStopped) {
            WriteTrace(TRACE_DETAIL, "NetVo:%s stopped while waiting to send for cnx %d", LoopName(loop),
                       i + 1);
            if (tcp) {
                c.StoppedAwaitingRoom = 1;
                AddSenderTxPart(i, taken);
                c.TotalSent.fetch_add(taken, kRelaxed);
            }
            StopAsked(i);
            return 2;
        }
        if (SendFailure(i, c, loop, err, tcp) == 1) continue;
        return 0;
    }
    // Only a stream reports the peer's close; a datagram socket has nothing to collect.
    uint32_t ev = tcp ? CollectNetworkEvents(i) : 0;
    if (ev) WriteTrace(TRACE_EVENT, "NetVo:%s Event x%x res %d for cnx %d", LoopName(loop), ev, 0, i + 1);
    *events |= ev;
    AddSenderTx(i, static_cast<int32_t>(len));
    c.TotalSent.fetch_add(len, kRelaxed);
    return 1;
}

// Unpaced UDP packets (delay 0, no regulator) go to the system in batches
// (datagram_batch.h): each packet is headed and counted by the loop when it
// is made, accounted as sent when the system has taken it, and the running
// flag is still read before each packet. A batch goes out when it is full,
// before any wait, and at the end of the loop.

// Network events collected for a packet or during its wait: FD_WRITE allows
// sending; true when they hold the peer's close (the wait ends at once).
bool HandleWaitEvents(int i, SendContext& c, uint32_t ev) {
    if (!ev) return false;
    WriteTrace(TRACE_DETAIL, "NetVo:RTh (in Recv) Event x%x res %d for cnx %d", ev, 0, i + 1);
    if (ev & kFdWrite) c.FdWriteSeen = 1;
    return (ev & kFdClose) != 0;
}

// Waits until deadlineNs of the pacing time line (how: see PaceWaitUntil).
// False when a stop request or, with watchSocket, the peer's close ended the
// wait.
// Every stop lowers the running flag with its event, so the flag is read
// between waits (a load, where the event would cost a call to the system
// for each packet) and the event only when it ended a wait.
bool WaitDeadline(int i, SendContext& c, uint64_t deadlineNs, bool watchSocket, PaceWay way = PaceWay::Exact) {
    for (;;) {
        if (!Running(i)) return false;
        if (PaceNowNs() >= deadlineNs) return true;
        pollfd fds[2] = {{watchSocket && !c.CloseSeen ? c.Socket : -1, POLLRDHUP, 0},
                         {c.StopEvent.fd(), POLLIN, 0}};
        const WaitResult r = PaceWaitUntil(c.Timer, deadlineNs, fds, 2, way);
        if (r == WaitResult::Other && fds[1].revents != 0 && StopAsked(i)) return false;
        const bool socketEvent = r == WaitResult::Other && fds[0].revents != 0;
        if (!watchSocket) continue;
        const uint32_t ev = socketEvent || !c.CloseSeen ? CollectNetworkEvents(i) : 0;
        if (HandleWaitEvents(i, c, ev)) return false;
    }
}

// The wait between packets of a delay of delayMs, with the connection's
// delay credit (see CreditState). events were collected with the packet.
// Without makeUp the credit stays empty: a regulator that sizes the packets
// makes up what a late wait cost with larger ones (at most the largest size
// a delay), and a credit would make it up once more with more packets.
void PaceDelay(int i, SendContext& c, int32_t delayMs, uint32_t events, bool watchSocket, bool makeUp = true) {
    if (!makeUp) {
        c.DelayCredit = 0;
        c.DelayCreditRestNs = 0;
    }
    CreditState credit{static_cast<int64_t>(c.DelayCredit) * 1'000'000 + c.DelayCreditRestNs, c.PaceMarkNs,
                       c.PaceMakeUp};
    const CreditStep step = BeginDelay(credit, delayMs, PaceNowNs());
    auto keep = [&c, &credit] {
        c.DelayCredit = static_cast<int32_t>(credit.creditNs / 1'000'000);
        c.DelayCreditRestNs = static_cast<int32_t>(credit.creditNs % 1'000'000);
        c.PaceMarkNs = credit.markNs;
        c.PaceMakeUp = credit.window;
    };
    keep();
    if (!step.wait) {
        // No delay, or a packet behind its schedule within the make-up
        // bound: the next one follows at once (a late connection catches
        // up in small batches), and the core is offered to the other paced
        // connections now and then.
        OfferCoreToPacedPeers(&c.UnwaitedPackets);
        return;
    }
    c.UnwaitedPackets = 0;
    if (HandleWaitEvents(i, c, events)) return;
    if (!WaitDeadline(i, c, step.deadlineNs, watchSocket)) return;
    EndDelay(credit, step, PaceNowNs());
    keep();
}

// A regulated row wakes at most once in this period (1,250 times a second,
// a little more often than iperf3's pacing timer, so that its gaps stay
// below iperf3's): a wake-up costs more than a send (on a virtual machine
// several times more), so at rates above one packet a period the packets due
// by then go in one small batch (one call to the system for UDP), at most
// this late. Slower rows wake for each packet.
constexpr uint64_t kLeastWakePeriodNs = 800'000;

// With the regulator pacing by delay the next packet is due when the
// regulator's schedule reaches what was sent, to the fraction of a
// millisecond. The regulator makes good a late packet itself (no credit),
// at a bounded pace (GetNextSendMs). Its due times are absolute, so the wait
// only sleeps: a wake-up a few microseconds late delays that packet, not the
// ones after it, and a thread woken later than that (or after
// kLeastWakePeriodNs) sends what is due in a small batch. A connection
// behind its schedule sends that batch without giving its core away: a core
// given up to other work comes back only a time slice later, too late to
// make up.
void WaitRegulatorDue(int i, SendContext& c, const ThroughputRegulator& reg, bool watchSocket,
                      uint32_t events) {
    c.DelayCredit = 0;
    c.DelayCreditRestNs = 0;
    c.PaceMarkNs = 0;
    RequestBatchSlice();
    if (HandleWaitEvents(i, c, events)) return;
    const uint64_t next = static_cast<uint64_t>(GetNextSendMs(reg) * 1e6);
    if (next <= PaceNowNs()) return;
    c.UnwaitedPackets = 0;
    const uint64_t wake = std::max(next, c.PaceWakeNs + kLeastWakePeriodNs);
    WaitDeadline(i, c, wake, watchSocket, PaceWay::Sleep);
    c.PaceWakeNs = PaceNowNs();
}

// A sender connection as the shared loops see it.
struct SenderSide {
    SenderSide(int index, SendContext& context) : i(index), c(context) {}
    int i;
    SendContext& c;
    const ThroughputRegulator* reg = nullptr;  // the loop's regulator
    bool batching = false;                     // UDP packets may be batched (SetUpRegulator)
    DatagramBatch batch;

    // Hands the batch to the system. False (after the report) when the loop
    // must end; the packets not taken are then not accounted.
    bool Flush(Loop loop) {
        unsigned done = 0;
        while (done < batch.count()) {
            const int r = batch.Send(c.Socket, done);
            if (r > 0) {
                AccountSent(done, done + static_cast<unsigned>(r));
                done += static_cast<unsigned>(r);
                continue;
            }
            const int e = r < 0 ? errno : EAGAIN;
            if (e == EINTR) continue;
            int err;
            if (e == EAGAIN || e == EWOULDBLOCK) {
                short rev = 0;
                int p = PollOneOrStop(c.Socket, POLLOUT, c.StopEvent.fd(), SendTimeoutMs(), &rev);
                if (p == kPollStopped) {
                    // Stopped while the system had no room: what it did not
                    // take is not sent, and the loop ends as stopped.
                    StopAsked(i);
                    batch.Clear();
                    return true;
                }
                if (p > 0 && (rev & POLLOUT)) continue;
                if (p < 0)
                    err = -p;
                else if (p == 0)
                    err = WSAETIMEDOUT;
                else if ((err = PendingSocketError(c.Socket)) == 0)
                    err = WSAECONNRESET;
            } else {
                err = WsaFromErrno(e);
            }
            if (SendFailure(i, c, loop, err, false) == 1) continue;
            batch.Clear();
            return false;
        }
        batch.Clear();
        uint32_t ev = CollectNetworkEvents(i);
        if (ev) WriteTrace(TRACE_EVENT, "NetVo:%s Event x%x res %d for cnx %d", LoopName(loop), ev, 0, i + 1);
        if (ev & kFdWrite) c.FdWriteSeen = 1;
        return true;
    }

    // Accounts the packets from..to-1 of the batch, which the system took.
    void AccountSent(unsigned from, unsigned to) {
        uint64_t bytes = 0;
        for (unsigned k = from; k < to; ++k) bytes += batch.length(k);
        AddSenderTxPackets(i, to - from, bytes);
        c.TotalSent.fetch_add(bytes, kRelaxed);
    }

    // Adds the packet at the start of the send buffer to the batch.
    int Batch(Loop loop, int32_t h, int32_t size) {
        const std::size_t len = static_cast<std::size_t>(h + size);
        if (batch.Full(len) && !Flush(loop)) return 0;
        uint8_t* p = batch.Add(len);
        if (h) HeadPacket(c, p, size);
        std::memcpy(p + h, c.SendBuffer + h, static_cast<std::size_t>(size));
        return 1;
    }

    int Index() const { return i; }
    GeneratorParameters& Params() { return Row(i).Generator; }
    bool Running() { return nv::Running(i); }
    uint8_t* Buffer() { return c.SendBuffer; }
    int32_t NextPacketSize() { return nv::NextPacketSize(g_Context, Row(i).Generator, c); }
    PacketSizeBounds Bounds(int32_t h) const {
        return PacketBounds(c.Protocol, c.ResolvedDest.family == AF_INET6, h);
    }
    uint8_t NextFillChar() { return nv::NextFillChar(g_Context, Row(i).Generator, c); }
    int32_t NextDelay() { return GetInterPacketDelay(i); }
    void SetUpRegulator(ThroughputRegulator& r) {
        nv::SetUpRegulator(i, r);
        reg = &r;
        // Unpaced UDP packets, and those a regulator paces by their due
        // times, are batched: the packets due at one wake-up go in one call.
        batching = c.Protocol == kProtocolUdp && (!IsRegulatorActive(r, 1) || IsPacedByDelay(r));
    }
    void SetVolume(uint64_t v) {
        Rec(i).VolumeToSend.store(v, kRelaxed);
        Rec(i).VolumeRemaining.store(v, kRelaxed);
    }
    void VolumeSent(uint64_t n) { Rec(i).VolumeRemaining.fetch_sub(n, kRelaxed); }
    int Send(Loop loop, int32_t h, int32_t size, uint32_t* events) {
        if (batching && c.FdWriteSeen) {
            *events = 0;
            return Batch(loop, h, size);
        }
        if (batch.count() && !Flush(loop)) return 0;
        return SendPacket(i, c, loop, h, size, events);
    }
    bool Pause(Loop loop, int32_t delay, uint32_t events) {
        const bool regulated = reg && IsRegulatorActive(*reg, 1);
        const bool byDueTime = regulated && IsPacedByDelay(*reg);
        if (batch.count()) {
            // Packets of a batch follow each other without a pause: those
            // with no delay, or already due by the regulator's schedule.
            const bool due = byDueTime ? GetNextSendMs(*reg) * 1e6 <= static_cast<double>(PaceNowNs()) : delay <= 0;
            if (due && batch.count() < DatagramBatch::kMaxPackets) return true;
            if (!Flush(loop)) return false;
        }
        // The law and file loops watch the socket for the peer's close while
        // they wait; the packet generator's echo reader does that beside it.
        const bool watch = loop != Loop::Generator;
        if (byDueTime)
            WaitRegulatorDue(i, c, *reg, watch, events);
        else
            PaceDelay(i, c, delay, events, watch, !regulated);
        return true;
    }
    bool BeginGeneratorLoop() {
        if (StartEchoReader(i)) return true;
        WriteTrace(TRACE_ERROR,
                   "NetVo:SendWithGenerator FAILED TO START THE RECEIVER THREAD for cnx %d cause %d/%d",
                   i + 1, errno, errno);
        return false;
    }
    int& SourceFile() { return c.SourceFile; }
    int32_t& FileLoopsLeft() { return c.FileLoopsLeft; }
    int32_t& FileLoopIdle() { return c.FileLoopIdle; }
    void IdleWait(int32_t ms) {
        PacedWait(ms, c.Timer, -1, c.StopEvent.fd());
        StopAsked(i);
        c.PaceMarkNs = 0;  // the idle time between passes is not sending late
    }
    int FileLoopResult() { return Running() ? 1 : 0; }
};

}  // namespace

void ReportSendError(int i, const char* format, ...) {
    char text[1024];  // a bind failure's cause may carry a paragraph of advice
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    WriteTrace(TRACE_ERROR, "%s", text);
    SendEvents().WriteErrorLine(i, text);
}

bool StopAsked(int i) {
    if (!g_SendContexts[i].StopEvent.IsSet()) return false;
    Rec(i).Running.store(0, std::memory_order_seq_cst);
    return true;
}

uint32_t CollectNetworkEvents(int i) {
    SendContext& c = g_SendContexts[i];
    if (c.Socket < 0) return 0;
    short rev = 0;
    if (PollOne(c.Socket, c.CloseSeen ? 0 : POLLRDHUP, 0, &rev) <= 0) return 0;
    NetworkEvents ev;
    if (!c.CloseSeen && (rev & (POLLRDHUP | POLLHUP))) {
        c.CloseSeen = 1;
        ev.events |= kFdClose;
        ev.closeError = PendingSocketError(c.Socket);
    } else if (rev & POLLERR) {
        ev.writeError = PendingSocketError(c.Socket);
        if (ev.writeError) ev.events |= kFdWrite;
    }
    if (ev.events) LogNetworkEventErrors(ev);
    // The error is read (and so cleared) here: a reset is shown now, as the
    // send that would have met it shows it, and the wait it ends is over.
    if (c.Protocol == kProtocolTcp && (ev.closeError == WSAECONNRESET || ev.writeError == WSAECONNRESET)) {
        ShowPeerReset(i);
        ev.events |= kFdClose;
    }
    return ev.events;
}

}  // namespace nv

using nv::Rec;
using nv::Row;

int32_t GetInterPacketDelay(int i) {
    return nv::NextInterPacketDelay(g_Context, Row(i).Generator, g_SendContexts[i]);
}

int WaitForStateSend(int i, uint32_t* events) {
    *events = 0;
    SendContext& c = g_SendContexts[i];
    if (c.FdWriteSeen) return 1;
    WriteTrace(TRACE_ERROR, "NetVo:can't send - Waiting autorization for cnx %d", i + 1);
    short rev = 0;
    int r = nv::PollOne(c.Socket, POLLOUT, nv::SendTimeoutMs(), &rev);
    *events |= nv::CollectNetworkEvents(i);
    if (r == 0) {
        WriteTrace(TRACE_ERROR, "NetVo:Autorisation timeout for Cnx %d", i + 1);
        g_SenderErrorCount.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }
    if (r < 0 || !(rev & POLLOUT)) {
        int err = r < 0 ? -r : nv::PendingSocketError(c.Socket);
        if (err == 0 && nv::IsPeerResetShown(i)) return 0;  // its events said so already
        if (err == nv::WSAECONNRESET && c.Protocol == nv::kProtocolTcp) {
            nv::ShowPeerReset(i);
            return 0;
        }
        nv::ReportSendError(i, "NetVo:WaitForSingleObject (in WaitForStateSend) err is %d for Cnx %d", err,
                            i + 1);
        g_SenderErrorCount.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }
    c.FdWriteSeen = 1;
    WriteTrace(TRACE_ERROR, "NetVo:WSASend enabled for cnx %d event x%x", i + 1, nv::kFdWrite);
    return 1;
}

void RecvCb(int i, int32_t delay, uint32_t events) {
    if (i < 0 || i >= kSendCnxCount) {
        WriteTrace(TRACE_ERROR, "NetVo:RecvCb with invalid cnx %d", i);
        return;
    }
    nv::PaceDelay(i, g_SendContexts[i], delay, events, true);
}

namespace {

// Runs one of the shared loops on connection i's socket; what is still
// batched goes out before the result counts.
int RunSenderLoop(int socket, int i, nv::Loop kind, int (*loop)(nv::SenderSide&)) {
    SendContext& c = g_SendContexts[i];
    c.Socket = socket;
    nv::SenderSide s{i, c};
    if (c.ResolvedDest.family == AF_INET6)
        s.batch.SetDestination(reinterpret_cast<const sockaddr*>(&c.Dest6), sizeof c.Dest6);
    else
        s.batch.SetDestination(reinterpret_cast<const sockaddr*>(&c.Dest4), sizeof c.Dest4);
    // A group's datagrams go one by one.
    if (Row(i).MulticastDestination) s.batch.DisableSegmenting();
    int r = loop(s);
    return s.Flush(kind) ? r : 0;
}

}  // namespace

int SendWithLaw(int socket, int i) { return RunSenderLoop(socket, i, nv::Loop::Law, nv::LawLoop<nv::SenderSide>); }

int SendWithGenerator(int socket, int i) {
    return RunSenderLoop(socket, i, nv::Loop::Generator, nv::GeneratorLoop<nv::SenderSide>);
}

int SendWithFile(int socket, int i) { return RunSenderLoop(socket, i, nv::Loop::File, nv::FileLoop<nv::SenderSide>); }
