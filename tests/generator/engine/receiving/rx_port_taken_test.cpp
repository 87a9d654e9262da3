// Receiver rows whose port another socket of the machine holds: refused with
// their problem at once, UDP and TCP alike; and this instance's rows of one
// port on an address and on any address, which still share it.
#include <gtest/gtest.h>

#include <chrono>

#include "generator/engine/receiving/rx_cnx_status.h"
#include "tests/generator/engine/receiving/rx_test_support.h"

using namespace rxtest;

namespace {

// A socket of another program on the port: bound (UDP) or listening (TCP).
// It allows port sharing, as a program that asks for it would (another
// instance's UDP row asks for address reuse).
int HoldPort(int protocol, uint16_t port) {
    const bool tcp = protocol == nv::kProtocolTcp;
    int s = nv::OpenSocket(AF_INET, tcp ? SOCK_STREAM : SOCK_DGRAM, 0);
    // The holder opts in to sharing, with SO_REUSEPORT for TCP and SO_REUSEADDR for UDP. So the
    // row is tried against a port whose owner would let another socket in, and it is still
    // expected to be refused.
    nv::SetIntOption(s, SOL_SOCKET, tcp ? SO_REUSEPORT : SO_REUSEADDR, 1);
    sockaddr_storage a = Addr("0.0.0.0", port);
    // Either failure closes the socket and returns -1, which the caller's ASSERT_GE turns into an
    // immediate test failure.
    if (bind(s, reinterpret_cast<sockaddr*>(&a), Len(a)) != 0 || (tcp && listen(s, 4) != 0)) {
        nv::CloseSocket(s);
        return -1;
    }
    return s;
}

TEST(RxPortTaken, RowIsAnsweredAtOnceWithItsProblemAndTheOtherSocketKeepsThePort) {
    // The same scenario runs for UDP, then for TCP. Each pass makes its own Receiver, port and
    // holder, so nothing carries over between passes.
    for (int protocol : {nv::kProtocolUdp, nv::kProtocolTcp}) {
        const bool tcp = protocol == nv::kProtocolTcp;
        SCOPED_TRACE(tcp ? "TCP" : "UDP");
        Receiver rx;
        const uint16_t port = FreePort(tcp ? SOCK_STREAM : SOCK_DGRAM, "127.0.0.1");
        const int holder = HoldPort(protocol, port);
        ASSERT_GE(holder, 0);
        rx.Prepare(6, Row("ANY_ADDRESS", port, protocol, nv::kModeAbsorber));
        const auto t0 = std::chrono::steady_clock::now();
        ASSERT_TRUE(tcp ? nv::StartRcvTCP(6) : nv::StartRcvUDP(6));
        // The wait allows 4 s, but the next line demands an answer within 1 s: a refused row must
        // not sit out the acknowledgement timeout.
        EXPECT_TRUE(nv::WaitRxStartAcknowledge(6, 4000));
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1)) << "answered at once";
        // Status and InUse are set by the row's thread, so they are polled rather than read once.
        EXPECT_TRUE(
            WaitFor([] { return Rt(6).Status.load() == RX_STATUS_PORT_USED && Rt(6).InUse.load() == 0; }));
        EXPECT_STREQ(nv::RxCnxStatusText(Rt(6).Status.load(), protocol),
                     "Problem: the requested port is already used.");
        if (tcp) {
            // Every connection goes to the other program: none is split off here.
            for (int k = 0; k < 6; ++k) {
                // With SO_REUSEPORT the kernel spreads incoming connections over every listener
                // sharing the port. Six tries make it unlikely that a listener of the row would go
                // unnoticed.
                const int c = TcpConnect("127.0.0.1", port);
                ASSERT_GE(c, 0);
                sockaddr_storage from{};
                socklen_t len = sizeof from;
                short rev = 0;
                // Each connection must reach the holder within 3 s. One taken by any other
                // listener would make this poll time out.
                ASSERT_EQ(nv::PollOne(holder, POLLIN, 3000, &rev), 1) << "connection " << k;
                const int got = accept(holder, reinterpret_cast<sockaddr*>(&from), &len);
                EXPECT_GE(got, 0);
                nv::CloseSocket(got);
                nv::CloseSocket(c);
            }
            EXPECT_EQ(Rt(6).Receiving.load(), 0);
        }
        nv::CloseSocket(holder);
    }
}

