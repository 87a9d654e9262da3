#include "generator/engine/receiving/recv_path.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <netinet/udp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "platform/log/trace.h"
#include "generator/engine/receiving/echo_mode.h"
#include "generator/engine/receiving/recv_file.h"
#include "generator/engine/receiving/rx_context.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/net/socket_error.h"
#include "platform/time/clock.h"

namespace {

bool IsFileMode(int32_t mode) {
    return mode == nv::kModeAbsorberFile || mode == nv::kModeEchoerFile;
}

// Sequence check shared by datagrams and stream records (received at nowMs).
void CheckSequence(int c, RecvContext& x, const PacketHeader& h, bool stream, uint64_t nowMs) {
    RxCnxRuntime& rt = g_RuntimeStatistics.RxCnx[c];
    if (x.ExpectedSeq != h.Sequence) {
        if (stream) {
            WriteTrace(TRACE_ERROR,
                       "NetRx:Seq expect %d rcv %d on cnx %d (Data size received: %d / Size buf 1: %d / Size "
                       "buf 2: %d)",
                       int(x.ExpectedSeq), int(h.Sequence), c + 1, int(x.BytesReceived),
                       int(x.RecvBufs[0].iov_len), int(x.RecvBufs[1].iov_len));
        } else {
            WriteTrace(TRACE_DETAIL, "NetVo:Seq expect %d rcv %d on cnx %d (x%x / x%x)", int(x.ExpectedSeq),
                       int(h.Sequence), c + 1, x.ExpectedSeq, h.Sequence);
        }
        nv::AddReceiverSeqErrorAt(c, nowMs);
    } else if (!rt.FirstHeaderSeen.load(std::memory_order_relaxed)) {
        rt.FirstHeaderSeen.store(1, std::memory_order_relaxed);
    }
    x.ExpectedSeq = h.Sequence + 1;
}

// The stream reassembly's reports for a receiver row.
class RowStreamSink : public nv::RecordSink {
public:
    RowStreamSink(int c, RecvContext& x, uint64_t nowMs) : c_(c), x_(x), nowMs_(nowMs) {}
    void RawData(const uint8_t* data, size_t n) override { RxWriteDestFile(c_, data, n); }
    void Record(const PacketHeader& h, const uint8_t* payload) override {
        WriteTrace(TRACE_DETAIL, "NetRx:TCP Rtt length %d Seq %d time %d ", int(h.Length), int(h.Sequence),
                   int(h.SendTime));
        CheckSequence(c_, x_, h, true, nowMs_);
        nv::AccountTransitAt(c_, h, nowMs_);
        if (IsFileMode(x_.WorkingMode)) RxWriteDestFile(c_, payload, h.Length);
    }
    void NoMagic(size_t) override { WriteTrace(TRACE_EVENT, "NetVo:Recv no RTT Magic in Cnx %d", c_ + 1); }
    void Incomplete(size_t held, size_t needed) override {
        WriteTrace(TRACE_DETAIL, "NetRx:Recv not enough data (%d/%d) for Cnx %d", int(held), int(needed),
                   c_ + 1);
    }
    void Oversize(size_t recordSize) override {
        WriteTrace(TRACE_ERROR,
                   "NetRx:Record of %d bytes exceeds the reassembly buffer, raw data from now on for Cnx %d",
                   int(recordSize), c_ + 1);
    }

private:
    int c_;
    RecvContext& x_;
    uint64_t nowMs_;  // when the chunk was received
};

bool SameSource(const nv::RxSource& s, const sockaddr_storage& from) {
    if (s.Family == AF_INET6 && from.ss_family == AF_INET6)
        return std::memcmp(&reinterpret_cast<const sockaddr_in6&>(from).sin6_addr, &s.V6, 16) == 0;
    if (s.Family == AF_INET && from.ss_family == AF_INET)
        return reinterpret_cast<const sockaddr_in&>(from).sin_addr.s_addr == s.V4.s_addr;
    return false;
}

// The size of each datagram of a run the system handed over in one receive
// buffer (its UDP_GRO control message), or 0 for a single datagram.
uint32_t SegmentSize(msghdr& m) {
    for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c)) {
        if (c->cmsg_level != SOL_UDP || c->cmsg_type != UDP_GRO) continue;
        int size = 0;
        std::memcpy(&size, CMSG_DATA(c), sizeof size);
        return size > 0 ? static_cast<uint32_t>(size) : 0;
    }
    return 0;
}

