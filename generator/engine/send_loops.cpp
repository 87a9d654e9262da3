/*
 * Runs the three sending loops of one sender connection, chosen by its 0-based index i: a volume
 * drawn from a law, a count of generated packets, or the bytes of a file repeated for several
 * passes. All three share the per-connection SendContext in g_SendContexts[i], the statistics
 * record and the configuration row. Each iteration takes a payload size, sends one packet, feeds
 * the bytes to the regulator and then waits. The law and file loops wait through RecvCb, which
 * also watches the socket and carries overslept time forward as credit. The first send on a
 * connection blocks until the socket is writable; once FdWriteSeen is set, later sends skip that
 * wait.
 */
#include "generator/engine/send_loops.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "common/shared/trace.h"
#include "generator/engine/laws/law_draws.h"
#include "generator/engine/laws/value_generators.h"
#include "generator/engine/packet_header.h"
#include "generator/engine/pacing.h"
#include "generator/engine/regulator.h"
#include "generator/engine/send_context.h"
#include "generator/engine/send_events.h"
#include "generator/engine/snd_recv_thread.h"
#include "generator/shell/config/context_record.h"
#include "generator/shell/settings/settings_values.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/net/socket.h"
#include "platform/text/fixed_text.h"
#include "platform/net/socket_error.h"
#include "platform/time/clock.h"

