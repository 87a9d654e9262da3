// UDP receiver rows over real loopback sockets: counting, sequence and jitter,
// the File modes, the echo, the source filter and the start failures.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <mutex>
#include <utility>

#include "generator/engine/receiving/rx_cnx_status.h"
#include "platform/time/clock.h"
#include "tests/generator/engine/receiving/rx_test_support.h"
#include "tests/support/temp_env.h"

using namespace rxtest;

namespace {

// The suite's parameter: the loopback address that the peer binds and sends to, and the IP version
// that the row is configured with.
struct Family {
    const char* ip;
    int version;
};

// gtest prints a Family in failure messages through this, showing only its address.
void PrintTo(const Family& f, std::ostream* os) {
    *os << f.ip;
}

// Each TEST_P below runs once for every Family listed in the INSTANTIATE_TEST_SUITE_P further
// down: once on IPv4 and once on IPv6.
class RxUdpFamily : public ::testing::TestWithParam<Family> {};

// Sends in bursts and waits for the receiver, so no datagram is lost to a
// full socket buffer.
void SendPaced(UdpPeer& peer, const char* ip, uint16_t port, int row,
               const std::vector<std::vector<uint8_t>>& all) {
    // The count is read before sending, so the waits cover only this call's datagrams. For
    // example, if the row has already counted 9999 and one more is sent, the wait is for 10000.
    uint64_t base = Rt(row).RxPackets.load();
    for (size_t k = 0; k < all.size(); ++k) {
        peer.SendTo(ip, port, all[k]);
        // After every 64th datagram (k = 63, 127, ...), this waits until the row has counted
        // everything sent so far (base + k + 1). At most 64 datagrams are then queued in the
        // socket at once.
        if (k % 64 == 63) {
            ASSERT_TRUE(WaitFor([&] { return Rt(row).RxPackets.load() >= base + k + 1; }));
        }
    }
    // This covers the tail that did not end a full group of 64. With 9999 datagrams, the last
    // pause is at k = 9983, and 15 more follow it.
    ASSERT_TRUE(WaitFor([&] { return Rt(row).RxPackets.load() >= base + all.size(); }));
}

}  // namespace

TEST_P(RxUdpFamily, AbsorberCountsTenThousandHeadedPacketsWithJitterAndNoSequenceError) {
    const Family f = GetParam();
    // The clock is held at a fixed value, so every arrival reads the same time until Advance moves
    // it.
    nv::ScopedFakeClock clock(50'000'000);
    Receiver rx;
    const uint16_t port = FreePort(SOCK_DGRAM, f.ip);
    ASSERT_TRUE(rx.StartUdp(0, Row("ANY_ADDRESS", port, nv::kProtocolUdp, nv::kModeAbsorber, "", f.version)));
    UdpPeer peer(f.ip);
    std::vector<std::vector<uint8_t>> packets;
    // Arrival times stay put (the clock is held), send times 3 ms apart: every
    // jitter sample is 3.
    for (uint32_t s = 0; s < 9999; ++s) packets.push_back(Headed(s, 1000 + 3 * s, 100));
    SendPaced(peer, f.ip, port, 0, packets);
    // The figures cover complete seconds: move on one second, then the last packet.
    clock.Advance(1000);
    SendPaced(peer, f.ip, port, 0, {Headed(9999, 1000 + 3 * 9999, 100)});
    EXPECT_EQ(Rt(0).RxPackets.load(), 10000u);
    // 114 is 14 header bytes plus 100 payload bytes, so RxBytes counts whole datagrams, header
    // included.
    EXPECT_EQ(Rt(0).RxBytes.load(), 10000u * 114);
    // The figures are stored just after the packet count.
    EXPECT_TRUE(WaitFor([] { return Rt(0).SeqErrors.load() == 0; })) << Rt(0).SeqErrors.load();
    EXPECT_TRUE(WaitFor([] { return Rt(0).JitterMean.load() == 3; })) << Rt(0).JitterMean.load();
    // Set once a datagram carried the sender magic that Headed writes by default.
    EXPECT_EQ(Rt(0).FirstHeaderSeen.load(), 1);
    EXPECT_EQ(Rt(0).TxPackets.load(), 0u) << "an Absorber sends nothing back";
}

