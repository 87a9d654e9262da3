// Recognises echo replies in arbitrary received bytes, under every kind of
// socket; a matched reply must carry the identifier, sequence and send stamp
// asked for. Input: one byte of socket kind, the identifier (also the
// sequence), the expected stamp (4 bytes, little-endian), then the packet.
#include <cstddef>
#include <cstdint>

#include "generator/engine/icmp/icmp_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 7) return 0;
    nv::IcmpExpectation e;
    e.ipv6 = data[0] & 1;
    e.withIpHeader = !e.ipv6 && (data[0] & 2);
    e.identifier[0] = data[1];
    e.identifier[1] = data[2];
    e.sequence = static_cast<uint16_t>(data[1] | data[2] << 8);
    e.stamp = static_cast<uint32_t>(data[3] | data[4] << 8 | data[5] << 16) | static_cast<uint32_t>(data[6])
                                                                                  << 24;
    const uint8_t* packet = data + 7;
    const size_t n = size - 7;
    nv::IcmpReplyInfo info;
    if (nv::MatchEchoReply(packet, n, e, &info) == nv::IcmpMatch::Matched) {
        if (info.messageLength > n || info.messageLength < kIcmpMinMessage) __builtin_trap();
        const uint8_t* m = packet + (n - info.messageLength);
        if (m[4] != e.identifier[0] || m[5] != e.identifier[1]) __builtin_trap();
        if ((m[6] | m[7] << 8) != e.sequence) __builtin_trap();
        if (info.stamp != e.stamp || m[12] != data[3] || m[15] != data[6]) __builtin_trap();
        if (!e.withIpHeader && info.ttl != -1) __builtin_trap();
    }
    return 0;
}
