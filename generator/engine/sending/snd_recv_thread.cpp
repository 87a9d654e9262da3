/*
 * Runs one echo-reader thread per sender connection. Each reader polls the connection's socket and
 * a wake event, receives without blocking and hands the bytes on. UDP datagrams go to a
 * per-datagram sequence check, and TCP bytes go to a record parser that rebuilds headed records.
 * Both paths account round trip and jitter and write the received data to the connection's
 * destination file. Start, stop and drain of a reader are serialized by the reader's mutex. A
 * drain lets the reader run on until the peer ends the stream or the StreamEndWait limits pass. A
 * receive error that ends the connection clears its flags and sets its StopEvent.
 */
#include "generator/engine/sending/snd_recv_thread.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/log/trace.h"
#include "generator/engine/receiving/recv_file.h"
#include "generator/engine/receiving/rx_record_parser.h"
#include "generator/engine/sending/send_context.h"
#include "generator/engine/sending/send_events.h"
#include "generator/engine/sending/peer_reset.h"
#include "generator/engine/sending/send_status_texts.h"
#include "generator/engine/sending/stream_end.h"
#include "generator/config/context_record.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/net/socket_error.h"
#include "platform/time/clock.h"
#include "platform/time/wait.h"

namespace {

// Used for flags and counters read on their own; drain alone is published with release and read
// with acquire.
constexpr auto kRelaxed = std::memory_order_relaxed;
// Poll timeout: the longest the loop goes without rechecking stop, drain and the end-of-stream
// wait when nothing arrives.
constexpr int kEchoWaitMs = 100;

// One per connection; the mutex keeps start, join and drain from assigning and joining the same
// std::thread at once.
struct Reader {
    std::mutex lock;  // start and join of the thread
    std::thread thread;
    std::atomic<bool> stop{false};
    // The send thread has ended the stream: read to the peer's end.
    std::atomic<bool> drain{false};
    nv::Event wake{true, false};  // a stop or a drain asked for
};
// Indexed by connection 0..kSendCnxCount-1; every entry point checks the index first.
Reader g_Readers[kSendCnxCount];

// The reassembly state of each connection's echo stream (over g_EchoReassembly).
nv::RecordStreamParser& EchoStream(int i) {
    // Built once on first use, one parser per connection over g_EchoReassembly[k]; the reserve
    // means no reallocation happens while the parsers are added.
    static std::vector<nv::RecordStreamParser> parsers = [] {
        std::vector<nv::RecordStreamParser> v;
        v.reserve(kSendCnxCount);
        for (int k = 0; k < kSendCnxCount; ++k)
            v.emplace_back(g_EchoReassembly[k],
                           nv::RecordStreamParser::Options{nv::MagicSet::SenderOrReceiver, true});
        return v;
    }();
    return parsers[static_cast<size_t>(i)];
}

// Mirrors the parser's framing and its count of held bytes into the context; called after every
// Reset, Feed and Flush so both fields match the parser.
void SyncFraming(int i) {
    SendContext& x = g_SendContexts[i];
    const nv::RecordStreamParser& s = EchoStream(i);
    x.EchoHeaderMode = static_cast<int32_t>(s.framing());
    x.ReassemblyFill = static_cast<uint32_t>(s.Held());
}

// The same text goes to the trace and to the connection's error line in the send events.
void ReportError(int i, const std::string& text) {
    WriteTrace(TRACE_ERROR, "%s", text.c_str());
    nv::SendEvents().WriteErrorLine(i, text);
}

// Formats one int into a 300-byte buffer; snprintf truncates anything longer.
std::string Fmt(const char* f, int a) {
    char b[300];
    std::snprintf(b, sizeof b, f, a);
    return b;
}

// The sender's view of one echoed record on a TCP stream.
class EchoStreamSink : public nv::RecordSink {
public:
    explicit EchoStreamSink(int i) : i_(i) {}
    void RawData(const uint8_t* d, size_t n) override { WriteDestFile(i_, d, n); }
    // A record whose sequence differs is counted as a sequence error and its round trip is not
    // measured, but its payload is still written.
    void Record(const PacketHeader& h, const uint8_t* payload) override {
        SendContext& x = g_SendContexts[i_];
        WriteTrace(TRACE_DETAIL, "NetVo:TCP Rtt length %d Seq %d time %d ", int(h.Length), int(h.Sequence),
                   int(h.SendTime));
        if (h.Sequence != x.ExpectedSequence) {
            // The sequence numbers come from the peer: the sum of their gaps
            // is kept wide and stops at its limits instead of wrapping.
            const int32_t d = static_cast<int32_t>(h.Sequence - x.ExpectedSequence);
            if (__builtin_add_overflow(x.SequenceGapSum, int64_t{d}, &x.SequenceGapSum))
                x.SequenceGapSum = d < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
            WriteTrace(TRACE_ERROR, "***NetVo:Seq expect %d rcv %d on cnx %d (d=%d sum=%lld) %lld/%lld",
                       int(x.ExpectedSequence), int(h.Sequence), i_ + 1, d,
                       static_cast<long long>(x.SequenceGapSum),
                       static_cast<long long>(x.TotalReceived.load(kRelaxed)),
                       static_cast<long long>(x.TotalSent.load(kRelaxed)));
            AddSenderSeqError(i_, 0);
        } else {
            AccountEcho(i_, h, h.Length);
        }
        // Resynchronises on what arrived, so one lost record counts once rather than for every
        // record after it.
        x.ExpectedSequence = h.Sequence + 1;
        WriteDestFile(i_, payload, h.Length);
    }
    // The remaining callbacks only trace; what happens to the bytes is decided by the parser.
    void NoMagic(size_t) override { WriteTrace(TRACE_ERROR, "NetVo:Recv no RTT Magic in Cnx %d", i_ + 1); }
    void Incomplete(size_t held, size_t needed) override {
        WriteTrace(TRACE_EVENT, "NetVo:Recv not enough data (%d/%d) [%d] for Cnx %d", int(held), int(needed),
                   0, i_ + 1);
    }
    void Oversize(size_t size) override {
        WriteTrace(TRACE_ERROR,
                   "NetVo:Record of %d bytes exceeds the reassembly buffer, raw data from now on for Cnx %d",
                   int(size), i_ + 1);
    }

private:
    int i_;
};

// Ends the connection from the reader side: InUse and Running go to 0, and StopEvent wakes the
// send thread's waits.
void Stop(int i) {
    g_SendContexts[i].InUse.store(0, kRelaxed);
    g_RuntimeStatistics.Cnx[i].Running.store(0, kRelaxed);
    g_SendContexts[i].StopEvent.Set();
}

// A receive that failed with err (a Windows Sockets number): reported, and
// the four errors that end a connection stop it. False when the reader ends.
bool OnReceiveError(int i, int err) {
    WriteTrace(TRACE_ERROR, "NetVo:SndRecvTh Rcv() failed cause %d on cnx %d ", err, i + 1);
    // The four cases below stop the connection and end the reader; a reset is shown through the
    // peer-reset display instead of an error line.
    switch (err) {
        case nv::WSAENETDOWN:
            ReportError(i, Fmt("NetVo:SndRecvTh A socket operation encountered a dead network (Cnx #%2.2d)", i + 1));
            break;
        case nv::WSAECONNABORTED:
            ReportError(i, Fmt("NetVo:SndRecvTh An established connection was aborted by the software in your "
                               "host machine (Cnx #%2.2d)",
                               i + 1));
            break;
        case nv::WSAECONNRESET:
            // Shown as every part of the row shows it; the send thread holds
            // the reset state once its loop has ended.
            nv::ShowPeerReset(i);
            break;
        case nv::WSAENOTCONN:
            ReportError(i, Fmt("NetVo:SndRecvTh A request to send or receive data was disallowed because the "
                               "socket is not connected and (when sending on a datagram socket using a sendto "
                               "call) no address was supplied (Cnx #%2.2d)",
                               i + 1));
            break;
        // Any other error is counted and the reader keeps going after a 10 ms pause.
        default: {
            char t[120];
            std::snprintf(t, sizeof t, "NetVo:SndRecvTh Recv WaitForSingleOject err is %d for Cnx %d", err, i + 1);
            ReportError(i, t);
            g_SenderErrorCount.fetch_add(1, kRelaxed);
            nv::SleepMs(10);  // an error that repeats must not spin
            return true;
        }
    }
    Stop(i);
    return false;
}

// What one receive brought (n > 0 bytes in the context's buffer).
void Deliver(int i, bool tcp, ssize_t n) {
    // The count stays local: SendContext::BytesReceived belongs to the send
    // thread's waits, which would otherwise account this receive again.
    if (tcp)
        ParseTcpEchoes(i, static_cast<uint32_t>(n));
    else
        CheckUdpSequence(i, static_cast<uint32_t>(n));
    // Statistics and the total both take the whole receive, header bytes included.
    AddSenderRx(i, static_cast<int32_t>(n));
    g_SendContexts[i].TotalReceived.fetch_add(static_cast<uint64_t>(n), kRelaxed);
}

}  // namespace