TEST_P(RxUdpFamily, EchoerSendsEveryDatagramBackUnchanged) {
    const Family f = GetParam();
    Receiver rx;
    const uint16_t port = FreePort(SOCK_DGRAM, f.ip);
    ASSERT_TRUE(rx.StartUdp(0, Row("ANY_ADDRESS", port, nv::kProtocolUdp, nv::kModeEchoer, "", f.version)));
    UdpPeer peer(f.ip);
    size_t bytes = 0;
    // Four cases: a 1446-byte payload behind its header, a header with no payload, three bytes
    // that are shorter than a header, and an empty datagram. Each one must come back byte for
    // byte.
    const std::vector<std::vector<uint8_t>> sent = {Headed(0, 7, 1446), Headed(1, 9, 0), {1, 2, 3}, {}};
    for (const auto& d : sent) {
        peer.SendTo(f.ip, port, d);
        bool got = false;
        EXPECT_EQ(peer.Receive(3000, &got), d);
        EXPECT_TRUE(got);
        bytes += d.size();
    }
    // Waited for rather than read at once, since the echo can reach the peer before the row's send
    // count is stored.
    EXPECT_TRUE(WaitFor([&] { return Rt(0).TxPackets.load() == sent.size(); }));
    EXPECT_EQ(Rt(0).TxBytes.load(), bytes);
    EXPECT_EQ(Rt(0).RxPackets.load(), sent.size()) << "an empty datagram is a packet";
    EXPECT_EQ(Rt(0).DataNotEchoed.load(), 0);
}

// The name generator gives the instances the suffixes IPv4 and IPv6 instead of an index.
INSTANTIATE_TEST_SUITE_P(Loopback, RxUdpFamily,
                         ::testing::Values(Family{"127.0.0.1", nv::kIpVersion4},
                                           Family{"::1", nv::kIpVersion6}),
                         [](const auto& info) {
                             return info.param.version == nv::kIpVersion6 ? "IPv6" : "IPv4";
                         });

TEST(RxUdp, FirstHeaderWithSequenceFiveCountsOneError) {
    // The held clock keeps sequences 5 to 7 in one second. The Advance below moves sequence 8 into
    // the next second, so the first second's figures are stored.
    nv::ScopedFakeClock clock(60'000'000);
    Receiver rx;
    const uint16_t port = FreePort(SOCK_DGRAM, "127.0.0.1");
    ASSERT_TRUE(rx.StartUdp(3, Row("ANY_ADDRESS", port, nv::kProtocolUdp, nv::kModeAbsorber)));
    UdpPeer peer("127.0.0.1");
    SendPaced(peer, "127.0.0.1", port, 3, {Headed(5, 0, 10), Headed(6, 0, 10), Headed(7, 0, 10)});
    clock.Advance(1000);
    SendPaced(peer, "127.0.0.1", port, 3, {Headed(8, 0, 10)});
    // Only the jump from the expected start at 0 to 5 counts. Sequences 6, 7 and 8 follow in
    // order.
    EXPECT_TRUE(WaitFor([] { return Rt(3).SeqErrors.load() == 1; })) << Rt(3).SeqErrors.load();
    EXPECT_EQ(Rt(3).RxPackets.load(), 4u);
}

// In the File mode, a headed datagram is stored without its 14-byte header, and a datagram too
// short to hold one is stored as it came, in arrival order.
TEST(RxUdp, AbsorberFileWritesPayloadsWithoutHeadersAndPlainDataWhole) {
    nvtest::TempDir dir;
    const std::string file = (dir / "received.Data").string();
    const auto a = Headed(0, 0, 20, 'A');
    const auto b = Headed(1, 0, 5, 'a');
    const std::vector<uint8_t> plain = {'x', 'y', 'z'};  // shorter than a header: written whole
    {
        Receiver rx;
        const uint16_t port = FreePort(SOCK_DGRAM, "127.0.0.1");
        ASSERT_TRUE(rx.StartUdp(1, Row("ANY_ADDRESS", port, nv::kProtocolUdp, nv::kModeAbsorberFile, file)));
        UdpPeer peer("127.0.0.1");
        SendPaced(peer, "127.0.0.1", port, 1, {a, plain, b});
    }  // the stop closes the file
    std::string expected(a.begin() + 14, a.end());
    expected += "xyz";
    expected.append(b.begin() + 14, b.end());
    EXPECT_EQ(nvtest::ReadFileBytes(file), expected);
}

