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
// current choice.
IcmpSocketResult OpenIcmpSocket(int family);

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
