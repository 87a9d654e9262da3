// TCP receiver rows over real loopback sockets: record reassembly, the echo,
// the accept filter with rows bound to an interface or not, inactivity, and
// the source filter.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "generator/engine/receiving/rx_cnx_status.h"
#include "platform/time/clock.h"
#include "tests/generator/engine/receiving/rx_test_support.h"
#include "tests/support/temp_env.h"

using namespace rxtest;

namespace {

// Sends every byte within 5 s, or fails the test.
void SendAllBytes(int fd, const std::vector<uint8_t>& d) {
    ASSERT_EQ(nv::SendAll(fd, d.data(), d.size(), 5000), 0);
}

// Concatenates count records made by Headed for indexes first to first + count − 1, each with
// payload bytes. Its fourth argument is the index cut to 8 bits.
std::vector<uint8_t> Records(uint32_t first, uint32_t count, size_t payload) {
    std::vector<uint8_t> all;
    for (uint32_t s = first; s < first + count; ++s) {
        auto r = Headed(s, 100 + s, payload, static_cast<uint8_t>(s));
        all.insert(all.end(), r.begin(), r.end());
    }
    return all;
}

// A loopback address paired with the IP version value the row is given.
struct Family {
    const char* ip;
    int version;
};
// Makes gtest print the parameter as its address in failure messages.
void PrintTo(const Family& f, std::ostream* os) {
    *os << f.ip;
}

class RxTcpFamily : public ::testing::TestWithParam<Family> {};

}  // namespace

// Runs once for each family instantiated below.
TEST_P(RxTcpFamily, AbsorberFileRebuildsRecordsFromAnyChunkingAndWritesPayloads) {
    const Family f = GetParam();
    nvtest::TempDir dir;
    const std::string file = (dir / "tcp.Data").string();
    const std::vector<uint8_t> stream = Records(0, 200, 333);
    {
        Receiver rx;
        const uint16_t port = FreePort(SOCK_STREAM, f.ip);
        ASSERT_TRUE(rx.StartTcp(
            0, Row("ANY_ADDRESS", port, nv::kProtocolTcp, nv::kModeAbsorberFile, file, f.version)));
        int s = TcpConnect(f.ip, port);
        ASSERT_GE(s, 0);
        ASSERT_TRUE(WaitFor([] { return Rt(0).Receiving.load() == 1; }));
        EXPECT_EQ(Rt(0).Active.load(), 1);
        // Odd pieces, each followed by a pause, so receives end inside headers.
        std::mt19937 rng(7);
        for (size_t pos = 0; pos < stream.size();) {
            // Pieces of 1 to 700 bytes cut the 347-byte records at every kind of offset.
            size_t n = std::min(stream.size() - pos, size_t(1 + rng() % 700));
            SendAllBytes(s, std::vector<uint8_t>(stream.begin() + pos, stream.begin() + pos + n));
            pos += n;
            // About one piece in eight waits until the row has taken every byte sent so far, so
            // the next receive starts exactly at that cut.
            if (rng() % 8 == 0) {
                ASSERT_TRUE(WaitFor([&] { return Rt(0).RxBytes.load() == pos; }));
            }
        }
        ASSERT_TRUE(WaitFor([&] { return Rt(0).RxBytes.load() == stream.size(); }));
        nv::CloseSocket(s);
        ASSERT_TRUE(WaitFor([] { return Rt(0).Receiving.load() == 0; }));
        EXPECT_EQ(Rt(0).Status.load(), RX_STATUS_OK) << "a peer that closes leaves no problem";
        EXPECT_EQ(Rt(0).FirstHeaderSeen.load(), 1);
    }
    std::string expected;
    // Each record is a 14-byte header plus 333 payload bytes, 347 in all. Only the payloads are
    // expected in the file, back to back.
    for (size_t pos = 0; pos < stream.size(); pos += 14 + 333)
        expected.append(stream.begin() + pos + 14, stream.begin() + pos + 14 + 333);
    EXPECT_EQ(nvtest::ReadFileBytes(file), expected);
}

