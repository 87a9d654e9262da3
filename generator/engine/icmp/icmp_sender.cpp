#include "generator/engine/icmp/icmp_sender.h"

#include <arpa/inet.h>
#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "generator/config/context_record.h"
#include "generator/engine/address.h"
#include "generator/engine/icmp/icmp_socket.h"
#include "generator/engine/interfaces.h"
#include "generator/engine/laws/value_generators.h"
#include "generator/engine/sending/pacing.h"
#include "generator/engine/sending/packet_size_rule.h"
#include "generator/engine/sending/regulator.h"
#include "generator/engine/sending/send_context.h"
#include "generator/engine/sending/send_loops.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/log/trace.h"
#include "platform/net/socket_error.h"
#include "platform/time/clock.h"

uint8_t g_IcmpPacket[kIcmpHeaderSize + kIcmpMaxFill];
uint32_t g_IcmpId = 1;
uint32_t g_IcmpSequence = 1;
uint8_t g_Icmpv6Packet[kIcmpHeaderSize + kIcmpMaxFill];
uint32_t g_Icmpv6Id = 1;
uint32_t g_Icmpv6Sequence = 1;

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

// Building and sending a request is one step per family: the message buffer
// and the counters are shared by every connection of the family.
std::mutex g_icmpLock;
std::mutex g_icmpv6Lock;

// What the reply to connection i's last request must carry; written and read
// only by the connection's send thread.
struct PendingRequest {
    bool valid = false;
    nv::IcmpExpectation expect;
    std::size_t replyBytes = 0;  // data bytes of the last matched reply (trace)
    // The raw socket whose filter lets in the replies to the requests from
    // these numbers on (see LetThroughEchoReplies).
    uint64_t filteredSocket = 0;  // its inode: a reused descriptor is another socket
    uint16_t firstIdentifier = 0;
    uint16_t firstSequence = 0;
};

// Requests whose replies one filter lets in: a new filter costs far more
// than a request, and each number it lets in is one another program's echo
// traffic could take into the row's queue.
constexpr uint16_t kFilteredRequests = 16;
PendingRequest g_pending[kSendCnxCount];

bool ValidIndex(int i) {
    return i >= 0 && i < kSendCnxCount;
}

// Keeps the replies of other programs out of a raw socket's queue: a new
// filter when the socket is new or the request's numbers lie outside the
// window of the last one (the row's numbers moved on, or another row took
// some of them).
void FilterReplies(int socket, int i, bool v6, uint16_t id, uint16_t seq) {
    PendingRequest& p = g_pending[i];
    struct stat st {};
    const uint64_t inode = fstat(socket, &st) == 0 ? static_cast<uint64_t>(st.st_ino) : 0;
    const bool inWindow = static_cast<uint16_t>(id - p.firstIdentifier) < kFilteredRequests &&
                          static_cast<uint16_t>(id - seq) == static_cast<uint16_t>(p.firstIdentifier - p.firstSequence);
    if (inode != 0 && inode == p.filteredSocket && inWindow) return;
    p.filteredSocket = 0;
    if (!nv::LetThroughEchoReplies(socket, v6, id, seq, kFilteredRequests)) {
        WriteTrace(TRACE_ERROR, "NetVo:ICMP reply filter refused cause %d for cnx %d", nv::LastSocketError(),
                   i + 1);
        return;
    }
    p.filteredSocket = inode;
    p.firstIdentifier = id;
    p.firstSequence = seq;
}

