// The engine talking to itself, as a user on one computer would run it:
// sender rows send to receiver rows over 127.0.0.1 and ::1.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "generator/engine/sending/send_context.h"
#include "generator/engine/sending/send_thread.h"
#include "tests/generator/engine/receiving/rx_test_support.h"
#include "tests/support/temp_env.h"

using namespace rxtest;

namespace {

// The target address as text, its IP version and its protocol. PrintTo names each case in test
// output.
struct Case {
    const char* ip;
    int version;
    int protocol;
};
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.ip << (c.protocol == nv::kProtocolTcp ? " TCP" : " UDP");
}

class EngineLoopback : public ::testing::Test {
protected:
    // Each test starts from a zeroed global context and zeroed runtime statistics, which the tests
    // assert on. UnitaryMode 1 makes each sender row use its own generator settings.
    void SetUp() override {
        std::memset(&g_Context, 0, sizeof g_Context);
        g_Context.UnitaryMode = 1;
        g_Context.MaxPacketSize = 1460;
        g_Context.SendBufferSize = 1 << 20;
        g_Context.ReceiveBufferSize = 1 << 20;
        g_Context.TcpEchoTimeout = 1000;
        g_Context.UdpEchoTimeout = 1000;
        nv::ResetRuntimeStatistics(g_RuntimeStatistics);
    }
    // Stops every sender connection, waiting up to 30,000, so no send thread outlives the test.
    void TearDown() override { nv::StopAllSendCnxAndWait(30'000); }

    // A packet-generator sender row with headers.
    CnxParameters& Sender(int i, const Case& c, uint16_t port, uint32_t packets, int32_t size,
                          int32_t delay) {
        // The row is zeroed first so that no field from an earlier test carries over. It sends
        // fixed-size packets of 'A' at a fixed delay with RttOption set. The reference lets the
        // caller add a data file name.
        CnxParameters& r = g_Context.SenderCnx[i];
        std::memset(&r, 0, sizeof r);
        nv::CopyToField(r.Address, c.ip);
        nv::CopyToField(r.Interface, "Undefined");
        r.IpVersion = c.version;
        r.Port = port;
        r.Protocol = c.protocol;
        GeneratorParameters& g = r.Generator;
        g.GeneratorType = GENERATOR_PACKETS;
        g.PacketsNumber = packets;
        g.SizeMode = MODE_FIXED;
        g.SizeFixed = size;
        g.DelayMode = MODE_FIXED;
        g.DelayFixed = delay;
        g.FillMode = MODE_FIXED;
        g.FillFixed = 'A';
        g.RttOption = 1;
        return r;
    }
    // Starts sender row i and waits up to 120,000 for its thread to end.
    void RunToEnd(int i) {
        ASSERT_EQ(nv::StartSendCnx(i), nv::kStartOk);
        ASSERT_TRUE(nv::WaitSendThreadEnd(i, 120'000));
    }
    // Runtime figures of sender row i. Rt gives those of receiver rows.
    const CnxRuntime& Tx(int i) { return g_RuntimeStatistics.Cnx[i]; }
};

class EchoLoopback : public EngineLoopback, public ::testing::WithParamInterface<Case> {};

}  // namespace

// A receiver row in echo-with-file mode echoes 150 packets of 1,000 bytes back to a sender row
// that also writes a file. Both the byte counts and the sequence accounting on each side are
// checked.
TEST_P(EchoLoopback, PacketGeneratorToEchoerComesBackIdenticalWithValidRoundTrips) {
    const Case c = GetParam();
    nvtest::TempDir dir;
    const std::string rxFile = (dir / "receiver.Data").string();
    const std::string txFile = (dir / "sender.Data").string();
    const uint32_t packets = 150;
    const int32_t size = 1000;
    {
        Receiver rx;
        // A free port for the socket type that matches the case's protocol.
        const uint16_t port = FreePort(c.protocol == nv::kProtocolTcp ? SOCK_STREAM : SOCK_DGRAM, c.ip);
        const CnxParameters row =
            Row("ANY_ADDRESS", port, c.protocol, nv::kModeEchoerFile, rxFile, c.version);
        ASSERT_TRUE(c.protocol == nv::kProtocolTcp ? rx.StartTcp(0, row) : rx.StartUdp(0, row));
        CnxParameters& s = Sender(0, c, port, packets, size, 20);  // ~3 s: the figures cover complete seconds
        nv::CopyToField(s.DataFileName, txFile);
        RunToEnd(0);
        EXPECT_EQ(Tx(0).TxPackets.load(), packets);
        // Equal received and sent byte counts mean that every echoed byte came back.
        EXPECT_EQ(Tx(0).RxBytes.load(), Tx(0).TxBytes.load());
        EXPECT_EQ(Tx(0).RttValid.load(), 1);
        EXPECT_EQ(Tx(0).HeaderSeen.load(), 1);
        EXPECT_GE(Tx(0).RttMean.load(), 0) << "a round-trip figure";
        EXPECT_EQ(Tx(0).SeqErrors.load(), 0);
        EXPECT_EQ(g_SendContexts[0].ExpectedSequence, packets) << "every echo came back in order";
        EXPECT_EQ(g_SendContexts[0].SequenceGapSum, 0);
        EXPECT_EQ(Rt(0).TxBytes.load(), Tx(0).TxBytes.load());
        EXPECT_EQ(Rt(0).RxBytes.load(), Tx(0).TxBytes.load());
        EXPECT_EQ(Rt(0).DataNotEchoed.load(), 0);
    }
    // Both sides wrote the payloads without their headers.
    const std::string payloads(size_t(packets) * (size - PACKET_HEADER_SIZE), 'A');
    EXPECT_EQ(nvtest::ReadFileBytes(rxFile), payloads);
    EXPECT_EQ(nvtest::ReadFileBytes(txFile), payloads);
}

INSTANTIATE_TEST_SUITE_P(Loopback, EchoLoopback,
                         ::testing::Values(Case{"127.0.0.1", nv::kIpVersion4, nv::kProtocolUdp},
                                           Case{"::1", nv::kIpVersion6, nv::kProtocolUdp},
                                           Case{"127.0.0.1", nv::kIpVersion4, nv::kProtocolTcp},
                                           Case{"::1", nv::kIpVersion6, nv::kProtocolTcp}),
                         [](const auto& info) {
                             // Names each case after its IP version and protocol, for example
                             // "IPv6Tcp".
                             return std::string(info.param.version == nv::kIpVersion6 ? "IPv6" : "IPv4") +
                                    (info.param.protocol == nv::kProtocolTcp ? "Tcp" : "Udp");
                         });

// Sender row 3 sends 10,000 UDP packets of 64 bytes, one per delay unit, to absorber receiver row
// 7. The receiver counts them on its own thread, so each check waits with WaitFor.
TEST_F(EngineLoopback, TenThousandHeadedPacketsReachAnAbsorberRowWithoutSequenceError) {
    const Case c{"127.0.0.1", nv::kIpVersion4, nv::kProtocolUdp};
    Receiver rx;
    const uint16_t port = FreePort(SOCK_DGRAM, c.ip);
    ASSERT_TRUE(rx.StartUdp(7, Row("ANY_ADDRESS", port, nv::kProtocolUdp, nv::kModeAbsorber)));
    Sender(3, c, port, 10000, 64, 1);
    RunToEnd(3);
    ASSERT_TRUE(WaitFor([] { return Rt(7).RxPackets.load() >= 10000; }));
    EXPECT_EQ(Rt(7).RxPackets.load(), 10000u);
    EXPECT_EQ(Rt(7).RxBytes.load(), 10000u * 64);
    // The figures are stored just after the packet count.
    EXPECT_TRUE(WaitFor([] { return Rt(7).SeqErrors.load() == 0; })) << Rt(7).SeqErrors.load();
    EXPECT_TRUE(WaitFor([] { return Rt(7).JitterMean.load() >= 0; })) << "a jitter figure";
    EXPECT_EQ(Rt(7).FirstHeaderSeen.load(), 1);
    // Receiving stops before the receiver context's expected sequence is read.
    nv::StopReceiving();
    EXPECT_EQ(g_RecvContexts[7].ExpectedSeq, 10000u);
}

TEST_F(EngineLoopback, LateEchoesAreCountedOnce) {
    // A peer that echoes everything only once the sender has finished sending,
    // so the echoes arrive during the sender's wait for late echoes.
    UdpPeer peer("127.0.0.1");
    sockaddr_storage me{};
    socklen_t ml = sizeof me;
    getsockname(peer.fd(), reinterpret_cast<sockaddr*>(&me), &ml);
    const uint16_t port = ntohs(reinterpret_cast<sockaddr_in&>(me).sin_port);
    // A longer UDP echo wait leaves room for echoes that are held until the sending ends.
    g_Context.UdpEchoTimeout = 2000;
    const Case c{"127.0.0.1", nv::kIpVersion4, nv::kProtocolUdp};
    Sender(4, c, port, 20, 300, 1);
    std::thread echo([&] {
        std::vector<std::pair<std::vector<uint8_t>, sockaddr_storage>> got;
        // Keeps each datagram and its source address, and gives up if nothing arrives within
        // 5,000.
        while (got.size() < 20) {
            short rev = 0;
            if (nv::PollOne(peer.fd(), POLLIN, 5000, &rev) <= 0) return;
            std::vector<uint8_t> b(2000);
            sockaddr_storage from{};
            socklen_t fl = sizeof from;
            ssize_t n = recvfrom(peer.fd(), b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&from), &fl);
            b.resize(n > 0 ? static_cast<size_t>(n) : 0);
            got.emplace_back(b, from);
        }
        // The echoes go back only once row 4 has reached CNX_VOLUME_DONE, so every echo arrives
        // during the sender's wait for late echoes.
        WaitFor([] { return g_RuntimeStatistics.Cnx[4].State.load() == CNX_VOLUME_DONE; });
        for (auto& [d, to] : got)
            sendto(peer.fd(), d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), Len(to));
    });
    RunToEnd(4);
    echo.join();
    // Exactly 20 received packets and equal byte counts show that each late echo was counted once.
    EXPECT_EQ(Tx(4).RxPackets.load(), 20u);
    EXPECT_EQ(Tx(4).RxBytes.load(), Tx(4).TxBytes.load());
}