// Room for the control message of a run of datagrams, per receive buffer.
struct alignas(cmsghdr) SegmentControl {
    uint8_t bytes[CMSG_SPACE(sizeof(int))];
};

// One recvmmsg call into the context's receive buffers, size bytes each (the
// senders' addresses into FetchedFrom and the control messages into control
// when asked). It starts a new batch: the count fetched, or -1 with errno
// set (EAGAIN when nothing waits).
int FetchBatch(RecvContext& x, int sock, std::size_t size, bool withSources, mmsghdr (&msgs)[ECHO_SLOTS],
               SegmentControl* control = nullptr) {
    iovec iov[ECHO_SLOTS];
    for (int k = 0; k < ECHO_SLOTS; ++k) {
        iov[k] = {x.RecvBuffers[k], size};
        msgs[k].msg_hdr = msghdr{};
        msgs[k].msg_hdr.msg_iov = &iov[k];
        msgs[k].msg_hdr.msg_iovlen = 1;
        if (withSources) {
            msgs[k].msg_hdr.msg_name = &x.FetchedFrom[k];
            msgs[k].msg_hdr.msg_namelen = sizeof x.FetchedFrom[k];
        }
        if (control) {
            msgs[k].msg_hdr.msg_control = control[k].bytes;
            msgs[k].msg_hdr.msg_controllen = sizeof control[k].bytes;
        }
        msgs[k].msg_len = 0;
    }
    const int got = recvmmsg(sock, msgs, ECHO_SLOTS, MSG_DONTWAIT, nullptr);
    x.FetchedCount = 0;
    x.FetchedNext = 0;
    x.FetchedOffset = 0;
    if (got <= 0) {
        if (got == 0) errno = EAGAIN;
        return -1;
    }
    return got;
}

// The next datagram in the first receive buffer (its length, or -1 with errno
// set). One recvmmsg call fetches up to ten receive buffers, each holding a
// datagram or a run of datagrams of one sender; the following calls hand the
// datagrams on one by one.
ssize_t NextDatagram(int c, RecvContext& x, int sock, sockaddr_storage* from) {
    if (x.FetchedNext >= x.FetchedCount) {
        WriteTrace(TRACE_DETAIL, "NetVo:RTh WSARecvFrom called on socket %d for cnx %d", sock, c + 1);
        mmsghdr msgs[ECHO_SLOTS];
        SegmentControl control[ECHO_SLOTS];
        const int got = FetchBatch(x, sock, RX_BUFFER_SIZE, true, msgs, control);
        if (got < 0) return -1;
        for (int k = 0; k < got; ++k) {
            x.FetchedLength[k] = msgs[k].msg_len;
            x.FetchedSegment[k] = SegmentSize(msgs[k].msg_hdr);
        }
        x.FetchedCount = static_cast<uint32_t>(got);
    }
    const uint32_t k = x.FetchedNext;
    const uint32_t offset = x.FetchedOffset;
    const uint32_t total = x.FetchedLength[k];
    uint32_t n = total - offset;
    if (x.FetchedSegment[k] != 0 && n > x.FetchedSegment[k]) n = x.FetchedSegment[k];
    if (offset + n >= total) {
        ++x.FetchedNext;
        x.FetchedOffset = 0;
    } else {
        x.FetchedOffset = offset + n;
    }
    // The datagrams before this one have been handed on: their room is free.
    if (k > 0 || offset > 0) std::memmove(x.RecvBuffers[0], x.RecvBuffers[k] + offset, n);
    *from = x.FetchedFrom[k];
    return static_cast<ssize_t>(n);
}

