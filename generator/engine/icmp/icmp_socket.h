#pragma once
// The socket of an ICMP connection. A raw socket needs the CAP_NET_RAW
// capability; without it Linux offers a "ping" socket (a datagram socket of
// the ICMP protocol) to the groups in net.ipv4.ping_group_range. The kernel
// then sets the identifier and the checksum of every request itself, and
// delivers only the replies to that identifier.
#include <cstdint>
#include <string>
#include <vector>

namespace nv {

enum class IcmpSocketKind { None, Raw, Ping };

// Which kinds may be tried. Automatic: raw, then ping. The others force one
// path (RawOnly, PingOnly) or none (Unavailable), so that each path can be
// exercised whatever the process may do.
enum class IcmpSocketChoice { Automatic, RawOnly, PingOnly, Unavailable };

void SetIcmpSocketChoice(IcmpSocketChoice choice);
IcmpSocketChoice GetIcmpSocketChoice();

// What an attempt to open an ICMP socket gave.
struct IcmpSocketResult {
    int fd = -1;
    IcmpSocketKind kind = IcmpSocketKind::None;
    int error = 0;        // Windows Sockets number of the last failure
    std::string missing;  // when fd < 0: what the process lacks, for the status text
    std::vector<std::string> lacks;  // the same, one sentence per kind of socket tried
};

// Opens an ICMP (AF_INET) or ICMPv6 (AF_INET6, IPv6 only) socket by the
// current choice. A raw socket takes nothing until its first request is on
// its way (see LetThroughEchoReplies).
IcmpSocketResult OpenIcmpSocket(int family);

// A raw ICMP socket receives every ICMP message of the host: on a busy host
// other programs' echo traffic would fill its queue, and the reply it waits
// for would be dropped. This sets the socket's filter so that only the echo
// replies to a connection's next count requests get in: identifier
// identifier + k and sequence sequence + k (k below count, both modulo
// 2^16, whole 16-bit values as the requests carry them; for IPv4 after the
// IP header). A family's requests take both numbers one step at a time, so
// these are the numbers the connection's coming requests carry. The system
// compiles every filter it is given, which costs far more than a request:
// a connection sets it again only when its numbers leave the window; the
// reply itself is still recognised by MatchEchoReply. What waits in the
// queue already stays there (see DrainIcmpQueue). A ping socket needs no
// filter: the kernel hands it only its own replies. False when the system
// refused the filter (the socket then takes everything again).
bool LetThroughEchoReplies(int fd, bool ipv6, uint16_t identifier, uint16_t sequence, uint16_t count);

// Drops what waits in an ICMP socket's queue (at most kIcmpQueueDrainLimit
// messages): before a request leaves, nothing there can be its reply.
inline constexpr int kIcmpQueueDrainLimit = 1024;
void DrainIcmpQueue(int fd);

// The receive buffer asked for every ICMP socket (bytes).
inline constexpr int kIcmpReceiveBuffer = 256 * 1024;

// The kind of an open ICMP socket (raw or ping), by its socket type.
IcmpSocketKind IcmpSocketKindOf(int fd);

// The whole text of a connection whose ICMP socket could not be opened, for
// the trace and the event log: string 250 followed by what is missing.
std::string IcmpSocketFailureText(const IcmpSocketResult& result);
// What is missing and what to change, one sentence a line, for the row's
// tooltip (the row itself shows string 250 alone).
std::string IcmpSocketMissingText(const IcmpSocketResult& result);

// The identifier bytes that a ping socket's kernel writes into its requests
// (the socket's local "port"); false when the socket has none yet.
bool PingSocketIdentifier(int fd, uint8_t out[2]);

}  // namespace nv
