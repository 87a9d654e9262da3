// Reads a packet header from arbitrary bytes and writes it back.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "generator/engine/packet_header.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PacketHeader h;
    if (!nv::ReadPacketHeader(data, size, &h)) return 0;
    uint8_t out[PACKET_HEADER_SIZE];
    nv::WritePacketHeader(out, h);
    if (std::memcmp(out, data, PACKET_HEADER_SIZE) != 0) __builtin_trap();
    return 0;
}