// The next receive of a TCP row in an Absorber mode, of at most the row's
// receive size (its length, 0 at the peer's close, or -1 with errno set),
// and where it is. One recvmmsg call makes up to ten such receives, each into
// its own receive buffer; the following calls hand them on one by one.
ssize_t NextChunk(int c, RecvContext& x, int sock, const uint8_t** data) {
    if (x.FetchedNext >= x.FetchedCount) {
        WriteTrace(TRACE_DETAIL, "NetVo:RTh WSARecv called on socket %d for cnx %d", sock, c + 1);
        mmsghdr msgs[ECHO_SLOTS];
        const int got = FetchBatch(x, sock, x.RecvBufs[0].iov_len, false, msgs);
        if (got < 0) return -1;
        uint32_t kept = 0;
        while (kept < static_cast<uint32_t>(got)) {
            x.FetchedLength[kept] = msgs[kept].msg_len;
            if (msgs[kept++].msg_len == 0) break;  // the peer's close ends the stream
        }
        x.FetchedCount = kept;
    }
    const uint32_t k = x.FetchedNext++;
    *data = x.RecvBuffers[k];
    return static_cast<ssize_t>(x.FetchedLength[k]);
}

// The largest receive size that is batched.
constexpr std::size_t kBatchedReceiveMax = 16384;

bool IsAbsorberMode(int32_t mode) {
    return mode == nv::kModeAbsorber || mode == nv::kModeAbsorberFile;
}

}  // namespace

namespace nv {

RxOutcome RxReceiveOnce(int c, int* error) {
    *error = 0;
    if (c < 0 || c >= 16) {
        WriteTrace(TRACE_ERROR, "NetVo:RecvCb with invalid cnx %d", c);
        return RxOutcome::Failed;
    }
    RecvContext& x = g_RecvContexts[c];
    const RxRowSetup& row = g_RxRows[c];
    x.BytesReceived = 0;
    const int sock = x.Socket.load(std::memory_order_relaxed);
    const bool tcp = row.Params.Protocol == kProtocolTcp;
    ssize_t n;
    const uint8_t* data = x.RecvBuffers[0];
    if (tcp) {
        // The Absorber modes only count and check what arrives: their small
        // receives are made in batches (a large one is worth its call).
        if (IsAbsorberMode(x.WorkingMode) && x.RecvBufs[0].iov_len <= kBatchedReceiveMax)
            n = NextChunk(c, x, sock, &data);
        else
            n = recv(sock, x.RecvBufs[0].iov_base, x.RecvBufs[0].iov_len, MSG_DONTWAIT);
        if (n == 0) return RxOutcome::Closed;
    } else {
        sockaddr_storage from{};
        n = NextDatagram(c, x, sock, &from);
        if (n >= 0) {
            const RxSource& src = x.ResolvedSource;
            if (!src.Any && !x.MulticastJoined && (!src.Resolved || !SameSource(src, from)))
                return RxOutcome::Filtered;
            // Only an accepted datagram's source becomes the peer an echo goes to.
            if (from.ss_family == AF_INET6)
                std::memcpy(&x.PeerAddr6, &from, sizeof x.PeerAddr6);
            else
                std::memcpy(&x.PeerAddr4, &from, sizeof x.PeerAddr4);
        }
    }
    if (n < 0) {
        const int e = errno;
        if (e == EAGAIN || e == EWOULDBLOCK || e == EINTR) return RxOutcome::NothingYet;
        *error = WsaFromErrno(e);
        return RxOutcome::Failed;
    }
    x.BytesReceived = static_cast<uint32_t>(n);
    // One reading of the clock serves every figure of the datagram.
    const uint64_t nowMs = MonotonicMs();
    if (x.WorkingMode == kModeEchoer || x.WorkingMode == kModeEchoerFile) QueueEcho(c, x.BytesReceived, !tcp);
    WriteTrace(TRACE_DETAIL, "NetVo:RTh WSARecvXX %d bytes on socket %d for cnx %d", int(n), sock, c + 1);
    if (tcp) {
        nv::ParseTcpChunk(c, data, x.BytesReceived, nowMs);
    } else {
        ParseDatagram(c, x.BytesReceived, nowMs);
        AddReceiverRxAt(c, static_cast<int32_t>(x.BytesReceived), nowMs);
    }
    x.BytesReceived = 0;
    return RxOutcome::Accounted;
}

bool RxReceivesPending(int c) {
    if (c < 0 || c >= 16) return false;
    const RecvContext& x = g_RecvContexts[c];
    return x.FetchedNext < x.FetchedCount;
}

void FlushTcpStream(int c) {
    if (c < 0 || c >= 16) return;
    RecvContext& x = g_RecvContexts[c];
    RowStreamSink sink(c, x, MonotonicMs());
    x.Stream.Flush(sink);
}

}  // namespace nv