// A data file that cannot be created, or is no plain file, is told with the
// file and the reason in words; a FIFO without a reader never holds the row.
TEST(RxUdp, ADataFileThatCannotBeCreatedIsNamedWithItsReason) {
    // Each case gets a fresh Receiver, so its rows and recorded events start empty.
    nvtest::TempDir dir;
    const std::string fifo = (dir / "rx.fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::pair<std::string, std::string> cases[] = {
        {(dir / "missing" / "rx.bin").string(), "No such file or directory"},
        {fifo, "It is a named pipe (FIFO), not a plain file"},
        {"/dev/null", "It is a device, not a plain file"},
    };
    for (const auto& [file, reason] : cases) {
        SCOPED_TRACE(file);
        Receiver rx;
        const uint16_t port = FreePort(SOCK_DGRAM, "127.0.0.1");
        // Prepare and StartRcvUDP are called directly, because StartUdp would wait for an Active
        // row that a failed open never gives. The start itself reports success, and the problem
        // arrives later through ShowError.
        rx.Prepare(1, Row("ANY_ADDRESS", port, nv::kProtocolUdp, nv::kModeAbsorberFile, file));
        ASSERT_TRUE(nv::StartRcvUDP(1));
        // The thread appends to boxes under the same mutex, so the read is locked.
        ASSERT_TRUE(WaitFor([&] {
            std::lock_guard<std::mutex> g(rx.events.m);
            return !rx.events.boxes.empty();
        }, 4000));
        std::lock_guard<std::mutex> g(rx.events.m);
        EXPECT_NE(rx.events.boxes[0].find("'" + file + "' (" + reason + ")"), std::string::npos) << rx.events.boxes[0];
    }
}

TEST(RxUdp, DatagramsThatArriveTogetherInOneRunAreEachCountedCheckedAndWritten) {
    // A sender that hands over a run of datagrams in one segmented send: the
    // row may get the run in one receive, and takes it apart again.
    nvtest::TempDir dir;
    const std::string file = (dir / "received.Data").string();
    std::vector<std::vector<uint8_t>> run;
    // 40 datagrams with 50-byte payloads (64 bytes each). The fill cycles 'A' to 'T', so a payload
    // written out of place changes the file.
    for (uint32_t s = 0; s < 40; ++s) run.push_back(Headed(s, 0, 50, static_cast<uint8_t>('A' + s % 20)));
    // Segmentation cuts at the first datagram's size, so only the last one may be shorter: 14 + 7
    // = 21 bytes.
    run.push_back(Headed(40, 0, 7, 'z'));  // the last one shorter
    std::string expected;
    for (const auto& d : run) expected.append(d.begin() + 14, d.end());
    {
        Receiver rx;
        const uint16_t port = FreePort(SOCK_DGRAM, "127.0.0.1");
        ASSERT_TRUE(rx.StartUdp(2, Row("ANY_ADDRESS", port, nv::kProtocolUdp, nv::kModeAbsorberFile, file)));
        UdpPeer peer("127.0.0.1");
        // Skipped when sendmsg fails or sends less than the whole run.
        if (!peer.SendSegmented("127.0.0.1", port, run)) GTEST_SKIP() << "no UDP segmentation here";
        ASSERT_TRUE(WaitFor([] { return Rt(2).RxPackets.load() >= 41; })) << Rt(2).RxPackets.load();
        EXPECT_EQ(Rt(2).RxPackets.load(), 41u);
        // 40 × 64 + 21 = 2581 bytes.
        EXPECT_EQ(Rt(2).RxBytes.load(), 40u * 64 + 21);
    }  // the stop closes the file and ends the row's thread
    // Read after the Receiver scope, so the row's thread no longer updates the context.
    EXPECT_EQ(g_RecvContexts[2].ExpectedSeq, 41u) << "every header was checked in order";
    EXPECT_EQ(nvtest::ReadFileBytes(file), expected);
}

