/*
 * Checks the 14-byte packet header layout. The magic, sequence and send time are 32-bit
 * little-endian fields and the length is a 16-bit field. Each header is written, compared byte by
 * byte, read back and compared field by field. A buffer shorter than the header is refused both as
 * a header and as a magic.
 */
#include "generator/engine/packet_header.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(PacketHeader, LittleEndianBytesAndRoundTrip) {
    struct Case {
        PacketHeader h;
        uint8_t bytes[14];
    } cases[] = {
        {{SENDER_MAGIC, 0, 0, 0}, {0x54, 0x87, 0x54, 0x41, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {{RECEIVER_MAGIC, 1, 2, 3}, {0x97, 0x88, 0x54, 0x41, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0}},
        {{SENDER_MAGIC, 0xFFFFFFFFu, 0x01020304u, 1446},
         {0x54, 0x87, 0x54, 0x41, 0xFF, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1, 0xA6, 0x05}},
    };
    for (const auto& c : cases) {
        uint8_t out[16];
        // The 0xEE fill shows any byte written past the 14-byte header.
        std::memset(out, 0xEE, sizeof out);
        nv::WritePacketHeader(out, c.h);
        EXPECT_EQ(std::memcmp(out, c.bytes, 14), 0);
        EXPECT_EQ(out[14], 0xEE);  // nothing written past the header
        PacketHeader back;
        ASSERT_TRUE(nv::ReadPacketHeader(out, 14, &back));
        EXPECT_EQ(back.Magic, c.h.Magic);
        EXPECT_EQ(back.Sequence, c.h.Sequence);
        EXPECT_EQ(back.SendTime, c.h.SendTime);
        EXPECT_EQ(back.Length, c.h.Length);
    }
}

TEST(PacketHeader, ShortInputIsNoHeader) {
    const uint8_t bytes[13] = {0x54, 0x87, 0x54, 0x41};
    PacketHeader h;
    h.Sequence = 77;
    // A 13-byte input is refused even though its magic is whole, and the output header keeps its
    // earlier Sequence of 77.
    EXPECT_FALSE(nv::ReadPacketHeader(bytes, sizeof bytes, &h));
    EXPECT_EQ(h.Sequence, 77u);
    EXPECT_FALSE(nv::HasMagic(bytes, sizeof bytes, SENDER_MAGIC));
    uint8_t full[14] = {0x54, 0x87, 0x54, 0x41};
    EXPECT_TRUE(nv::HasMagic(full, sizeof full, SENDER_MAGIC));
    EXPECT_FALSE(nv::HasMagic(full, sizeof full, RECEIVER_MAGIC));
}

}  // namespace