namespace nv {
namespace {

// Every atomic access in this file uses relaxed ordering: counters and the Running flag are read
// for their own value only.
constexpr auto kRelaxed = std::memory_order_relaxed;


// A law that keeps drawing exactly 0.0 is drawn again at most this often.
constexpr int kMaxZeroVolumeDraws = 1000;

// Connection i's live statistics record; i is not range-checked here, and traces print it as i +
// 1.
CnxRuntime& Rec(int i) { return g_RuntimeStatistics.Cnx[i]; }
bool Running(int i) { return Rec(i).Running.load(kRelaxed) != 0; }
// Connection i's sender configuration row; regulator set-up and the ramp delay write clamped
// values back into it.
CnxParameters& Row(int i) { return g_Context.SenderCnx[i]; }
// Read again on each send and each write-permission wait, so a changed timeout applies from the
// next call.
int32_t SendTimeoutMs() { return g_SendTimeoutMs.load(kRelaxed); }

// Which loop is sending, for the texts that differ between them.
enum class Loop { Law, Generator, File };

// Regulator set-up before the first packet (Unitary Mode only).
void SetUpRegulator(int i, ThroughputRegulator& reg) {
    // Starts from a default regulator, so when neither branch below runs, nothing from a previous
    // run remains in it.
    reg = ThroughputRegulator{};
    if (g_Context.UnitaryMode) {
        GeneratorParameters& g = Row(i).Generator;
        int32_t window = static_cast<int32_t>(g_Context.RegulatorWindow);
        if (g.UseMeanThroughput && g.MeanThroughputKbps != 0) {
            // Throughputs below 8 kbps are raised to 8 and the raised value is stored in the row
            // itself.
            if (g.MeanThroughputKbps < 8) g.MeanThroughputKbps = 8;
            InitRegulator(reg, static_cast<uint32_t>(g.MeanThroughputKbps), window, g.AdjustDelay, 0);
        }
        // Packet-rate pacing is only for UDP; when both options hold, this call reconfigures the
        // same regulator after the throughput one.
        if (g.UsePacketRate && g.PacketsPerSecond != 0 && Row(i).Protocol == kProtocolUdp) {
            if (g.PacketsPerSecond < 1) g.PacketsPerSecond = 1;
            InitRegulator(reg, static_cast<uint32_t>(g.PacketsPerSecond), window, 1, 1);
        }
    }
    // The regulator as set up is handed to the statistics record before the first packet.
    Rec(i).SetRegulator(reg);
}

// The payload size of the next packet. Sets *skip when the regulator has
// nothing due now. Returns -1 when the configured size is refused.
int32_t NextPayloadSize(int i, SendContext& c, const ThroughputRegulator& reg, int32_t h, bool* skip) {
    *skip = false;
    // A volume-paced regulator dictates the size; a delay-paced one leaves the size to the
    // generator and acts only through the delay step.
    if (IsRegulatorActive(reg, 1) && !IsPacedByDelay(reg)) {
        uint32_t v = GetVolume(reg);
        // Nothing due yet: the caller sends nothing but still takes its delay step with 0 bytes.
        if (v == 0) {
            *skip = true;
            return 0;
        }
        if (h == 0) return static_cast<int32_t>(v);
        // The regulator's volume includes the header: v 100 with h 14 gives 86 payload bytes; when
        // v does not exceed h the payload is h, so v 10 gives 14.
        return v > static_cast<uint32_t>(h) ? static_cast<int32_t>(v) - h : h;
    }
    int32_t total = nv::NextPacketSize(g_Context, Row(i).Generator, c);
    // The generator's size includes the header: a total of 10 with h 14 gives -4 and is refused,
    // as is any total beyond kSendBufferSize.
    int32_t size = total - h;
    if (size < 1 || total > static_cast<int32_t>(kSendBufferSize)) {
        WriteTrace(TRACE_ERROR, "NetVo:Packet size %d invalid for cnx %d", total, i + 1);
        // Each loop returns 0 at once on -1, ending the connection's sending.
        return -1;
    }
    return size;
}

const char* LoopName(Loop loop) {
    return loop == Loop::Law ? "SendWithLaw" : loop == Loop::Generator ? "SendWithGenerator" : "SendWithFile";
}

// Sends the packet at the start of the buffer (header, when h is 14, and
// size payload bytes). Returns 1 sent, 0 the loop must end, 2 skipped (the
// send gate stayed closed).
int SendPacket(int i, SendContext& c, Loop loop, int32_t h, int32_t size, uint32_t* events) {
    *events = 0;
    // Until write permission has been seen, every send first waits for it; events gathered while
    // waiting are handed back either way.
    if (!c.FdWriteSeen) {
        uint32_t ev = 0;
        if (!WaitForStateSend(i, &ev)) {
            *events = ev;
            // Skipped: nothing was sent, and the caller counts no bytes for this iteration but
            // still takes its delay step.
            return 2;
        }
        *events |= ev;
    }
    // The header overwrites the first h bytes of SendBuffer; the payload already sits right after
    // it, where the loops filled it.
    if (h) {
        PacketHeader hd;
        hd.Magic = SENDER_MAGIC;
        // The sequence advances for each headed packet attempted, also when the send then fails.
        hd.Sequence = c.HeaderSequence++;
        hd.SendTime = TickMs32();
        hd.Length = static_cast<uint16_t>(size);
        WritePacketHeader(c.SendBuffer, hd);
    }
    // One send carries header and payload together; NextPayloadSize keeps the total within
    // kSendBufferSize.
    std::size_t len = static_cast<std::size_t>(h + size);
    bool tcp = Row(i).Protocol == kProtocolTcp;
    // Only WSAENOBUFS retries; every other error leaves the loop through a return.
    for (;;) {
        int err;
        if (tcp) {
            err = SendAll(c.Socket, c.SendBuffer, len, SendTimeoutMs());
        } else if (c.ResolvedDest.family == AF_INET6) {
            err = SendAll(c.Socket, c.SendBuffer, len, SendTimeoutMs(), nullptr, reinterpret_cast<sockaddr*>(&c.Dest6),
                          sizeof c.Dest6);
        } else {
            err = SendAll(c.Socket, c.SendBuffer, len, SendTimeoutMs(), nullptr, reinterpret_cast<sockaddr*>(&c.Dest4),
                          sizeof c.Dest4);
        }
        if (err == 0) break;
        switch (err) {
            case WSAENOBUFS:
                if (loop == Loop::Law) WriteTrace(TRACE_ERROR, "NetVo:WsaSend failed cause WSAENOBUFS on cnx %d ", i + 1);
                if (loop == Loop::File) WriteTrace(TRACE_ERROR, "NetVo:WsaSend failed cause %d on cnx %d ", err, i + 1);
                // Out of buffer space: wait 10 ms and resend the same packet for as long as the
                // connection runs. The generator loop retries without a trace.
                SleepMs(10);
                if (!Running(i)) return 0;
                continue;
            case WSAENETDOWN:
                ReportSendError(i, "NetVo: A socket operation encountered a dead network (Cnx #%2.2d)", i + 1);
                break;
            case WSAECONNABORTED:
                ReportSendError(i,
                                "NetVo: An established connection was aborted by the software in your host machine "
                                "(Cnx #%2.2d)",
                                i + 1);
                break;
            case WSAECONNRESET:
                ReportSendError(i, "NetVo: An existing connection was forcibly closed by the remote host.(Cnx #%2.2d)",
                                i + 1);
                break;
            case WSAENOTCONN:
                ReportSendError(i,
                                "NetVo: A request to send or receive data was disallowed because the socket is not "
                                "connected and (when sending on a datagram socket using a sendto call) no address was "
                                "supplied (Cnx #%2.2d)",
                                i + 1);
                break;
            case WSAETIMEDOUT:
                // Timeouts and unlisted errors add to g_SenderErrorCount; the four named errors
                // only report their text.
                g_SenderErrorCount.fetch_add(1, kRelaxed);
                if (loop == Loop::Law) ReportSendError(i, "NetVo:SendWithLaw timeout for Cnx %d", i + 1);
                else if (loop == Loop::Generator)
                    ReportSendError(i, "NetVo:SendWithGenerator timeout for Cnx %d (LS %d RTT %d)", i + 1,
                                    static_cast<int>(Rec(i).TxPackets.load(kRelaxed)),
                                    static_cast<int>(c.HeaderSequence));
                else ReportSendError(i, "NetVo:SendWithFile WaitForSingleOject timeoutfor Cnx %d", i + 1);
                return 0;
            default:
                g_SenderErrorCount.fetch_add(1, kRelaxed);
                if (loop == Loop::Law) ReportSendError(i, "NetVo:SendWithLaw WaitForSingleOject err is %d for Cnx %d", err, i + 1);
                else if (loop == Loop::Generator)
                    ReportSendError(i, "NetVo:WaitForSingleObject (in SendWithGenerator) err is %d for Cnx %d", err, i + 1);
                else ReportSendError(i, "NetVo:WaitForSingleObject (in SendWithFile) err is %d for Cnx %d", err, i + 1);
                return 0;
        }
        // One of the four named errors.
        if (loop == Loop::Law && tcp) Rec(i).Running.store(0, kRelaxed);
        // Each named error returns 0; for the law loop over TCP, Running was also set to 0 first.
        return 0;
    }
    // After a successful send, a peer close or pending socket error is polled for without blocking
    // and merged into the events handed back.
    uint32_t ev = CollectNetworkEvents(i);
    if (ev) WriteTrace(TRACE_EVENT, "NetVo:%s Event x%x res %d for cnx %d", LoopName(loop), ev, 0, i + 1);
    *events |= ev;
    // Both counts include the header bytes.
    AddSenderTx(i, static_cast<int32_t>(len));
    c.TotalSent.fetch_add(len, kRelaxed);
    return 1;
}

// The delay after an iteration.
int32_t DelayStep(int i, ThroughputRegulator& reg, int64_t start, int32_t bytes) {
    // The regulator learns this iteration's bytes (0 when skipped) and its start time. A
    // delay-paced regulator then gives the pause; otherwise the configured inter-packet delay
    // applies.
    if (IsRegulatorActive(reg, 1)) {
        AddVolume(reg, start, bytes);
        return IsPacedByDelay(reg) ? GetDelay(reg) : GetInterPacketDelay(i);
    }
    return GetInterPacketDelay(i);
}

int64_t NowMs() { return static_cast<int64_t>(MonotonicMs()); }

}  // namespace

// Formats into 512 bytes, so longer messages are cut. The same text goes to the trace and to the
// connection's error line.
void ReportSendError(int i, const char* format, ...) {
    char text[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    WriteTrace(TRACE_ERROR, "%s", text);
    SendEvents().WriteErrorLine(i, text);
}

// Polls connection i's socket without blocking, turning a peer close into kFdClose and a pending
// nonzero socket error into kFdWrite. A negative socket or nothing ready gives 0.
uint32_t CollectNetworkEvents(int i) {
    SendContext& c = g_SendContexts[i];
    if (c.Socket < 0) return 0;
    short rev = 0;
    // Once the close has been seen, nothing is requested, so only what poll always reports can
    // return, and kFdClose is raised at most once per context.
    if (PollOne(c.Socket, c.CloseSeen ? 0 : POLLRDHUP, 0, &rev) <= 0) return 0;
    NetworkEvents ev;
    // A close wins over an error reported in the same poll.
    if (!c.CloseSeen && (rev & (POLLRDHUP | POLLHUP))) {
        c.CloseSeen = 1;
        ev.events |= kFdClose;
        ev.closeError = PendingSocketError(c.Socket);
    } else if (rev & POLLERR) {
        ev.writeError = PendingSocketError(c.Socket);
        if (ev.writeError) ev.events |= kFdWrite;
    }
    if (ev.events) LogNetworkEventErrors(ev);
    return ev.events;
}

}  // namespace nv

using nv::Rec;
using nv::Row;

// Gives the pause in milliseconds after each packet. It is always 0 outside Unitary Mode and for
// unknown modes.
int32_t GetInterPacketDelay(int i) {
    if (!g_Context.UnitaryMode) return 0;
    GeneratorParameters& g = Row(i).Generator;
    SendContext& c = g_SendContexts[i];
    switch (g.DelayMode) {
        case MODE_FIXED:
            return g.DelayFixed;
        case MODE_RANDOMIZED: {
            if (g.DelayRandomMax <= g.DelayRandomMin) return 0;
            // Random in [min, max): min 10 and max 20 give 10 plus Rand() % 10, so 10 to 19; a
            // negative result is clamped to 0.
            int64_t v = nv::Rand() % (int64_t{g.DelayRandomMax} - g.DelayRandomMin) + g.DelayRandomMin;
            return v < 0 ? 0 : static_cast<int32_t>(v);
        }
        case MODE_ALTERNATED: {
            // Alternates First and Second, starting with First unless DelayAlternateLast already
            // equals it. Equal values give that value every time.
            int32_t v = c.DelayAlternateLast == g.DelayAlternateFirst ? g.DelayAlternateSecond : g.DelayAlternateFirst;
            c.DelayAlternateLast = v;
            return v;
        }
        case MODE_RAMP: {
            // Needs Min below Max and a nonzero Min, since a stored value of 0 marks a ramp that
            // has not yet started.
            if (g.DelayRampMax <= g.DelayRampMin || g.DelayRampMin == 0) return 0;
            // A step of 0 is raised to 1 and stored back in the row.
            if (g.DelayRampStep == 0) g.DelayRampStep = 1;
            int64_t v;
            // With min 10, max 30 and step 10 the delays run 10, 20, 30 (turning down), 20, 10
            // (turning up), 20, and so on.
            if (c.DelayRampDown) {
                v = int64_t{c.DelayRampValue} - g.DelayRampStep;
                if (v <= g.DelayRampMin) {
                    v = g.DelayRampMin;
                    c.DelayRampDown = 0;
                }
            } else if (c.DelayRampValue == 0) {
                v = g.DelayRampMin;
            } else {
                v = int64_t{c.DelayRampValue} + g.DelayRampStep;
                if (v >= g.DelayRampMax) {
                    v = g.DelayRampMax;
                    c.DelayRampDown = 1;
                }
            }
            // The clamps also pull a value kept from earlier bounds back into the current range.
            if (v < g.DelayRampMin) v = g.DelayRampMin;
            if (v > g.DelayRampMax) v = g.DelayRampMax;
            c.DelayRampValue = static_cast<int32_t>(v);
            return c.DelayRampValue;
        }
        case MODE_LAW: {
            int k = g.DelayLawIndex;
            if (k < 0 || k >= nv::kLawCount) return 0;
            double d = DrawLawValue(g_Context.DelayLaws[k].Generator);
            // Negative draws are redrawn up to 1000 more times. One that stays negative becomes 0,
            // and large ones are capped at 2147483647.
            for (int n = 0; d < 0 && n < 1000; ++n) d = DrawLawValue(g_Context.DelayLaws[k].Generator);
            return d < 0 ? 0 : (d > 2147483647.0 ? 2147483647 : static_cast<int32_t>(d));
        }
        default:
            return 0;
    }
}

// Returns 1 at once once FdWriteSeen is set. Otherwise it polls for writability up to the send
// timeout, collecting socket events, and on success sets FdWriteSeen so later sends skip this
// wait.
int WaitForStateSend(int i, uint32_t* events) {
    *events = 0;
    SendContext& c = g_SendContexts[i];
    if (c.FdWriteSeen) return 1;
    WriteTrace(TRACE_ERROR, "NetVo:can't send - Waiting autorization for cnx %d", i + 1);
    short rev = 0;
    int r = nv::PollOne(c.Socket, POLLOUT, nv::SendTimeoutMs(), &rev);
    *events |= nv::CollectNetworkEvents(i);
    // A timeout is traced and counted but not written to the error line.
    if (r == 0) {
        WriteTrace(TRACE_ERROR, "NetVo:Autorisation timeout for Cnx %d", i + 1);
        g_SenderErrorCount.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }
    if (r < 0 || !(rev & POLLOUT)) {
        // A failed poll reports -r; a wake-up without POLLOUT reports the socket's pending error.
        int err = r < 0 ? -r : nv::PendingSocketError(c.Socket);
        nv::ReportSendError(i, "NetVo:WaitForSingleObject (in WaitForStateSend) err is %d for Cnx %d", err, i + 1);
        g_SenderErrorCount.fetch_add(1, std::memory_order_relaxed);
        return 0;
    }
    c.FdWriteSeen = 1;
    WriteTrace(TRACE_ERROR, "NetVo:WSASend enabled for cnx %d event x%x", i + 1, nv::kFdWrite);
    return 1;
}

// Waits out a delay for connection i while watching its socket and stop event, keeping a credit of
// time overslept. A credit covering the whole delay is spent without waiting: credit 30 and delay
// 20 return at once, leaving 10.
void RecvCb(int i, int32_t delay, uint32_t events) {
    if (i < 0 || i >= kSendCnxCount) {
        WriteTrace(TRACE_ERROR, "NetVo:RecvCb with invalid cnx %d", i);
        return;
    }
    SendContext& c = g_SendContexts[i];
    int32_t reduced = delay;
    if (c.DelayCredit > 0 && delay > 0) {
        if (c.DelayCredit >= delay) {
            c.DelayCredit -= delay;
            return;
        }
        reduced = delay - c.DelayCredit;
        c.DelayCredit = 0;
    }
    if (reduced <= 0) {
        nv::YieldThread();
        return;
    }
    const int32_t saved = c.DelayCredit;
    const int64_t start = nv::NowMs();
    // Marks write permission on kFdWrite and tells the caller to return at once on kFdClose.
    auto handle = [&](uint32_t ev, int result) -> bool {  // true: return at once
        if (!ev) return false;
        WriteTrace(TRACE_DETAIL, "NetVo:RTh (in Recv) Event x%x res %d for cnx %d", ev, result, i + 1);
        if (ev & nv::kFdWrite) c.FdWriteSeen = 1;
        return (ev & nv::kFdClose) != 0;
    };
    // Events gathered by the send are applied before any waiting.
    if (handle(events, 0)) return;
    for (;;) {
        if (c.StopEvent.IsSet()) return;
        int64_t elapsed = nv::NowMs() - start;
        if (elapsed >= delay) break;
        int64_t left = reduced - elapsed;
        bool socketEvent = false;
        if (left > 0) {
            // Waits for the time left, for the socket (left out as -1 once its close has been
            // seen) or for the stop event; true means the socket woke it.
            socketEvent = PacedWait(static_cast<int32_t>(left), c.Timer, c.CloseSeen ? -1 : c.Socket, c.StopEvent.fd());
        } else {
            nv::YieldThread();
        }
        // Socket events are polled after a socket wake-up, and after every wait while the close
        // has not been seen.
        uint32_t ev = socketEvent || !c.CloseSeen ? nv::CollectNetworkEvents(i) : 0;
        if (handle(ev, 0)) return;
    }
    int64_t credit = saved + (nv::NowMs() - start - reduced);
    // The time spent beyond reduced becomes the credit, kept within 0 to 2147483647.
    c.DelayCredit = credit < 0 ? 0 : (credit > 2147483647 ? 2147483647 : static_cast<int32_t>(credit));
}

// Draws one volume from a law and sends until that many payload bytes have gone out. Returns 0
// when the law is invalid or a send ends the loop, and 1 otherwise, also when Running clears.
int SendWithLaw(int socket, int i) {
    SendContext& c = g_SendContexts[i];
    c.Socket = socket;
    // The buffer holds each index modulo 256 and is never refilled here, so payloads carry a slice
    // of this pattern after any header.
    for (std::size_t k = 0; k < kSendBufferSize; ++k) c.SendBuffer[k] = static_cast<uint8_t>(k);
    const bool unitary = g_Context.UnitaryMode != 0;
    GeneratorParameters& g = Row(i).Generator;
    // Unitary Mode takes the row's own law; otherwise the automatic mode's shared volume law.
    int lawIndex = unitary ? g.VolumeLawIndex : g_Context.AutoVolumeLawIndex;
    if (lawIndex < 0 || lawIndex >= nv::kLawCount) {
        WriteTrace(TRACE_ERROR, "NetVo:SendWithLaw volume law %d invalid for cnx %d", lawIndex, i + 1);
        return 0;
    }
    double draw = 0.0;
    for (int n = 0; n < nv::kMaxZeroVolumeDraws && draw == 0.0; ++n) draw = DrawLawValue(g_Context.VolumeLaws[lawIndex].Generator);
    if (draw == 0.0) {
        WriteTrace(TRACE_ERROR, "NetVo:SendWithLaw volume law %d gives no volume for cnx %d", lawIndex, i + 1);
        return 0;
    }
    // A negative draw gives volume 0, so nothing is sent and 1 is returned; draws from 1.8e19 up
    // saturate at UINT64_MAX.
    const uint64_t volume = draw >= 1.8e19 ? UINT64_MAX : static_cast<uint64_t>(draw < 0 ? 0 : draw);
    // Only this loop also requires Unitary Mode for the header; the other loops check RttOption
    // alone.
    const int32_t h = unitary && g.RttOption ? static_cast<int32_t>(PACKET_HEADER_SIZE) : 0;
    WriteTrace(TRACE_DETAIL, "NetVo:SendWithLaw %f bytes for cnx %d", static_cast<double>(volume), i + 1);
    CnxRuntime& r = Rec(i);
    r.VolumeToSend.store(volume, std::memory_order_relaxed);
    r.VolumeRemaining.store(volume, std::memory_order_relaxed);
    ThroughputRegulator reg;
    nv::SetUpRegulator(i, reg);
    uint64_t sent = 0;
    // sent counts payload only, never header bytes.
    while (nv::Running(i) && sent < volume) {
        int64_t start = nv::NowMs();
        bool skip = false;
        int32_t size = nv::NextPayloadSize(i, c, reg, h, &skip);
        if (size < 0) return 0;
        uint32_t events = 0;
        int32_t bytes = 0;
        if (!skip) {
            // The last packet is cut to what remains: volume 1000, sent 900 and size 256 send 100.
            if (static_cast<uint64_t>(size) > volume - sent) size = static_cast<int32_t>(volume - sent);
            int s = nv::SendPacket(i, c, nv::Loop::Law, h, size, &events);
            if (s == 0) return 0;
            if (s == 1) {
                r.VolumeRemaining.fetch_sub(static_cast<uint64_t>(size), std::memory_order_relaxed);
                sent += static_cast<uint64_t>(size);
                bytes = size + h;
                WriteTrace(TRACE_PACKET, "NetVo:SendWithLaw %f bytes sent for cnx %d", static_cast<double>(sent), i + 1);
            }
        }
        int32_t delay = nv::DelayStep(i, reg, start, bytes);
        RecvCb(i, delay, events);
    }
    return 1;
}

// Starts the echo reader before any sending; if it fails, 0 is returned with nothing sent. The
// volume counters are set to UINT64_MAX and not decremented by this loop.
int SendWithGenerator(int socket, int i) {
    SendContext& c = g_SendContexts[i];
    c.Socket = socket;
    if (!nv::StartEchoReader(i)) {
        WriteTrace(TRACE_ERROR, "NetVo:SendWithGenerator FAILED TO START THE RECEIVER THREAD for cnx %d cause %d/%d", i + 1,
                   errno, errno);
        return 0;
    }
    GeneratorParameters& g = Row(i).Generator;
    // A packet count of 0 means 0xFFFFFFFF packets.
    const uint32_t count = g.PacketsNumber == 0 ? 0xFFFFFFFFu : g.PacketsNumber;
    WriteTrace(TRACE_PACKET, "NetVo:SendWithGenerator %d packets for cnx %d", static_cast<int32_t>(count), i + 1);
    const int32_t h = g.RttOption ? static_cast<int32_t>(PACKET_HEADER_SIZE) : 0;
    CnxRuntime& r = Rec(i);
    r.VolumeToSend.store(UINT64_MAX, std::memory_order_relaxed);
    r.VolumeRemaining.store(UINT64_MAX, std::memory_order_relaxed);
    ThroughputRegulator reg;
    nv::SetUpRegulator(i, reg);
    uint32_t packets = 0;
    while (nv::Running(i) && packets < count) {
        int64_t start = nv::NowMs();
        bool skip = false;
        int32_t size = nv::NextPayloadSize(i, c, reg, h, &skip);
        if (size < 0) return 0;
        int32_t bytes = 0;
        if (!skip) {
            uint8_t ch = nv::NextFillChar(g_Context, g, c);
            // Each packet's payload is one repeated character from the generator; the header space
            // before it is written by SendPacket.
            std::memset(c.SendBuffer + h, ch, static_cast<std::size_t>(size));
            WriteTrace(TRACE_DETAIL, "NetVo:SendWithGenerator packet filled with char x%x (%c) for cnx %d", ch, ch, i + 1);
            uint32_t events = 0;
            int s = nv::SendPacket(i, c, nv::Loop::Generator, h, size, &events);
            if (s == 0) return 0;
            if (s == 1) {
                ++packets;
                bytes = size + h;
                WriteTrace(TRACE_PACKET, "NetVo:SendWithGenerator %d packets sent for cnx %d", static_cast<int32_t>(packets), i + 1);
            }
        }
        int32_t delay = nv::DelayStep(i, reg, start, bytes);
        // Pauses on the stop event rather than through RecvCb, so this loop keeps no delay credit.
        if (delay > 0) c.StopEvent.Wait(delay);
        else nv::YieldThread();
    }
    return 1;
}

// Sends the open file c.SourceFile for LoopCount passes, with LoopIdleSeconds of idle between
// them, reopening FileToSend by path for each further pass.
int SendWithFile(int socket, int i) {
    SendContext& c = g_SendContexts[i];
    c.Socket = socket;
    GeneratorParameters& g = Row(i).Generator;
    c.FileLoopsLeft = g.LoopCount;
    c.FileLoopIdle = g.LoopIdleSeconds * 1000;
    // Size by seeking to the end and back; a negative descriptor counts as 0 bytes and reads as
    // end of file at once.
    off_t fileSize = c.SourceFile >= 0 ? lseek(c.SourceFile, 0, SEEK_END) : 0;
    if (c.SourceFile >= 0) lseek(c.SourceFile, 0, SEEK_SET);
    if (fileSize < 0) fileSize = 0;
    // File size times passes, at least one: 1000 bytes with LoopCount 3 give 3000; a LoopCount of
    // 0 or below counts as one pass.
    uint64_t volume = static_cast<uint64_t>(fileSize) * static_cast<uint64_t>(g.LoopCount > 0 ? g.LoopCount : 1);
    CnxRuntime& r = Rec(i);
    r.VolumeToSend.store(volume, std::memory_order_relaxed);
    r.VolumeRemaining.store(volume, std::memory_order_relaxed);
    const int32_t h = g.RttOption ? static_cast<int32_t>(PACKET_HEADER_SIZE) : 0;
    ThroughputRegulator reg;
    nv::SetUpRegulator(i, reg);
    bool endOfFile = false;
    while (nv::Running(i) && !endOfFile) {
        int64_t start = nv::NowMs();
        bool skip = false;
        int32_t size = nv::NextPayloadSize(i, c, reg, h, &skip);
        if (size < 0) return 0;
        uint32_t events = 0;
        int32_t bytes = 0;
        if (!skip) {
            // Reads go straight after the header space, and a short read sends a short packet.
            ssize_t got = c.SourceFile >= 0 ? read(c.SourceFile, c.SendBuffer + h, static_cast<std::size_t>(size)) : 0;
            if (got < 0) {
                WriteTrace(TRACE_ERROR, "NetVo:Read file cnx %d failed %d", i + 1, errno);
                endOfFile = true;
            } else if (got == 0) {
                endOfFile = true;
            } else {
                WriteTrace(TRACE_DETAIL, "NetVo:Read file %d bytes for cnx %d", static_cast<int>(got), i + 1);
                int32_t n = static_cast<int32_t>(got);
                int s = nv::SendPacket(i, c, nv::Loop::File, h, n, &events);
                if (s == 0) return 0;
                if (s == 1) {
                    r.VolumeRemaining.fetch_sub(static_cast<uint64_t>(n), std::memory_order_relaxed);
                    bytes = n + h;
                }
            }
        }
        if (!endOfFile) {
            int32_t delay = nv::DelayStep(i, reg, start, bytes);
            RecvCb(i, delay, events);
            continue;
        }
        // End of one pass.
        c.FileLoopsLeft -= 1;
        // LoopCount 0 or 1 gives a single pass, since the count reaches 0 or below after the
        // first.
        if (c.FileLoopsLeft <= 0) break;
        int64_t idleStart = nv::NowMs();
        // Idles in slices of at most 1000 ms, so a cleared Running flag is seen within about a
        // second; the stop event's descriptor is also watched.
        while (nv::Running(i) && nv::NowMs() - idleStart < c.FileLoopIdle) {
            int64_t left = c.FileLoopIdle - (nv::NowMs() - idleStart);
            PacedWait(left < 1000 ? static_cast<int32_t>(left) : 1000, c.Timer, -1, c.StopEvent.fd());
        }
        // Closing and reopening by path starts each pass at offset 0 with the file's current
        // content.
        if (c.SourceFile >= 0) close(c.SourceFile);
        std::string path(nv::FieldText(g.FileToSend));
        c.SourceFile = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (c.SourceFile < 0) {
            WriteTrace(TRACE_ERROR, "NetVo:Read file cnx %d failed %d", i + 1, errno);
            break;
        }
        endOfFile = false;
    }
    // Returns 1 only if the connection still runs when the passes end, so a stop during a pass or
    // the idle gives 0.
    return nv::Running(i) ? 1 : 0;
}