namespace nv {

// False for a bad index, when a previous reader has not been joined yet, or when the thread cannot
// be created. The stop and drain flags and the wake event are cleared first, so that an old
// request cannot end the new reader at once.
bool StartEchoReader(int i) {
    if (i < 0 || i >= kSendCnxCount) return false;
    Reader& r = g_Readers[i];
    std::lock_guard<std::mutex> g(r.lock);
    if (r.thread.joinable()) return false;
    r.stop.store(false, kRelaxed);
    r.drain.store(false, kRelaxed);
    r.wake.Reset();
    try {
        // std::thread throws std::system_error when no thread can be made.
        r.thread = std::thread(SndRecvTh, i);
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void ResetEchoReception(int i) {
    if (i < 0 || i >= kSendCnxCount) return;
    EchoStream(i).Reset();
    SyncFraming(i);
}

// Leaves stop set after the join; StartEchoReader clears it for the next reader.
void JoinEchoReader(int i) {
    if (i < 0 || i >= kSendCnxCount) return;
    Reader& r = g_Readers[i];
    std::lock_guard<std::mutex> g(r.lock);
    r.stop.store(true, kRelaxed);
    r.wake.Set();
    if (r.thread.joinable()) r.thread.join();
}

// Joins without a timeout; the reader ends once the peer ends the stream, its StreamEndWait is
// over, or a receive error stops it.
bool DrainEchoReader(int i) {
    if (i < 0 || i >= kSendCnxCount) return false;
    Reader& r = g_Readers[i];
    std::lock_guard<std::mutex> g(r.lock);
    if (!r.thread.joinable()) return false;
    // Pairs with the acquire load in the loop, so the reader sees the drain request together with
    // whatever was written before it.
    r.drain.store(true, std::memory_order_release);
    r.wake.Set();
    r.thread.join();
    return true;
}

}  // namespace nv

void SndRecvTh(int i) {
    if (i < 0 || i >= kSendCnxCount) {
        WriteTrace(TRACE_ERROR, "NetVo:SndRecvTh with invalid cnx %d", i);
        return;
    }
    SendContext& x = g_SendContexts[i];
    Reader& rd = g_Readers[i];
    const bool tcp = x.Protocol == nv::kProtocolTcp;
    // Each new reader starts with an empty parser and unknown framing.
    nv::ResetEchoReception(i);
    bool ended = false;  // the remote closed the TCP stream
    std::unique_ptr<nv::StreamEndWait> draining;  // once the send thread has ended the stream
    bool came = false;
    // The reader lives until the send thread ends it: a loop that stopped
    // still has its echoes and the peer's last bytes to read.
    while (!rd.stop.load(kRelaxed)) {
        // The wait's idle and total limits begin when the drain is first seen, and the socket's
        // unsent byte count is taken then as well.
        if (!draining && rd.drain.load(std::memory_order_acquire)) draining = std::make_unique<nv::StreamEndWait>(x.Socket);
        // came says whether the previous pass delivered bytes, which restarts the idle limit.
        // After the peer's end, draining is over at once.
        if (draining && (ended || draining->Over(came))) break;
        came = false;
        const int sock = x.Socket;
        // poll ignores negative descriptors: after the peer's end the socket is left out, and
        // while draining the wake event is left out. The loop is then paced by the socket and the
        // 100 ms timeout.
        pollfd fds[2] = {{ended ? -1 : sock, POLLIN, 0}, {draining ? -1 : rd.wake.fd(), POLLIN, 0}};
        const int r = poll(fds, 2, kEchoWaitMs);
        // Time-outs, poll failures and wake-only returns go back to the stop and drain checks.
        // POLLERR and POLLHUP reach recv, so the error or the end shows through its result.
        if (r <= 0 || !(fds[0].revents & (POLLIN | POLLERR | POLLHUP))) continue;
        WriteTrace(TRACE_DETAIL, "NetVo:SndRecvTh (in Recv) WSARecv called on socket %d for cnx %d", sock, i + 1);
        x.RecvFlags = 0;
        // Non-blocking so that a readiness that no longer holds cannot block the loop past a stop.
        const ssize_t n = recv(sock, x.RecvBuffer, sizeof x.RecvBuffer, MSG_DONTWAIT);
        if (n < 0) {
            const int e = errno;
            if (e == EAGAIN || e == EWOULDBLOCK || e == EINTR) continue;
            // WsaFromErrno turns errno into the Windows Sockets numbers that OnReceiveError
            // switches on.
            if (!OnReceiveError(i, nv::WsaFromErrno(e))) break;
            continue;
        }
        // Zero on TCP is the peer's end of stream; on UDP it is an empty datagram and is
        // delivered.
        if (tcp && n == 0) {
            ended = true;  // nothing is delivered; wait until the connection ends
            continue;
        }
        came = true;
        Deliver(i, tcp, n);
    }
    // The parser gets a last call with a sink for the bytes it still holds, and the context fields
    // follow it.
    if (tcp) {
        EchoStreamSink sink(i);
        EchoStream(i).Flush(sink);
        SyncFraming(i);
    }
}

// A datagram without a recognized header is written whole. A headed one is checked like a TCP
// record, but a gap is only traced, with no gap sum.
void CheckUdpSequence(int i, uint32_t n) {
    SendContext& x = g_SendContexts[i];
    if (!nv::DatagramHasHeader(x.RecvBuffer, n, nv::MagicSet::SenderOrReceiver)) {
        WriteDestFile(i, x.RecvBuffer, n);
        return;
    }
    const PacketHeader h = nv::ReadHeaderAt(x.RecvBuffer);
    if (h.Sequence != x.ExpectedSequence) {
        WriteTrace(TRACE_EVENT, "NetVo:Seq expect %d rcv %d on cnx %d", int(x.ExpectedSequence),
                   int(h.Sequence), i + 1);
        AddSenderSeqError(i, 0);
    } else {
        AccountEcho(i, h, n - PACKET_HEADER_SIZE);
    }
    x.ExpectedSequence = h.Sequence + 1;
    WriteDestFile(i, x.RecvBuffer + PACKET_HEADER_SIZE, n - PACKET_HEADER_SIZE);
}

void ParseTcpEchoes(int i, uint32_t n) {
    SendContext& x = g_SendContexts[i];
    nv::RecordStreamParser& s = EchoStream(i);
    // Raw framing means the parser found no header in the stream, and this trace repeats on every
    // receive.
    if (s.framing() == nv::RecordStreamParser::Framing::Raw)
        WriteTrace(TRACE_ERROR, "***NetVo:Seq NO RTT ACTIVATED ***");
    EchoStreamSink sink(i);
    s.Feed(x.RecvBuffer, n, sink);
    SyncFraming(i);
}

void AccountEcho(int i, const PacketHeader& h, uint32_t /*payloadLength*/) {
    SendContext& x = g_SendContexts[i];
    CnxRuntime& rt = g_RuntimeStatistics.Cnx[i];
    // Both times are 32-bit millisecond ticks; the unsigned difference survives a wrap, e.g.
    // SendTime 0xFFFFFFF0 and now 0x10 give 0x20 = 32 ms.
    const uint32_t arrival = nv::TickMs32();
    const uint32_t rtt = nv::TickMs32() - h.SendTime;
    // Jitter needs the previous arrival and send times, so the first headed packet only stores
    // them.
    if (rt.HeaderSeen.load(kRelaxed))
        AddSenderJitter(i, nv::TransitJitter(arrival, h.SendTime, x.PrevRecvTime, x.PrevSendTime));
    AddSenderRtt(i, static_cast<int32_t>(rtt));
    // Sum and count give the mean round trip.
    x.RttSum += rtt;
    ++x.RttCount;
    x.PrevRecvTime = arrival;
    x.PrevSendTime = h.SendTime;
    // Only a header without the receiver's magic marks the round trip as valid.
    if (h.Magic != RECEIVER_MAGIC) rt.RttValid.store(1, kRelaxed);
    rt.HeaderSeen.store(1, kRelaxed);
}

void WriteDestFile(int i, const uint8_t* data, std::size_t n) {
    nv::AppendReceivedData(&g_SendContexts[i].DestFile, data, n, "NetVo:Write in Dest file failed cause %d");
}