TEST_P(RxTcpFamily, EchoerSendsTheStreamBackByteForByte) {
    const Family f = GetParam();
    Receiver rx;
    const uint16_t port = FreePort(SOCK_STREAM, f.ip);
    ASSERT_TRUE(rx.StartTcp(5, Row("ANY_ADDRESS", port, nv::kProtocolTcp, nv::kModeEchoer, "", f.version)));
    int s = TcpConnect(f.ip, port);
    ASSERT_GE(s, 0);
    // 300 records of 1,014 bytes is 304,200 bytes, hence the reader thread below.
    const std::vector<uint8_t> stream = Records(0, 300, 1000);
    std::vector<uint8_t> back;
    // Read while sending so neither side's buffers fill up.
    std::thread reader([&] { back = ReadN(s, stream.size(), 10000); });
    SendAllBytes(s, stream);
    reader.join();
    EXPECT_EQ(back, stream);
    // TxBytes is updated by the row's thread, so it is polled.
    EXPECT_TRUE(WaitFor([&] { return Rt(5).TxBytes.load() == stream.size(); }));
    EXPECT_EQ(Rt(5).DataNotEchoed.load(), 0);
    nv::CloseSocket(s);
}

// The name generator labels the instances IPv4 and IPv6 instead of numbers.
INSTANTIATE_TEST_SUITE_P(Loopback, RxTcpFamily,
                         ::testing::Values(Family{"127.0.0.1", nv::kIpVersion4},
                                           Family{"::1", nv::kIpVersion6}),
                         [](const auto& info) {
                             return info.param.version == nv::kIpVersion6 ? "IPv6" : "IPv4";
                         });

TEST(RxTcp, RowsOnOnePortGetTheConnectionMeantForThemAndAThirdIsRefused) {
    Receiver rx;
    const uint16_t port = FreePort(SOCK_STREAM, "127.0.0.1");
    // Row 0 bound to the interface address 127.0.0.1, row 1 "Undefined": two listeners.
    ASSERT_TRUE(rx.StartTcp(0, Row("ANY_ADDRESS", port, nv::kProtocolTcp, nv::kModeAbsorber),
                            Interface4("127.0.0.1")));
    ASSERT_TRUE(rx.StartTcp(1, Row("ANY_ADDRESS", port, nv::kProtocolTcp, nv::kModeAbsorber)));
    int other = TcpConnect("127.0.0.2", port);  // another local address: the "Undefined" row
    ASSERT_GE(other, 0);
    ASSERT_TRUE(WaitFor([] { return Rt(1).Receiving.load() == 1; }));
    EXPECT_EQ(Rt(0).Receiving.load(), 0);
    int mine = TcpConnect("127.0.0.1", port);  // the interface address: row 0
    ASSERT_GE(mine, 0);
    ASSERT_TRUE(WaitFor([] { return Rt(0).Receiving.load() == 1; }));
    SendAllBytes(mine, {1, 2, 3});
    SendAllBytes(other, {4, 5});
    EXPECT_TRUE(WaitFor([] { return Rt(0).RxBytes.load() == 3 && Rt(1).RxBytes.load() == 2; }));
    // Both rows now hold a connection. A third on either address may be refused outright or
    // accepted and ended; either is accepted here, but it must add no bytes to any row.
    for (const char* ip : {"127.0.0.1", "127.0.0.2"}) {
        int third = TcpConnect(ip, port);
        if (third >= 0) {
            EXPECT_TRUE(PeerEnded(third, 3000)) << "no room: the connection is refused";
            nv::CloseSocket(third);
        }
    }
    EXPECT_EQ(Rt(0).RxBytes.load(), 3u);
    EXPECT_EQ(Rt(1).RxBytes.load(), 2u);
    nv::CloseSocket(mine);
    nv::CloseSocket(other);
}

TEST(RxTcp, IdleConnectionEndsWithTheInactivityText) {
    // 300 ms keeps the test short. The global is set back to its default at the end.
    g_TcpInactivityMs = 300;
    Receiver rx;
    const uint16_t port = FreePort(SOCK_STREAM, "127.0.0.1");
    ASSERT_TRUE(rx.StartTcp(2, Row("ANY_ADDRESS", port, nv::kProtocolTcp, nv::kModeEchoer)));
    int s = TcpConnect("127.0.0.1", port);
    ASSERT_GE(s, 0);
    ASSERT_TRUE(WaitFor([] { return Rt(2).Receiving.load() == 1; }));
    // The engine ends the idle connection itself, which the client sees as its peer closing.
    EXPECT_TRUE(PeerEnded(s, 5000));
    EXPECT_TRUE(WaitFor([] { return Rt(2).Receiving.load() == 0; }));
    EXPECT_EQ(Rt(2).Status.load(), RX_STATUS_TCP_INACTIVITY);
    EXPECT_STREQ(nv::RxCnxStatusText(Rt(2).Status.load(), nv::kProtocolTcp),
                 "Problem: disconnection due to TCP inactivity (cf registry).");
    // The text depends on the protocol: for UDP there is no inactivity text, only an empty string.
    EXPECT_STREQ(nv::RxCnxStatusText(RX_STATUS_TCP_INACTIVITY, nv::kProtocolUdp), "");
    nv::CloseSocket(s);
    g_TcpInactivityMs = nv::defaults::kTcpInactivitySeconds * 1000;
}