int BuildRequest(int socket, int i, bool v6) {
    if (!ValidIndex(i)) return -1;
    SendContext& c = g_SendContexts[i];
    GeneratorParameters& g = g_Context.SenderCnx[i].Generator;
    PendingRequest& p = g_pending[i];
    const int32_t size = nv::NextPacketSize(g_Context, g, c);
    if (!nv::PacketSizeAccepted(size, nv::PacketBounds(nv::kProtocolIcmp, v6, 0)) ||
        static_cast<std::size_t>(size) > kIcmpMaxFill) {
        WriteTrace(TRACE_ERROR, "NetVo:Packet size %d invalid for cnx %d", size, i + 1);
        return -1;
    }
    const nv::IcmpSocketKind kind = nv::IcmpSocketKindOf(socket);
    std::lock_guard<std::mutex> lock(v6 ? g_icmpv6Lock : g_icmpLock);
    uint32_t& idCounter = v6 ? g_Icmpv6Id : g_IcmpId;
    uint32_t& seqCounter = v6 ? g_Icmpv6Sequence : g_IcmpSequence;
    uint8_t* msg = v6 ? g_Icmpv6Packet : g_IcmpPacket;
    if (c.IcmpSequence == 0xFFFF) seqCounter = 0;
    const uint16_t id = static_cast<uint16_t>(idCounter);
    ++idCounter;
    c.IcmpSequence = seqCounter;
    const uint16_t seq = static_cast<uint16_t>(seqCounter);
    ++seqCounter;
    const uint8_t fill = nv::NextFillChar(g_Context, g, c);
    const uint32_t stamp = nv::TickMs32();
    const std::size_t length =
        nv::WriteEchoRequest(msg, v6 ? ICMPV6_ECHO_REQUEST : ICMP_ECHO_REQUEST, id, seq, stamp, fill, size);
    // Before the request leaves (on loopback its reply comes at once): the
    // filter, then the queue emptied of what came before.
    if (kind == nv::IcmpSocketKind::Raw) FilterReplies(socket, i, v6, id, seq);
    nv::DrainIcmpQueue(socket);
    ssize_t n;
    if (v6) {
        // The pseudo-header's source is the row's chosen interface address
        // (unspecified without one); the kernel recomputes the checksum of an
        // ICMPv6 socket with the source it really uses.
        nv::StoreIcmpChecksum(
            msg, Icmpv6Checksum(g_SenderInterfaces[i].Ipv6Address, c.Dest6.sin6_addr.s6_addr, msg, length));
        // An echo request has no port: a raw ICMPv6 socket reads that field
        // as a protocol number and refuses anything but 0 or its own.
        sockaddr_in6 to = c.Dest6;
        to.sin6_port = 0;
        n = sendto(socket, msg, length, MSG_NOSIGNAL | MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&to),
                   sizeof to);
    } else {
        nv::StoreIcmpChecksum(msg, IcmpChecksum(msg, length));
        sockaddr_in to = c.Dest4;
        to.sin_port = 0;
        n = sendto(socket, msg, length, MSG_NOSIGNAL | MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&to),
                   sizeof to);
    }
    p.valid = false;
    if (n < 0) {
        const int err = nv::LastSocketError();
        WriteTrace(TRACE_EVENT, "NetVo:ICMP send failed cause %d for cnx %d", err, i + 1);
        // A full socket buffer passes; anything else (no route, a source
        // address gone, ...) refuses every request of the row.
        if (err != nv::WSAEWOULDBLOCK && err != nv::WSAENOBUFS && err != nv::WSAEINTR) c.SendRefused = err;
        return -1;
    }
    p.expect = nv::IcmpExpectation{};
    p.expect.ipv6 = v6;
    p.expect.withIpHeader = !v6 && kind == nv::IcmpSocketKind::Raw;
    p.expect.sequence = seq;
    p.expect.stamp = stamp;
    if (kind == nv::IcmpSocketKind::Ping) {
        // The kernel put the socket's own identifier into the request.
        if (!nv::PingSocketIdentifier(socket, p.expect.identifier)) return static_cast<int>(n);
    } else {
        p.expect.identifier[0] = msg[4];
        p.expect.identifier[1] = msg[5];
    }
    p.valid = true;
    return static_cast<int>(n);
}

