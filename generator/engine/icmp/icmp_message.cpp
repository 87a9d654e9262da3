/*
 * Builds ICMP echo requests, computes the Internet checksum for ICMP and, with the IPv6
 * pseudo-header, for ICMPv6, and checks whether a received message is the awaited echo reply. A
 * request is written by WriteEchoRequest with a zero checksum field, summed over the length it
 * returns, and the sum stored by StoreIcmpChecksum; received data then goes with its
 * IcmpExpectation to MatchEchoReply.
 */
#include "generator/engine/icmp/icmp_message.h"

#include <cstring>

#include "generator/engine/packet_header.h"

namespace {

// Adds the 16-bit words of length bytes (memory order) to sum; an odd last
// byte counts as a word padded with a zero byte.
uint32_t AddWords(uint32_t sum, const uint8_t* p, std::size_t length) {
    while (length > 1) {
        uint16_t w;
        // Words are read in host order without alignment demands; the ones'-complement sum comes
        // out right because StoreIcmpChecksum writes it back in that same order.
        std::memcpy(&w, p, 2);
        sum += w;
        // Fold early so that any length fits in 32 bits.
        if (sum & 0x80000000u) sum = (sum & 0xFFFF) + (sum >> 16);
        p += 2;
        length -= 2;
    }
    if (length) {
        const uint8_t last[2] = {*p, 0};
        uint16_t w;
        std::memcpy(&w, last, 2);
        sum += w;
    }
    return sum;
}

uint16_t Fold(uint32_t sum) {
    // Two folds are needed: 0x1FFFF folds to 0x10000, and the second fold gives 0x0001.
    sum = (sum & 0xFFFF) + (sum >> 16);
    sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum & 0xFFFF);
}

}  // namespace

uint16_t IcmpChecksum(const uint8_t* message, std::size_t length) {
    return Fold(AddWords(0, message, length));
}

uint16_t Icmpv6Checksum(const uint8_t source[16], const uint8_t destination[16], const uint8_t* message,
                        std::size_t length) {
    // The pseudo-header's tail: the message length as 32 bits big-endian, three zero bytes, then
    // next header 58.
    uint8_t tail[8] = {};
    const uint32_t n = static_cast<uint32_t>(length);
    tail[0] = static_cast<uint8_t>(n >> 24);
    tail[1] = static_cast<uint8_t>(n >> 16);
    tail[2] = static_cast<uint8_t>(n >> 8);
    tail[3] = static_cast<uint8_t>(n);
    tail[7] = 58;
    uint32_t sum = AddWords(0, source, 16);
    sum = AddWords(sum, destination, 16);
    sum = AddWords(sum, tail, sizeof tail);
    sum = AddWords(sum, message, length);
    return Fold(sum);
}

namespace nv {

std::size_t WriteEchoRequest(uint8_t* msg, uint8_t type, uint16_t identifier, uint16_t sequence,
                             uint32_t stamp, uint8_t fill, int32_t size) {
    // Sizes of 0 or less give one fill byte; larger ones stop at kIcmpMaxFill.
    std::size_t s = size < 1 ? 1 : static_cast<std::size_t>(size);
    if (s > kIcmpMaxFill) s = kIcmpMaxFill;
    msg[0] = type;
    msg[1] = 0;
    msg[2] = 0;
    msg[3] = 0;
    // Identifier and sequence go low byte first, the order MatchEchoReply reads them back in.
    msg[4] = static_cast<uint8_t>(identifier);
    msg[5] = static_cast<uint8_t>(identifier >> 8);
    msg[6] = static_cast<uint8_t>(sequence);
    msg[7] = static_cast<uint8_t>(sequence >> 8);
    std::memset(msg + 8, 0, 4);
    PutLe32(msg + 12, stamp);
    std::memset(msg + kIcmpHeaderSize, fill, s);
    const std::size_t length = s + 14;
    return length < kIcmpMinMessage ? kIcmpMinMessage : length;
}

void StoreIcmpChecksum(uint8_t* msg, uint16_t checksum) {
    std::memcpy(msg + 2, &checksum, 2);
}

IcmpMatch MatchEchoReply(const uint8_t* data, std::size_t length, const IcmpExpectation& expect,
                         IcmpReplyInfo* info) {
    const uint8_t* m = data;
    std::size_t n = length;
    int ttl = -1;
    if (expect.withIpHeader) {
        if (n < 20) return IcmpMatch::Truncated;
        const std::size_t ihl = static_cast<std::size_t>(data[0] & 0x0F) * 4;
        // The header length is the low nibble times 4 (5 gives 20) and must lie within the data.
        if ((data[0] >> 4) != 4 || ihl < 20 || ihl > n) return IcmpMatch::BadIpHeader;
        ttl = data[8];
        m += ihl;
        n -= ihl;
    }
    if (n < 8) return IcmpMatch::Truncated;
    // The type is checked before the full length, so a short message of another type reports
    // NotReply, not Truncated.
    if (m[0] != (expect.ipv6 ? ICMPV6_ECHO_REPLY : ICMP_ECHO_REPLY) || m[1] != 0) return IcmpMatch::NotReply;
    if (n < kIcmpMinMessage) return IcmpMatch::Truncated;
    if (m[4] != expect.identifier[0] || m[5] != expect.identifier[1]) return IcmpMatch::OtherIdentifier;
    const uint16_t seq = static_cast<uint16_t>(m[6] | m[7] << 8);
    if (seq != expect.sequence) return IcmpMatch::OtherSequence;
    const uint32_t stamp = GetLe32(m + 12);
    if (stamp != expect.stamp) return IcmpMatch::OtherStamp;
    if (info) {
        info->stamp = stamp;
        // ttl stays -1 when no IP header came with the data.
        info->ttl = ttl;
        info->messageLength = n;
    }
    return IcmpMatch::Matched;
}

}  // namespace nv
