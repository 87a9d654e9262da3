#pragma once
// The optional 14-byte header in front of the data of a TCP send or a UDP
// datagram. Little-endian on the wire, no padding; always written and read
// byte by byte. Header only, so every part that handles packets can use it.
#include <cstddef>
#include <cstdint>

inline constexpr std::size_t PACKET_HEADER_SIZE = 14;
inline constexpr uint32_t SENDER_MAGIC = 0x41548754u;    // built by a sender connection
inline constexpr uint32_t RECEIVER_MAGIC = 0x41548897u;  // built by a receiver in the Generator mode

struct PacketHeader {
    uint32_t Magic = 0;     // SENDER_MAGIC or RECEIVER_MAGIC
    uint32_t Sequence = 0;  // 0 for the first headed packet of a run, +1 per headed packet
    uint32_t SendTime = 0;  // millisecond tick when the header was filled
    uint16_t Length = 0;    // payload bytes that follow the header
};

namespace nv {

inline void PutLe32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

inline uint32_t GetLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Writes the 14 header bytes at out.
inline void WritePacketHeader(uint8_t* out, const PacketHeader& h) {
    PutLe32(out, h.Magic);
    PutLe32(out + 4, h.Sequence);
    PutLe32(out + 8, h.SendTime);
    out[12] = static_cast<uint8_t>(h.Length);
    out[13] = static_cast<uint8_t>(h.Length >> 8);
}

// Reads a header from the first 14 of len bytes, whatever its magic. False
// (and *h untouched) when fewer than 14 bytes are given.
inline bool ReadPacketHeader(const uint8_t* in, std::size_t len, PacketHeader* h) {
    if (len < PACKET_HEADER_SIZE) return false;
    h->Magic = GetLe32(in);
    h->Sequence = GetLe32(in + 4);
    h->SendTime = GetLe32(in + 8);
    h->Length = static_cast<uint16_t>(in[12] | in[13] << 8);
    return true;
}

// Whether the bytes start with a header of the given magic.
inline bool HasMagic(const uint8_t* in, std::size_t len, uint32_t magic) {
    return len >= PACKET_HEADER_SIZE && GetLe32(in) == magic;
}

}  // namespace nv
