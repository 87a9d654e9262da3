#pragma once
// The send loop of an ICMP sender connection: echo requests to the
// destination, one at a time, each waiting for its reply up to the
// connection's inter-packet delay. Runs on the connection's send thread with
// the socket that thread opened (nv::OpenIcmpSocket) and the destination it
// resolved into the connection's SendContext.
#include <netinet/in.h>

#include <cstdint>

#include "generator/engine/icmp/icmp_message.h"

// Message buffers and counters of each family, shared by every ICMP
// connection of that family for the whole run of the program. Identifier and
// sequence counters start at 1. Touched only under the family's lock.
extern uint8_t g_IcmpPacket[kIcmpHeaderSize + kIcmpMaxFill];
extern uint32_t g_IcmpId;
extern uint32_t g_IcmpSequence;
extern uint8_t g_Icmpv6Packet[kIcmpHeaderSize + kIcmpMaxFill];
extern uint32_t g_Icmpv6Id;
extern uint32_t g_Icmpv6Sequence;

// The loop of connection i: runs until the request count is reached, the
// connection is stopped or the wait for a reply fails. Always 1.
int SendWithICMP(int socket, int i);

// Build the next request of connection i in the family's buffer and send it
// to the connection's destination. Bytes sent, or -1 when the packet size is
// 0 or the send failed.
int BuildIcmpEchoRequest(int socket, int i);
int BuildIcmpv6EchoRequest(int socket, int i);

// Waits at most timeoutMs for the socket to become readable; *start receives
// the millisecond clock taken just before the wait. 1 readable, 0 time-out,
// -1 error. A signalled stopFd (>= 0) ends the wait early with 0.
int WaitIcmpReply(int socket, int32_t timeoutMs, uint64_t* start, int stopFd = -1);

// Receive one packet and match it against connection i's last request. The
// send stamp of the request, or -1 (nothing matched, or the receive failed).
// *source receives the sender of the packet; *ttl the IPv4 time to live
// (-1 when unknown).
int64_t RecvIcmpReply(int socket, sockaddr_in* source, int* ttl, int i);
int64_t RecvIcmpv6Reply(int socket, sockaddr_in6* source, int* ttl, int i);

namespace nv {

// Puts both families' counters back to their start values (1): the state of
// a fresh program run.
void ResetIcmpCounters();

// Counter values of a family now (identifier, sequence).
void ReadIcmpCounters(bool ipv6, uint32_t* identifier, uint32_t* sequence);

}  // namespace nv