TEST(RxTcp, SourceFilterStillHoldsAfterAConnectionWasAccepted) {
    Receiver rx;
    const uint16_t port = FreePort(SOCK_STREAM, "127.0.0.1");
    ASSERT_TRUE(rx.StartTcp(0, Row("127.0.0.1", port, nv::kProtocolTcp, nv::kModeAbsorber)));
    // The second round checks that the filter still refuses after a connection was accepted and
    // closed.
    for (int round = 0; round < 2; ++round) {
        int stranger = TcpConnect("127.0.0.1", port, "127.0.0.2");
        if (stranger >= 0) {
            EXPECT_TRUE(PeerEnded(stranger, 3000)) << "round " << round;
            nv::CloseSocket(stranger);
        }
        EXPECT_EQ(Rt(0).Receiving.load(), 0);
        int s = TcpConnect("127.0.0.1", port, "127.0.0.1");
        ASSERT_GE(s, 0);
        ASSERT_TRUE(WaitFor([] { return Rt(0).Receiving.load() == 1; }));
        nv::CloseSocket(s);
        ASSERT_TRUE(WaitFor([] { return Rt(0).Receiving.load() == 0; }));
    }
}

TEST(RxTcp, EchoToAPeerThatStopsReadingCountsWhatCouldNotBeQueued) {
    // 65,536-byte receives. The default is restored at the end.
    g_TcpReceiverPacketSize = 65536;
    Receiver rx;
    g_Context.SendBufferSize = 4096;  // small buffers fill fast
    g_Context.ReceiveBufferSize = 65536;
    const uint16_t port = FreePort(SOCK_STREAM, "127.0.0.1");
    ASSERT_TRUE(rx.StartTcp(6, Row("ANY_ADDRESS", port, nv::kProtocolTcp, nv::kModeEchoer)));
    int s = TcpConnect("127.0.0.1", port);
    ASSERT_GE(s, 0);
    ASSERT_TRUE(WaitFor([] { return Rt(6).Receiving.load() == 1; }));
    // Never read: once the echo is stuck the ten slots fill and the rest is counted.
    const std::vector<uint8_t> chunk(60000, 0x5A);
    size_t sent = 0;
    // Up to 200 sends of 60,000 bytes, each allowed 200 ms. n counts what went out even when a
    // send times out, and the loop stops at the first bytes reported as not echoed.
    for (int k = 0; k < 200 && Rt(6).DataNotEchoed.load() == 0; ++k) {
        size_t n = 0;
        nv::SendAll(s, chunk.data(), chunk.size(), 200, &n);
        sent += n;
    }
    ASSERT_GT(Rt(6).DataNotEchoed.load(), 0);
    // The row must have received everything sent before the tallies are compared.
    ASSERT_TRUE(WaitFor([&] { return Rt(6).RxBytes.load() == sent; }));
    const size_t notEchoed = static_cast<size_t>(Rt(6).DataNotEchoed.load());
    EXPECT_GT(notEchoed, 1u) << "a TCP row counts bytes, not receives";
    // Reading again lets the echo go on: everything that was queued comes back.
    const std::vector<uint8_t> back = ReadN(s, sent - notEchoed, 10000);
    EXPECT_EQ(back.size(), sent - notEchoed);
    EXPECT_TRUE(WaitFor([&] { return Rt(6).TxBytes.load() == sent - notEchoed; }));
    nv::CloseSocket(s);
    g_TcpReceiverPacketSize = nv::defaults::kTcpReceiverPacketSize;
}

namespace {
// How much must wait on the engine's side of row's connection before its
// thread is woken.
int WakeThreshold(int row) {
    // Stays 0 if the option cannot be read.
    int bytes = 0;
    nv::GetIntOption(g_RecvContexts[row].Socket.load(), SOL_SOCKET, SO_RCVLOWAT, &bytes);
    return bytes;
}
}  // namespace

