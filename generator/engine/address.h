#pragma once
// Address texts and name resolution. No state of their own; safe on every
// thread.
#include <netinet/in.h>
#include <sys/socket.h>
#include <cstdint>
#include <string>
#include <vector>

// Dotted text of an IPv4 address held in network order. The text lives in a
// buffer of the calling thread until that thread calls again.
const char* IPv4ToText(uint32_t address);

// The IPv4 address (network order) of a dotted text; never fails: missing
// fields give 0, each field keeps its low 8 bits, text after the fourth field
// is ignored.
uint32_t TextToIPv4(const char* text);

// The usual text of an IPv6 address (RFC 5952: the longest run of zero
// groups as "::", lower-case hexadecimal, "::1", "fe80::1").
std::string IPv6ToText(const uint8_t address[16]);
inline std::string IPv6ToText(const in6_addr& a) {
    return IPv6ToText(a.s6_addr);
}

// The resolved destination: family and a copy of the socket address.
struct ResolvedAddress {
    int family = AF_UNSPEC;
    int socktype = 0;
    int protocol = 0;
    sockaddr_storage addr{};
    socklen_t addrlen = 0;
};

inline constexpr std::size_t kAddressDescriptionSize = 116;

// Resolves a host name or address text for the IP version choice (0 IPv4,
// 1 IPv6, other: unspecified). On success fills *out and the description
// (when given, at least 116 bytes) and returns true; on failure returns false,
// leaves *out untouched and the description "IP Protocol: Unspecified / IP
// Address: Unspecified".
// failure (when given) receives the resolver's reason in words on failure.
bool ResolveAddress(const char* host, unsigned port, uint8_t tcp, ResolvedAddress* out, char* description,
                    int32_t ipVersion, std::string* failure = nullptr);

namespace nv {

// Whether the text is an IPv4 or IPv6 address (a zone allowed), which the
// resolver turns into an address without asking a name server.
bool IsAddressLiteral(const std::string& text);

// The choice among resolver results: the first, except that an unspecified
// version whose first result is IPv6 takes the second result when there is
// one. Returns the index chosen (0 or 1), -1 for an empty list.
int ChooseResolvedResult(const std::vector<int>& families, int32_t ipVersion);

// Writes the description of a chosen result. On a computer without IPv6 an
// IPv6 result reads as the address dialog shows it there: "Unspecified",
// IPv4.
void DescribeResolved(const ResolvedAddress& r, int32_t ipVersion, char* description);

}  // namespace nv