TEST(RxUdp, SourceFilteredRowNeitherCountsNorEchoesAnotherSource) {
    Receiver rx;
    const uint16_t port = FreePort(SOCK_DGRAM, "127.0.0.1");
    ASSERT_TRUE(rx.StartUdp(2, Row("127.0.0.1", port, nv::kProtocolUdp, nv::kModeEchoer)));
    UdpPeer stranger("127.0.0.2");
    UdpPeer expected("127.0.0.1");
    stranger.SendTo("127.0.0.1", port, Headed(0, 0, 10));
    bool got = true;
    stranger.Receive(300, &got);
    EXPECT_FALSE(got) << "no echo to another source";
    EXPECT_EQ(Rt(2).RxPackets.load(), 0u);
    // The same sequence 0 is sent again from the configured source. It is the first one counted,
    // so no sequence jump arises.
    expected.SendTo("127.0.0.1", port, Headed(0, 0, 10));
    EXPECT_EQ(expected.Receive(3000, &got), Headed(0, 0, 10));
    EXPECT_TRUE(got);
    EXPECT_EQ(Rt(2).RxPackets.load(), 1u);
    // The stranger's datagram did not become the echo's peer either.
    stranger.SendTo("127.0.0.1", port, Headed(1, 0, 10));
    expected.SendTo("127.0.0.1", port, Headed(1, 0, 10));
    EXPECT_EQ(expected.Receive(3000, &got), Headed(1, 0, 10));
    stranger.Receive(300, &got);
    EXPECT_FALSE(got);
    EXPECT_EQ(Rt(2).RxPackets.load(), 2u);
}