TEST(RxTcp, BusyAbsorberIsWokenPerBurstAndStillGetsTheEndOfTheStreamAtOnce) {
    for (const int32_t size : {8192, 65536}) {
        SCOPED_TRACE(size);
        g_TcpReceiverPacketSize = size;
        Receiver rx;
        const uint16_t port = FreePort(SOCK_STREAM, "127.0.0.1");
        ASSERT_TRUE(rx.StartTcp(3, Row("ANY_ADDRESS", port, nv::kProtocolTcp, nv::kModeAbsorber)));
        int s = TcpConnect("127.0.0.1", port);
        ASSERT_GE(s, 0);
        ASSERT_TRUE(WaitFor([] { return Rt(3).Receiving.load() == 1; }));
        // Records of the largest send as fast as loopback takes them, until
        // the thread waits for bursts (at most 3 s).
        const std::vector<uint8_t> records = Records(0, 64, 65536 - 14);
        std::atomic<bool> blasting{true};
        uint64_t sent = 0;
        // sent is written only by this thread and read only after join.
        std::thread blast([&] {
            while (blasting.load()) {
                size_t n = 0;
                nv::SendAll(s, records.data(), records.size(), 5000, &n);
                sent += n;
            }
        });
        // The threshold starts at 1, which wakes on any byte. It is sampled every 200 µs until it
        // rises, for at most 3 s.
        int highest = 1;
        const uint64_t until = nv::MonotonicMs() + 3000;
        while (highest <= 1 && nv::MonotonicMs() < until) {
            highest = std::max(highest, WakeThreshold(3));
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        blasting = false;
        blast.join();
        EXPECT_GT(highest, size) << "a busy stream wakes the thread once more than a receive waits";
        // What is left of the last burst is received within the short wait,
        // not at the next burst or the inactivity limit.
        const uint64_t stopped = nv::MonotonicMs();
        ASSERT_TRUE(WaitFor([&] { return Rt(3).RxBytes.load() == sent; }, 2000))
            << Rt(3).RxBytes.load() << " of " << sent;
        // The tail must arrive within 1 s of the sender stopping.
        EXPECT_LT(nv::MonotonicMs() - stopped, 1000u);
        EXPECT_TRUE(WaitFor([] { return WakeThreshold(3) == 1; }, 1000)) << "the burst is over";
        EXPECT_EQ(Rt(3).Status.load(), RX_STATUS_OK);
        nv::CloseSocket(s);
        ASSERT_TRUE(WaitFor([] { return Rt(3).Receiving.load() == 0; }));
    }
    g_TcpReceiverPacketSize = nv::defaults::kTcpReceiverPacketSize;
}

TEST(RxTcp, PeerThatResetsOrClosesFreesTheRowWithoutAProblem) {
    Receiver rx;
    const uint16_t port = FreePort(SOCK_STREAM, "127.0.0.1");
    ASSERT_TRUE(rx.StartTcp(9, Row("ANY_ADDRESS", port, nv::kProtocolTcp, nv::kModeAbsorber)));
    // Reset, close, reset on the same row: each ending must free the row for the next connection.
    for (bool reset : {true, false, true}) {
        SCOPED_TRACE(reset ? "reset" : "close");
        int s = TcpConnect("127.0.0.1", port);
        ASSERT_GE(s, 0);
        ASSERT_TRUE(WaitFor([] { return Rt(9).Receiving.load() == 1; }));
        SendAllBytes(s, Records(0, 3, 10));
        // Three records of 10 payload bytes are 3 × (14 + 10) = 72 bytes.
        ASSERT_TRUE(WaitFor([] { return Rt(9).RxBytes.load() == 3 * 24; }));
        if (reset) {
            // Linger on with a zero timeout makes close reset the connection instead of ending it
            // normally.
            linger l{1, 0};
            setsockopt(s, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        }
        nv::CloseSocket(s);
        ASSERT_TRUE(WaitFor([] { return Rt(9).Receiving.load() == 0; }));
        EXPECT_EQ(Rt(9).Status.load(), RX_STATUS_OK);
        EXPECT_EQ(Rt(9).Active.load(), 1) << "the row stays active after its connection";
    }
}

TEST(RxTcp, RowWhoseSourceDoesNotResolveAcceptsNobodyAndSaysWhy) {
    Receiver rx;
    const uint16_t port = FreePort(SOCK_STREAM, "127.0.0.1");
    // The .invalid domain is reserved and never resolves, so Prepare reports the problem at once.
    EXPECT_EQ(rx.Prepare(0, Row("no-such-host.invalid", port, nv::kProtocolTcp, nv::kModeAbsorber)),
              RX_STATUS_SOURCE_INVALID);
    // The start still succeeds, and the thread comes up active but holds no port (InUse 0).
    ASSERT_TRUE(nv::StartRcvTCP(0));
    ASSERT_TRUE(WaitFor([] { return Rt(0).Active.load() == 1; }));
    EXPECT_EQ(Rt(0).Status.load(), RX_STATUS_SOURCE_INVALID);
    EXPECT_EQ(Rt(0).InUse.load(), 0);
    EXPECT_STREQ(nv::RxCnxStatusText(Rt(0).Status.load(), nv::kProtocolTcp),
                 "Problem: invalid Source IP Address or Host Name.");
    // The attempt may be refused, or accepted and closed. Either way the row must not start
    // receiving.
    int s = TcpConnect("127.0.0.1", port);
    if (s >= 0) {
        EXPECT_TRUE(PeerEnded(s, 3000));
        nv::CloseSocket(s);
    }
    EXPECT_EQ(Rt(0).Receiving.load(), 0);
}

TEST(RxTcp, StartsAndStopsLeaveNoDescriptorBehind) {
    // Counts the entries of /proc/self/fd, this process's open descriptors on Linux. The
    // iterator's own descriptor is counted alike in each call.
    auto openDescriptors = [] {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
            (void)e;
            ++n;
        }
        return n;
    };
    int before = 0;
    // The first of 21 rounds is left out of the baseline because objects it creates remain. The
    // other 20 rounds must add nothing.
    for (int round = 0; round < 21; ++round) {
        if (round == 1) before = openDescriptors();  // after the first round's lasting objects
        Receiver rx;
        const uint16_t tcpPort = FreePort(SOCK_STREAM, "127.0.0.1");
        const uint16_t udpPort = FreePort(SOCK_DGRAM, "127.0.0.1");
        ASSERT_TRUE(rx.StartTcp(0, Row("ANY_ADDRESS", tcpPort, nv::kProtocolTcp, nv::kModeEchoer)));
        ASSERT_TRUE(rx.StartUdp(1, Row("ANY_ADDRESS", udpPort, nv::kProtocolUdp, nv::kModeEchoer)));
        int s = TcpConnect("127.0.0.1", tcpPort);
        ASSERT_GE(s, 0);
        ASSERT_TRUE(WaitFor([] { return Rt(0).Receiving.load() == 1; }));
        SendAllBytes(s, Records(0, 2, 100));
        // Two records of 100 payload bytes, 114 each, come back before the stop.
        EXPECT_EQ(ReadN(s, 2 * 114).size(), 2u * 114);
        nv::StopReceiving();  // the connection is still open: the stop ends it
        EXPECT_TRUE(PeerEnded(s, 3000));
        nv::CloseSocket(s);
    }
    EXPECT_EQ(openDescriptors(), before);
}

// The stop as the receiver page makes it (the rows turned inactive, then the
// threads asked to end) while a listener is still coming up or a peer's
// connection is being accepted: no row is active once the threads have
// ended, so a stop that waits for that is answered.
TEST(RxTcp, NoRowIsActiveAfterAStopThatRacesTheThreads) {
    struct Case {
        const char* name;
        bool listening;  // the listener acknowledged before the stop
        bool peer;       // a peer connects as the stop begins and holds on
    };
    // Each case runs 40 rounds because the race does not show every time.
    const Case cases[] = {
        {"a peer connects as the receiver stops", true, true},
        {"the receiver stops before its listener is up", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int round = 0; round < 40; ++round) {
            SCOPED_TRACE(round);
            Receiver rx;
            const uint16_t port = FreePort(SOCK_STREAM, "127.0.0.1");
            const CnxParameters row = Row("ANY_ADDRESS", port, nv::kProtocolTcp, nv::kModeAbsorber);
            if (c.listening) {
                ASSERT_TRUE(rx.StartTcp(0, row));
            } else {
                rx.Prepare(0, row);
                ASSERT_TRUE(nv::StartRcvTCP(0));
            }
            const int peer = c.peer ? TcpConnect("127.0.0.1", port) : -1;
            if (c.peer) {
                ASSERT_GE(peer, 0);
            }
            // All 16 rows are marked inactive first, as the page does.
            for (int i = 0; i < 16; ++i) Rt(i).Active = 0;
            // The page does more of its stop before it asks the threads to
            // end: time for the listener to take the peer's connection.
            if (c.peer) {
                ASSERT_TRUE(WaitFor([] { return Rt(0).Receiving.load() == 1; }));
            }
            nv::RequestStopReceiving();
            nv::StopReceiving();  // joins every thread
            for (int i = 0; i < 16; ++i) EXPECT_EQ(Rt(i).Active.load(), 0) << "row " << i + 1;
            if (peer >= 0) nv::CloseSocket(peer);
            // The first failing round ends the test, so later rounds do not repeat the same
            // failure.
            if (HasFailure()) return;
        }
    }
}
