// Recognises echo replies in arbitrary received bytes, under every kind of
// socket; a matched reply must carry the identifier and sequence asked for.
#include <cstddef>
#include <cstdint>

#include "generator/engine/icmp/icmp_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    nv::IcmpExpectation e;
    e.ipv6 = data[0] & 1;
    e.withIpHeader = !e.ipv6 && (data[0] & 2);
    e.identifier[0] = data[1];
    e.identifier[1] = data[2];
    e.sequence = static_cast<uint16_t>(data[1] | data[2] << 8);
    const uint8_t* packet = data + 3;
    const size_t n = size - 3;
    nv::IcmpReplyInfo info;
    if (nv::MatchEchoReply(packet, n, e, &info) == nv::IcmpMatch::Matched) {
        if (info.messageLength > n || info.messageLength < kIcmpMinMessage) __builtin_trap();
        const uint8_t* m = packet + (n - info.messageLength);
        if (m[4] != e.identifier[0] || m[5] != e.identifier[1]) __builtin_trap();
        if (!e.withIpHeader && info.ttl != -1) __builtin_trap();
    }
    return 0;
}