TEST(RxUdp, StartFailuresShowTheirStatus) {
    struct Case {
        const char* name;
        const char* source;
        bool occupyPort;
        int32_t status;
        const char* text;
    } cases[] = {
        {"port in use", "ANY_ADDRESS", true, RX_STATUS_PORT_USED,
         "Problem: the requested port is already used."},
        {"source that does not resolve", "no-such-host.invalid", false, RX_STATUS_SOURCE_INVALID,
         "Problem: invalid Source IP Address or Host Name."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Receiver rx;
        const uint16_t port = FreePort(SOCK_DGRAM, "127.0.0.1");
        int blocker = -1;
        if (c.occupyPort) {
            sockaddr_storage a = Addr("0.0.0.0", port);
            blocker = nv::OpenSocket(AF_INET, SOCK_DGRAM, 0);
            ASSERT_EQ(bind(blocker, reinterpret_cast<sockaddr*>(&a), Len(a)), 0);
        }
        // The thread is started directly, since the failure shows up later in Status and the row
        // never turns Active.
        rx.Prepare(4, Row(c.source, port, nv::kProtocolUdp, nv::kModeAbsorber));
        ASSERT_TRUE(nv::StartRcvUDP(4));
        // The thread records the status and gives up the row's InUse. Both are waited for
        // together.
        EXPECT_TRUE(WaitFor([&] { return Rt(4).Status.load() == c.status && Rt(4).InUse.load() == 0; }));
        EXPECT_TRUE(WaitFor([&] { return g_RecvContexts[4].InUse.load() == 0; })) << "the thread ended";
        EXPECT_STREQ(nv::RxCnxStatusText(Rt(4).Status.load(), nv::kProtocolUdp), c.text);
        if (c.occupyPort) {
            std::lock_guard<std::mutex> g(rx.events.m);
            ASSERT_EQ(rx.events.errors.size(), 1u);
            EXPECT_NE(rx.events.errors[0].find("NetVo:Rcv UDP IPv4 Can't bind socket"), std::string::npos);
            EXPECT_NE(rx.events.errors[0].find("Only one usage of each socket address"), std::string::npos);
        }
        nv::CloseSocket(blocker);
    }
}

namespace {

// Whether a group joined on the loopback interface delivers here at all.
bool LoopbackMulticastWorks(uint16_t port) {
    // The probe uses a different group from the test (…8 instead of …7) on the same port. It binds
    // the group, joins it on the loopback interface and sends itself one byte through that
    // interface. Its socket is closed before the row binds the port.
    sockaddr_storage group = Addr("239.7.7.8", port);
    int r = nv::OpenSocket(AF_INET, SOCK_DGRAM, 0);
    bind(r, reinterpret_cast<sockaddr*>(&group), Len(group));
    ip_mreq m{};
    inet_pton(AF_INET, "239.7.7.8", &m.imr_multiaddr);
    inet_pton(AF_INET, "127.0.0.1", &m.imr_interface);
    // If the join fails, nothing is sent and the result stays false.
    bool ok = setsockopt(r, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m) == 0;
    if (ok) {
        UdpPeer peer("127.0.0.1");
        setsockopt(peer.fd(), IPPROTO_IP, IP_MULTICAST_IF, &m.imr_interface, sizeof m.imr_interface);
        peer.SendTo("239.7.7.8", port, {1});
        short rev = 0;
        // PollOne returns 1 when the datagram is readable within one second.
        ok = nv::PollOne(r, POLLIN, 1000, &rev) == 1;
    }
    nv::CloseSocket(r);
    return ok;
}

}  // namespace

// Interface4 names the loopback interface for the row's join. With a group as the source, the
// filter lets the sender's own address through.
TEST(RxUdp, MulticastSourceJoinsTheGroupAndLiftsTheSourceFilter) {
    const uint16_t port = FreePort(SOCK_DGRAM, "127.0.0.1");
    if (!LoopbackMulticastWorks(port)) GTEST_SKIP() << "no multicast on the loopback interface here";
    Receiver rx;
    ASSERT_TRUE(
        rx.StartUdp(8, Row("239.7.7.7", port, nv::kProtocolUdp, nv::kModeAbsorber), Interface4("127.0.0.1")));
    UdpPeer peer("127.0.0.1");
    in_addr itf{};
    inet_pton(AF_INET, "127.0.0.1", &itf);
    // This sends the group datagram out through the loopback interface, where the row joined.
    ASSERT_EQ(setsockopt(peer.fd(), IPPROTO_IP, IP_MULTICAST_IF, &itf, sizeof itf), 0);
    peer.SendTo("239.7.7.7", port, Headed(0, 0, 30));
    EXPECT_TRUE(WaitFor([] { return Rt(8).RxPackets.load() == 1; })) << "the sender's own address passes";
    // 44 is a 14-byte header plus a 30-byte payload.
    EXPECT_EQ(Rt(8).RxBytes.load(), 44u);
}

// g_ReceiverExport is global state: automatic export is on, and rows 0 and 1 are selected. It is
// reset to its defaults at the end so later tests start from them.
TEST(RxUdp, LastSelectedRowToEndPutsTheAutomaticExportBackToEnabled) {
    g_ReceiverExport.AutoExport = 1;
    g_ReceiverExport.CnxSelected[0] = 1;
    g_ReceiverExport.CnxSelected[1] = 1;
    int calls = 0;
    {
        Receiver rx;
        ASSERT_TRUE(rx.StartUdp(
            0, Row("ANY_ADDRESS", FreePort(SOCK_DGRAM, "127.0.0.1"), nv::kProtocolUdp, nv::kModeAbsorber)));
        ASSERT_TRUE(rx.StartUdp(
            1, Row("ANY_ADDRESS", FreePort(SOCK_DGRAM, "127.0.0.1"), nv::kProtocolUdp, nv::kModeAbsorber)));
        nv::StopReceiving();
        // Read while the events are still installed, since the destructor removes them. Only a
        // lower bound is checked.
        calls = rx.events.exportEnabled.load();
    }
    EXPECT_GE(calls, 1) << "the row that ends last finds no selected row receiving";
    g_ReceiverExport = ExportParameters{};
}

TEST(RxUdp, RestartRightAfterAStopRequestWaitsForTheOldThread) {
    Receiver rx;
    const uint16_t port = FreePort(SOCK_DGRAM, "127.0.0.1");
    // The same row and port every round, so the new thread's bind runs right after the old thread
    // was only asked to stop.
    const CnxParameters row = Row("ANY_ADDRESS", port, nv::kProtocolUdp, nv::kModeEchoer);
    UdpPeer peer("127.0.0.1");
    for (int round = 0; round < 5; ++round) {
        ASSERT_TRUE(rx.StartUdp(0, row)) << "round " << round;
        peer.SendTo("127.0.0.1", port, {uint8_t(round)});
        bool got = false;
        EXPECT_EQ(peer.Receive(3000, &got), std::vector<uint8_t>{uint8_t(round)});
        // RequestStopReceiving returns without joining the threads. The next round's start and
        // echo then show that the new thread gets the port and answers.
        nv::RequestStopReceiving();  // the threads are still ending
        nv::BeginReceiving();
    }
}
