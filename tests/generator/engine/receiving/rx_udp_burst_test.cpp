// A burst of datagrams reaches the UDP receive thread several at a time: each
// must still be filtered, counted, sequence-checked and echoed on its own,
// back to its own source.
#include <gtest/gtest.h>


#include "tests/generator/engine/receiving/rx_test_support.h"

namespace {

using namespace rxtest;

TEST(RxUdpBurst, InterleavedSourcesAreEachFilteredCountedAndEchoedInOrder) {
    Receiver rx;
    const uint16_t port = FreePort(SOCK_DGRAM, "127.0.0.1");
    ASSERT_TRUE(rx.StartUdp(4, Row("127.0.0.1", port, nv::kProtocolUdp, nv::kModeEchoer)));
    UdpPeer stranger("127.0.0.2");
    UdpPeer a("127.0.0.1"), b("127.0.0.1");
    // Sent back to back, faster than the thread wakes: a and b share the
    // configured source address and one sequence; the stranger is filtered.
    constexpr int kRounds = 40;
    for (int k = 0; k < kRounds; ++k) {
        stranger.SendTo("127.0.0.1", port, Headed(1000 + k, 0, 20, 0x30));
        (k % 2 ? b : a).SendTo("127.0.0.1", port, Headed(k, 0, 10 + k % 7));
    }
    for (int k = 0; k < kRounds; ++k) {
        bool got = false;
        EXPECT_EQ((k % 2 ? b : a).Receive(3000, &got), Headed(k, 0, 10 + k % 7)) << k;
        ASSERT_TRUE(got) << k;
    }
    bool got = true;
    stranger.Receive(200, &got);
    EXPECT_FALSE(got);
    EXPECT_TRUE(WaitFor([&] { return Rt(4).TxPackets.load() == kRounds; }));
    EXPECT_EQ(Rt(4).RxPackets.load(), uint64_t{kRounds});
    EXPECT_EQ(g_RecvContexts[4].ExpectedSeq, uint32_t{kRounds}) << "no sequence error on the way";
    EXPECT_EQ(Rt(4).DataNotEchoed.load(), 0);
}

}  // namespace