uint8_t RxRecvCb(int c) {
    int error = 0;
    return nv::RxReceiveOnce(c, &error) == nv::RxOutcome::Accounted ? 1 : 0;
}

void ParseUdpHeader(int c, uint32_t n) {
    nv::ParseDatagram(c, n, nv::MonotonicMs());
}

void ParseTcpStream(int c, uint32_t n) {
    nv::ParseTcpChunk(c, g_RecvContexts[c].RecvBuffers[0], n, nv::MonotonicMs());
}

namespace nv {

void ParseDatagram(int c, uint32_t n, uint64_t nowMs) {
    RecvContext& x = g_RecvContexts[c];
    const uint8_t* d = x.RecvBuffers[0];
    if (!DatagramHasHeader(d, n, MagicSet::SenderOnly)) {
        RxWriteDestFile(c, d, n);
        return;
    }
    const PacketHeader h = ReadHeaderAt(d);
    CheckSequence(c, x, h, false, nowMs);
    AccountTransitAt(c, h, nowMs);
    if (IsFileMode(x.WorkingMode)) RxWriteDestFile(c, d + kRecordHeaderSize, n - kRecordHeaderSize);
}

void ParseTcpChunk(int c, const uint8_t* data, uint32_t n, uint64_t nowMs) {
    RecvContext& x = g_RecvContexts[c];
    RowStreamSink sink(c, x, nowMs);
    // Only the File modes keep the payloads (to write them).
    x.Stream.Feed(data, n, sink, IsFileMode(x.WorkingMode));
    AddReceiverRxAt(c, static_cast<int32_t>(x.BytesReceived), nowMs);
}

void AccountTransitAt(int c, const PacketHeader& header, uint64_t nowMs) {
    RecvContext& x = g_RecvContexts[c];
    RxCnxRuntime& rt = g_RuntimeStatistics.RxCnx[c];
    const uint32_t now = static_cast<uint32_t>(nowMs);  // the tick of TickMs32
    if (rt.FirstHeaderSeen.load(std::memory_order_relaxed) && x.PrevRecvTime != 0)
        AddReceiverJitterAt(c, TransitJitter(now, header.SendTime, x.PrevRecvTime, x.PrevSendTime), nowMs);
    x.PrevRecvTime = now;
    x.PrevSendTime = header.SendTime;
    rt.FirstHeaderSeen.store(1, std::memory_order_relaxed);
}

}  // namespace nv

void AccountTransit(int c, const PacketHeader& header, uint32_t /*payloadLength*/) {
    nv::AccountTransitAt(c, header, nv::MonotonicMs());
}

void RxWriteDestFile(int c, const uint8_t* data, std::size_t length) {
    nv::AppendReceivedData(&g_RecvContexts[c].DestFile, data, length,
                           "NetVo:Recv Write in Dest file failed cause %d");
}
