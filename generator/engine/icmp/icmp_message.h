#pragma once
// ICMP and ICMPv6 echo messages of the ICMP sender: the Internet checksum,
// the layout of a request and the recognition of the reply to one. No state,
// no system calls: every routine here works on the bytes it is given.
//
// Request layout (multi-byte fields little-endian: only this sender reads
// them back):
//   0 type (8 or 128)  1 code 0  2 checksum  4 identifier  6 sequence
//   8 four zero bytes  12 send stamp (millisecond tick)  16 fill bytes
#include <cstddef>
#include <cstdint>

inline constexpr uint8_t ICMP_ECHO_REQUEST = 8;
inline constexpr uint8_t ICMP_ECHO_REPLY = 0;
inline constexpr uint8_t ICMPV6_ECHO_REQUEST = 128;
inline constexpr uint8_t ICMPV6_ECHO_REPLY = 129;

// Header bytes in front of the fill, and the largest fill.
inline constexpr std::size_t kIcmpHeaderSize = 16;
inline constexpr std::size_t kIcmpMaxFill = 65536;
// A message always carries its whole send stamp.
inline constexpr std::size_t kIcmpMinMessage = 16;

// RFC 1071 checksum over length bytes (the checksum field must hold 0): the
// value to store, in the byte order of the words summed (memory order).
uint16_t IcmpChecksum(const uint8_t* message, std::size_t length);

// The ICMPv6 checksum: the same sum over the pseudo-header (source,
// destination, 32-bit big-endian length, three zero bytes, next header 58)
// followed by the message.
uint16_t Icmpv6Checksum(const uint8_t source[16], const uint8_t destination[16], const uint8_t* message,
                        std::size_t length);

namespace nv {

// Writes an echo request for packet size `size` (1..65,536) into msg, which
// holds at least kIcmpHeaderSize + kIcmpMaxFill bytes, with the checksum field
// 0. Returns the message length: size + 14, at least kIcmpMinMessage.
std::size_t WriteEchoRequest(uint8_t* msg, uint8_t type, uint16_t identifier, uint16_t sequence,
                             uint32_t stamp, uint8_t fill, int32_t size);

// Stores a checksum value (as IcmpChecksum returns it) in a message.
void StoreIcmpChecksum(uint8_t* msg, uint16_t checksum);

// What the reply to one request must carry.
struct IcmpExpectation {
    bool ipv6 = false;
    bool withIpHeader = false;       // an IPv4 raw socket hands over the IP header first
    uint8_t identifier[2] = {0, 0};  // the two identifier bytes as they went out
    uint16_t sequence = 0;
    uint32_t stamp = 0;  // the send stamp the request carried
};

enum class IcmpMatch {
    Matched,          // the reply to the request
    Truncated,        // too short for an IP header or an echo message with its stamp
    BadIpHeader,      // not IPv4, or a header length outside the packet
    NotReply,         // another message type (our own request on a raw socket, errors, ...)
    OtherIdentifier,  // an echo reply of another program or connection
    OtherSequence,    // an earlier (late) reply of this connection
    OtherStamp,       // the same numbers from another sender (another program, or
                      // an earlier run of this one): not the request's own stamp
};

// Facts of a matched reply.
struct IcmpReplyInfo {
    uint32_t stamp = 0;             // the send stamp the request carried (the expected one)
    int ttl = -1;                   // the IPv4 header's time to live; -1 unknown
    std::size_t messageLength = 0;  // bytes of the ICMP message
};

// Recognises the reply to a request among the bytes of one receive: an echo
// reply with the request's identifier, sequence and send stamp.
IcmpMatch MatchEchoReply(const uint8_t* data, std::size_t length, const IcmpExpectation& expect,
                         IcmpReplyInfo* info);

}  // namespace nv