TEST(RxPortTaken, RowsOfOnePortOnAnAddressAndOnAnyAddressShareItInEitherOrder) {
    for (bool addressFirst : {true, false}) {
        SCOPED_TRACE(addressFirst ? "the address row starts first" : "the any-address row starts first");
        Receiver rx;
        const uint16_t port = FreePort(SOCK_STREAM, "127.0.0.1");
        const CnxParameters row = Row("ANY_ADDRESS", port, nv::kProtocolTcp, nv::kModeAbsorber);
        // Rows 2 and 3 swap roles between passes, so the address-bound listener is created first
        // in one pass and second in the other.
        const int onAddress = addressFirst ? 2 : 3, onAny = addressFirst ? 3 : 2;
        for (int r : {2, 3}) {
            if (r == onAddress)
                ASSERT_TRUE(rx.StartTcp(r, row, Interface4("127.0.0.1")));
            else
                ASSERT_TRUE(rx.StartTcp(r, row));
            EXPECT_EQ(Rt(r).Status.load(), RX_STATUS_OK);
            EXPECT_EQ(Rt(r).InUse.load(), 1);
        }
        const int other = TcpConnect("127.0.0.2", port);
        ASSERT_GE(other, 0);
        ASSERT_TRUE(WaitFor([&] { return Rt(onAny).Receiving.load() == 1; }));
        const int mine = TcpConnect("127.0.0.1", port);
        ASSERT_GE(mine, 0);
        ASSERT_TRUE(WaitFor([&] { return Rt(onAddress).Receiving.load() == 1; }));
        // The different byte counts, 3 and 2, tell the two rows' tallies apart.
        ASSERT_EQ(nv::SendAll(mine, "abc", 3, 5000), 0);
        ASSERT_EQ(nv::SendAll(other, "de", 2, 5000), 0);
        EXPECT_TRUE(
            WaitFor([&] { return Rt(onAddress).RxBytes.load() == 3 && Rt(onAny).RxBytes.load() == 2; }));
        nv::CloseSocket(mine);
        nv::CloseSocket(other);
    }
}

TEST(RxPortTaken, UdpRowsOfOnePortOnAnAddressAndOnAnyAddressShareItInEitherOrder) {
    for (bool addressFirst : {true, false}) {
        SCOPED_TRACE(addressFirst ? "the address row starts first" : "the any-address row starts first");
        Receiver rx;
        const uint16_t port = FreePort(SOCK_DGRAM, "127.0.0.1");
        const CnxParameters row = Row("ANY_ADDRESS", port, nv::kProtocolUdp, nv::kModeAbsorber);
        const int onAddress = addressFirst ? 4 : 5, onAny = addressFirst ? 5 : 4;
        for (int r : {4, 5}) {
            if (r == onAddress)
                ASSERT_TRUE(rx.StartUdp(r, row, Interface4("127.0.0.1")));
            else
                ASSERT_TRUE(rx.StartUdp(r, row));
        }
        // Both sockets must be receiving before any datagram is sent, or a datagram could arrive
        // before its row is ready.
        ASSERT_TRUE(WaitFor([] { return Rt(4).Receiving.load() == 1 && Rt(5).Receiving.load() == 1; }));
        // The address row's socket is the more specific one for its address.
        UdpPeer peer("127.0.0.1");
        // Payload sizes 30 and 20 show which row got which datagram. RxBytes includes the header,
        // so 30 is counted as 30 + PACKET_HEADER_SIZE.
        peer.SendTo("127.0.0.1", port, Headed(0, 0, 30));
        peer.SendTo("127.0.0.2", port, Headed(0, 0, 20));
        EXPECT_TRUE(WaitFor([&] {
            return Rt(onAddress).RxBytes.load() == 30 + PACKET_HEADER_SIZE &&
                   Rt(onAny).RxBytes.load() == 20 + PACKET_HEADER_SIZE;
        })) << Rt(onAddress).RxBytes.load() << " " << Rt(onAny).RxBytes.load();
        EXPECT_EQ(Rt(4).Status.load(), RX_STATUS_OK);
        EXPECT_EQ(Rt(5).Status.load(), RX_STATUS_OK);
    }
}

}  // namespace