// One receive on the socket; the packet's bytes and the time to live handed
// over beside it (IP_RECVTTL), when there is one.
ssize_t ReceiveOne(int socket, uint8_t* buf, std::size_t size, sockaddr* from, socklen_t fromLen, int* ttl) {
    alignas(cmsghdr) uint8_t control[64];
    iovec iov{buf, size};
    msghdr m{};
    m.msg_name = from;
    m.msg_namelen = fromLen;
    m.msg_iov = &iov;
    m.msg_iovlen = 1;
    m.msg_control = control;
    m.msg_controllen = sizeof control;
    ssize_t n;
    do {
        n = recvmsg(socket, &m, MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    *ttl = -1;
    if (n < 0) return n;
    for (cmsghdr* h = CMSG_FIRSTHDR(&m); h; h = CMSG_NXTHDR(&m, h)) {
        if (h->cmsg_level == IPPROTO_IP && h->cmsg_type == IP_TTL && h->cmsg_len >= CMSG_LEN(sizeof(int))) {
            int v;
            std::memcpy(&v, CMSG_DATA(h), sizeof v);
            *ttl = v;
        }
    }
    return n;
}

int64_t Match(int i, const uint8_t* buf, ssize_t n, bool sameSource, int* ttl) {
    PendingRequest& p = g_pending[i];
    if (!p.valid || !sameSource) return -1;
    nv::IcmpReplyInfo info;
    if (nv::MatchEchoReply(buf, static_cast<std::size_t>(n), p.expect, &info) != nv::IcmpMatch::Matched)
        return -1;
    if (info.ttl >= 0) *ttl = info.ttl;
    p.replyBytes = info.messageLength > 8 ? info.messageLength - 8 : 0;
    return info.stamp;
}

}  // namespace

int BuildIcmpEchoRequest(int socket, int i) {
    return BuildRequest(socket, i, false);
}
int BuildIcmpv6EchoRequest(int socket, int i) {
    return BuildRequest(socket, i, true);
}

int WaitIcmpReply(int socket, int32_t timeoutMs, uint64_t* start, int stopFd) {
    if (timeoutMs < 0) timeoutMs = 0;
    *start = nv::MonotonicMs();
    const uint64_t begin = nv::SystemMonotonicMs();
    for (;;) {
        pollfd fds[2] = {{socket, POLLIN, 0}, {stopFd, POLLIN, 0}};
        const uint64_t spent = nv::SystemMonotonicMs() - begin;
        const int left = spent >= static_cast<uint64_t>(timeoutMs) ? 0 : static_cast<int>(timeoutMs - spent);
        const int r = poll(fds, stopFd >= 0 ? 2 : 1, left);
        if (r < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (fds[0].revents & POLLNVAL) return -1;
        if (fds[0].revents & (POLLIN | POLLERR)) return 1;
        return 0;
    }
}

namespace {

// Takes one message into source; the time stamp of the request it answers
// (see Match), or -1. sameSource tells whether the message came from the
// row's destination.
template <class Address, class SameSource>
int64_t RecvReply(int socket, Address* source, int* ttl, int i, size_t bufferSize, SameSource sameSource) {
    uint8_t buf[65828];
    *ttl = -1;
    std::memset(source, 0, sizeof *source);
    const ssize_t n = ReceiveOne(socket, buf, std::min(bufferSize, sizeof buf),
                                 reinterpret_cast<sockaddr*>(source), sizeof *source, ttl);
    if (n < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK) WriteTrace(TRACE_ERROR, "recvfrom()");
        return -1;
    }
    if (!ValidIndex(i)) return -1;
    return Match(i, buf, n, sameSource(*source, g_SendContexts[i]), ttl);
}

}  // namespace

int64_t RecvIcmpReply(int socket, sockaddr_in* source, int* ttl, int i) {
    return RecvReply(socket, source, ttl, i, 65828, [](const sockaddr_in& from, const SendContext& c) {
        return from.sin_family == AF_INET && from.sin_addr.s_addr == c.Dest4.sin_addr.s_addr;
    });
}

int64_t RecvIcmpv6Reply(int socket, sockaddr_in6* source, int* ttl, int i) {
    return RecvReply(socket, source, ttl, i, 65808, [](const sockaddr_in6& from, const SendContext& c) {
        return from.sin6_family == AF_INET6 && std::memcmp(&from.sin6_addr, &c.Dest6.sin6_addr, 16) == 0;
    });
}

int SendWithICMP(int socket, int i) {
    if (!ValidIndex(i)) return 1;
    SendContext& c = g_SendContexts[i];
    CnxRuntime& r = g_RuntimeStatistics.Cnx[i];
    GeneratorParameters& g = g_Context.SenderCnx[i].Generator;
    const uint32_t count = g.PacketsNumber == 0 ? 0xFFFFFFFFu : g.PacketsNumber;
    WriteTrace(TRACE_PACKET, "NetVo:SendWithICMP %d packets for cnx %d", static_cast<int>(count), i + 1);
    r.VolumeToSend.store(~0ull, kRelaxed);
    r.VolumeRemaining.store(~0ull, kRelaxed);
    nv::SetCnxNoValues(r);

    ThroughputRegulator reg{};
    if (g.UsePacketRate && g.PacketsPerSecond != 0) {
        if (g.PacketsPerSecond < 1) g.PacketsPerSecond = 1;
        InitRegulator(reg, static_cast<uint32_t>(g.PacketsPerSecond),
                      static_cast<int32_t>(g_Context.RegulatorWindow), 1, 1);
    }
    const bool v6 = c.ResolvedDest.family == AF_INET6;
    // A ping socket hands the time to live over beside the message.
    if (!v6 && nv::IcmpSocketKindOf(socket) == nv::IcmpSocketKind::Ping) {
        const int one = 1;
        setsockopt(socket, IPPROTO_IP, IP_RECVTTL, &one, sizeof one);
    }
    const int stopFd = c.StopEvent.fd();
    uint32_t sent = 0;
    while (r.Running.load(kRelaxed) && sent < count) {
        const int64_t iterationStart = static_cast<int64_t>(nv::MonotonicMs());
        const int res = v6 ? BuildIcmpv6EchoRequest(socket, i) : BuildIcmpEchoRequest(socket, i);
        bool endLoop = false;
        if (res != -1) {
            ++sent;
            AddSenderTx(i, 0);
            int32_t wait = GetInterPacketDelay(i);
            if (wait < 0) wait = 0;
            for (;;) {
                uint64_t start = 0;
                const int w = WaitIcmpReply(socket, wait, &start, stopFd);
                if (w < 0) {
                    WriteTrace(TRACE_ERROR, "select()");
                    endLoop = true;
                    break;
                }
                if (w == 0) {
                    // A stop during the wait is no lost reply.
                    if (!r.Running.load(kRelaxed) || nv::StopAsked(i)) break;
                    AddSenderSeqError(i);
                    r.RttValid.store(1, kRelaxed);
                    WriteTrace(TRACE_ERROR, "Reply[%d] not received: request timeout",
                               static_cast<int>(sent));
                    break;
                }
                int ttl = -1;
                int64_t stamp;
                if (v6) {
                    sockaddr_in6 from{};
                    stamp = RecvIcmpv6Reply(socket, &from, &ttl, i);
                } else {
                    sockaddr_in from{};
                    stamp = RecvIcmpReply(socket, &from, &ttl, i);
                    if (stamp >= 0)
                        WriteTrace(TRACE_PACKET, "Reply[%d] from: %s: bytes=%d time=%ldms TTL=%d",
                                   static_cast<int>(sent), IPv4ToText(from.sin_addr.s_addr),
                                   static_cast<int>(g_pending[i].replyBytes),
                                   static_cast<long>(
                                       static_cast<int32_t>(nv::TickMs32() - static_cast<uint32_t>(stamp))),
                                   ttl);
                }
                if (stamp >= 0) {
                    const int32_t rtt = static_cast<int32_t>(nv::TickMs32() - static_cast<uint32_t>(stamp));
                    AddSenderRtt(i, rtt);
                    r.RttValid.store(1, kRelaxed);
                    AddSenderRx(i, 0);
                    break;
                }
                // Something else: wait on for the rest of the time.
                const uint64_t passed = nv::MonotonicMs() - start;
                if (passed < static_cast<uint64_t>(wait)) {
                    wait -= static_cast<int32_t>(passed);
                    continue;
                }
                if (!r.Running.load(kRelaxed)) break;
                AddSenderSeqError(i);
                r.RttValid.store(1, kRelaxed);
                WriteTrace(TRACE_ERROR, "Reply[%d] not received: request timeout", static_cast<int>(sent));
                break;
            }
        }
        if (res == -1) {
            if (c.SendRefused != 0) {
                // The row ends failed with the reason (see the send thread).
                nv::ReportSendError(i, "NetVo:ICMP send failed cause %d (%s) for cnx %d", c.SendRefused,
                                    nv::SocketErrorWords(c.SendRefused).c_str(), i + 1);
                break;
            }
            // A full buffer: wait for room (or the stop) rather than spin.
            pollfd room[2] = {{socket, POLLOUT, 0}, {stopFd, POLLIN, 0}};
            poll(room, stopFd >= 0 ? 2 : 1, 10);
            nv::StopAsked(i);
            continue;
        }
        if (endLoop) break;
        if (IsRegulatorActive(reg, 1)) {
            AddVolume(reg, iterationStart, 0);
            PacedWait(GetDelay(reg), c.Timer, -1, stopFd);
            nv::StopAsked(i);
        }
    }
    return 1;
}

namespace nv {

void ResetIcmpCounters() {
    {
        std::lock_guard<std::mutex> lock(g_icmpLock);
        g_IcmpId = 1;
        g_IcmpSequence = 1;
    }
    std::lock_guard<std::mutex> lock(g_icmpv6Lock);
    g_Icmpv6Id = 1;
    g_Icmpv6Sequence = 1;
}

void ReadIcmpCounters(bool ipv6, uint32_t* identifier, uint32_t* sequence) {
    std::lock_guard<std::mutex> lock(ipv6 ? g_icmpv6Lock : g_icmpLock);
    *identifier = ipv6 ? g_Icmpv6Id : g_IcmpId;
    *sequence = ipv6 ? g_Icmpv6Sequence : g_IcmpSequence;
}

}  // namespace nv
