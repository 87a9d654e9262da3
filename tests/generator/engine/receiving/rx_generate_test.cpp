// Receiver rows in the Generator working mode: the delay credit, generations
// answered to plain peers, and the engine talking to itself (packet-generator
// sender rows to Generator receiver rows) over UDP and TCP on loopback.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <optional>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "generator/engine/receiving/rx_generate.h"
#include "generator/engine/sending/send_context.h"
#include "generator/engine/sending/send_events.h"
#include "generator/engine/sending/send_thread.h"
#include "platform/time/clock.h"
#include "tests/generator/engine/receiving/rx_test_support.h"
#include "tests/support/busy_core.h"
#include "tests/support/exact_law.h"
#include "tests/support/temp_env.h"

using namespace rxtest;

namespace {

TEST(RxGenerateCredit, CreditIsSpentInWholeDelays) {
    struct Case {
        int32_t credit, d;
        bool read;
        bool skip;
        int32_t creditAfter, dAfter;
    } cases[] = {
        {25, 20, false, true, 5, 20},   // covered: the wait is skipped
        {20, 20, false, true, 0, 20},
        {25, 20, true, false, 5, 20},   // data waiting: the full delay is waited
        {5, 20, false, false, 0, 15},   // not covered: the wait is shortened
        {0, 20, false, false, 0, 20},
        {7, 0, false, false, 7, 0},     // no delay: the credit is kept
        {-3, 20, false, false, -3, 20},
    };
    for (const Case& c : cases) {
        int32_t credit = c.credit, d = c.d;
        EXPECT_EQ(nv::SpendDelayCredit(&credit, &d, c.read), c.skip) << c.credit << "/" << c.d;
        EXPECT_EQ(credit, c.creditAfter) << c.credit << "/" << c.d;
        EXPECT_EQ(d, c.dAfter) << c.credit << "/" << c.d;
    }
    EXPECT_EQ(nv::CreditAfterWait(0, 20, 23), 3);
    EXPECT_EQ(nv::CreditAfterWait(4, 20, 20), 4);
    EXPECT_EQ(nv::CreditAfterWait(4, 15, 16), 5);
    EXPECT_EQ(nv::CreditAfterWait(INT32_MAX - 1, 20, 30), INT32_MAX);
}

TEST(RxGenerateCredit, OvershootsKeepThePaceOfTheDelays) {
    // Waits of 20 ms that overshoot by 3, 3, 45, 0, 0, 0 ms: a small credit
    // shortens the next wait, a credit of whole delays skips them, and the
    // six packets take six delays in all.
    int32_t credit = 0;
    int64_t total = 0;
    std::vector<bool> skipped;
    for (int over : {3, 3, 45, 0, 0, 0}) {
        int32_t d = 20;
        const bool skip = nv::SpendDelayCredit(&credit, &d, false);
        skipped.push_back(skip);
        if (skip) continue;
        total += d + over;
        credit = nv::CreditAfterWait(credit, d, d + over);
    }
    EXPECT_EQ(skipped, (std::vector<bool>{false, false, false, true, true, false}));
    EXPECT_EQ(total, 6 * 20);
    EXPECT_EQ(credit, 0);
}

class RxGenerateTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(&g_Context, 0, sizeof g_Context);
        g_Context.UnitaryMode = 1;
        g_Context.MaxPacketSize = 1460;
        g_Context.RegulatorWindow = 2;
        g_Context.TcpEchoTimeout = 300;
        g_Context.UdpEchoTimeout = 300;
        nv::ResetRuntimeStatistics(g_RuntimeStatistics);
        g_UdpInactivityMs = 2000;
    }
    void TearDown() override {
        nv::StopAllSendCnxAndWait(30'000);
        g_UdpInactivityMs = 30'000;
    }
    // A Generator-mode receiver row of the packet-generator type with headers,
    // in the live record and as the page prepares it.
    CnxParameters GeneratorRow(int row, const char* ip, uint16_t port, int protocol, uint32_t count, int32_t delay,
                               int32_t size = 200) {
        CnxParameters p = Row("ANY_ADDRESS", port, protocol, nv::kModeGenerator, "",
                              std::strchr(ip, ':') ? nv::kIpVersion6 : nv::kIpVersion4);
        GeneratorParameters& g = p.Generator;
        g.GeneratorType = GENERATOR_PACKETS;
        g.PacketsNumber = count;
        g.SizeMode = MODE_FIXED;
        g.SizeFixed = size;
        g.DelayMode = MODE_FIXED;
        g.DelayFixed = delay;
        g.FillMode = MODE_FIXED;
        g.FillFixed = 'G';
        g.RttOption = 1;
        g_Context.ReceiverCnx[row] = p;
        return p;
    }
    // A packet-generator sender row with headers towards ip:port.
    void SenderRow(int i, const char* ip, uint16_t port, int protocol, uint32_t count, int32_t delay) {
        CnxParameters& r = g_Context.SenderCnx[i];
        std::memset(&r, 0, sizeof r);
        nv::CopyToField(r.Address, ip);
        nv::CopyToField(r.Interface, "Undefined");
        r.IpVersion = std::strchr(ip, ':') ? nv::kIpVersion6 : nv::kIpVersion4;
        r.Port = port;
        r.Protocol = protocol;
        GeneratorParameters& g = r.Generator;
        g.GeneratorType = GENERATOR_PACKETS;
        g.PacketsNumber = count;
        g.SizeMode = MODE_FIXED;
        g.SizeFixed = 300;
        g.DelayMode = MODE_FIXED;
        g.DelayFixed = delay;
        g.FillMode = MODE_FIXED;
        g.FillFixed = 'S';
        g.RttOption = 1;
    }
    const CnxRuntime& Tx(int i) { return g_RuntimeStatistics.Cnx[i]; }
    uint64_t SenderJitterSamples(int i) {
        return nv::SumSamples(g_RuntimeStatistics.SenderJitterWindows[i], nv::CurrentSecond() + 1, 60).b;
    }
    uint64_t SenderSeqErrors(int i) {
        return nv::SumCounts(g_RuntimeStatistics.SenderSeqErrorWindows[i], nv::CurrentSecond() + 1, 60);
    }
};

// Headers of the generated datagrams a peer received, in order.
std::vector<PacketHeader> Collect(UdpPeer& peer, size_t n, std::vector<uint8_t>* firstPayload = nullptr) {
    std::vector<PacketHeader> out;
    while (out.size() < n) {
        bool got = false;
        std::vector<uint8_t> d = peer.Receive(3000, &got);
        if (!got) break;
        PacketHeader h;
        if (!nv::ReadPacketHeader(d.data(), d.size(), &h)) continue;
        if (firstPayload && out.empty()) firstPayload->assign(d.begin() + PACKET_HEADER_SIZE, d.end());
        out.push_back(h);
    }
    return out;
}

TEST_F(RxGenerateTest, EachDatagramStartsAGenerationWhoseSequenceContinues) {
    for (const char* ip : {"127.0.0.1", "::1"}) {
        std::optional<Receiver> rx(std::in_place);
        const uint16_t port = FreePort(SOCK_DGRAM, ip);
        ASSERT_TRUE(rx->StartUdp(0, GeneratorRow(0, ip, port, nv::kProtocolUdp, 10, 2)));
        UdpPeer peer(ip);
        std::vector<uint8_t> payload;
        peer.SendTo(ip, port, Headed(0, nv::TickMs32(), 50));
        const std::vector<PacketHeader> first = Collect(peer, 10, &payload);
        ASSERT_TRUE(WaitFor([&] { return Rt(0).Generating.load() == 0 && Rt(0).TxPackets.load() == 10; }));
        peer.SendTo(ip, port, Headed(1, nv::TickMs32(), 50));
        const std::vector<PacketHeader> second = Collect(peer, 10);
        ASSERT_EQ(first.size(), 10u) << ip;
        ASSERT_EQ(second.size(), 10u) << ip;
        for (uint32_t k = 0; k < 10; ++k) {
            EXPECT_EQ(first[k].Magic, RECEIVER_MAGIC) << ip;
            EXPECT_EQ(first[k].Sequence, k) << ip;
            EXPECT_EQ(first[k].Length, 186) << ip;
            EXPECT_EQ(second[k].Sequence, 10 + k) << ip;
        }
        EXPECT_EQ(payload, std::vector<uint8_t>(186, 'G')) << ip;
        ASSERT_TRUE(WaitFor([&] { return Rt(0).Generating.load() == 0; }));
        EXPECT_EQ(Rt(0).TxPackets.load(), 20u) << ip;
        EXPECT_EQ(Rt(0).TxBytes.load(), 20u * 200) << ip;
        EXPECT_EQ(Rt(0).RxPackets.load(), 2u) << ip;
        EXPECT_EQ(Rt(0).SeqErrors.load(), 0) << ip;
        rx.reset();  // the row's thread is joined: its context can be read
        EXPECT_EQ(g_RecvContexts[0].GenerationEnded, 0) << ip;
    }
}

// A generation with no delay whose core a busy loop shares keeps its share
// of the core: giving the core up after each packet would leave it a packet
// a time slice (see the sender rows' test of the same).
TEST_F(RxGenerateTest, AGenerationWithNoDelayBesideABusyLoopOnItsCoreGetsItsShare) {
    int cores = 0;
    const cpu_set_t held = nvtest::FirstCores(1, &cores);
    ASSERT_EQ(cores, 1);
    g_UdpInactivityMs = 120'000;
    const char* ip = "127.0.0.1";
    const uint16_t port = FreePort(SOCK_DGRAM, ip);
    UdpPeer peer(ip);  // never read: only the sending counts
    nvtest::CoreShare share;
    {
        Receiver rx;
        nvtest::BusyLoop loop(held);
        const std::set<long> known = nvtest::ThreadIds();
        const CnxParameters row = GeneratorRow(0, ip, port, nv::kProtocolUdp, 0, 0, 64);
        ASSERT_TRUE(nvtest::StartHeldTo(held, [&] { return rx.StartUdp(0, row); }));
        peer.SendTo(ip, port, Headed(0, nv::TickMs32(), 50));
        share = nvtest::MeasureCoreShare(loop, known, [] { return Rt(0).TxPackets.load() > 0; });
    }
    ASSERT_TRUE(share.begun) << "no generation";
    EXPECT_GE(share.ratio(), 0.3) << "the row's threads had " << share.threadsNs / 1'000'000
                                  << " ms of the core while the busy loop had " << share.loopNs / 1'000'000 << " ms";
}

TEST_F(RxGenerateTest, AnotherSourceNeitherRedirectsNorRestartsAGeneration) {
    const char* ip = "127.0.0.1";
    Receiver rx;
    const uint16_t port = FreePort(SOCK_DGRAM, ip);
    ASSERT_TRUE(rx.StartUdp(0, GeneratorRow(0, ip, port, nv::kProtocolUdp, 20, 15)));
    UdpPeer a(ip), b(ip);
    a.SendTo(ip, port, Headed(0, nv::TickMs32(), 10));
    bool got = false;
    a.Receive(3000, &got);
    ASSERT_TRUE(got);
    // During the generation another source sends: it is received and
    // accounted, but the generated traffic stays with the first sender.
    b.SendTo(ip, port, Headed(0, nv::TickMs32(), 10));
    ASSERT_TRUE(WaitFor([&] { return Rt(0).RxPackets.load() == 2; }));
    const std::vector<PacketHeader> rest = Collect(a, 19);
    EXPECT_EQ(rest.size(), 19u);
    ASSERT_TRUE(WaitFor([&] { return Rt(0).Generating.load() == 0; }));
    b.Receive(300, &got);
    EXPECT_FALSE(got) << "nothing generated towards the second source";
    EXPECT_EQ(Rt(0).TxPackets.load(), 20u) << "no second generation";
}

TEST_F(RxGenerateTest, AnotherSourceCannotKeepAGenerationAlive) {
    // A starts an endless generation and goes silent; B keeps sending. A's
    // generation still ends after the inactivity time, and only then does a
    // datagram of B start a generation of its own.
    const char* ip = "::1";
    g_UdpInactivityMs = 300;
    Receiver rx;
    const uint16_t port = FreePort(SOCK_DGRAM, ip);
    ASSERT_TRUE(rx.StartUdp(0, GeneratorRow(0, ip, port, nv::kProtocolUdp, 0, 20)));
    UdpPeer a(ip), b(ip);
    a.SendTo(ip, port, Headed(0, nv::TickMs32(), 10));
    bool got = false;
    a.Receive(3000, &got);
    ASSERT_TRUE(got);
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        for (uint32_t k = 0; !stop && k < 2000; ++k) {
            b.SendTo(ip, port, Headed(k, nv::TickMs32(), 10));
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
    });
    b.Receive(10'000, &got);
    stop = true;
    sender.join();
    ASSERT_TRUE(got) << "B's generation never started";
    // A gets nothing more once B is answered.
    for (bool more = true; more;) a.Receive(0, &more);
    a.Receive(300, &got);
    EXPECT_FALSE(got);
}

TEST_F(RxGenerateTest, PacketGeneratorRowGetsReceiverPacketsAcrossGenerations) {
    for (const char* ip : {"127.0.0.1", "::1"}) {
        nv::ResetRuntimeStatistics(g_RuntimeStatistics);
        Receiver rx;
        const uint16_t port = FreePort(SOCK_DGRAM, ip);
        ASSERT_TRUE(rx.StartUdp(1, GeneratorRow(1, ip, port, nv::kProtocolUdp, 10, 3)));
        SenderRow(2, ip, port, nv::kProtocolUdp, 60, 15);
        ASSERT_EQ(nv::StartSendCnx(2), nv::kStartOk);
        ASSERT_TRUE(nv::WaitSendThreadEnd(2, 60'000));
        ASSERT_TRUE(WaitFor([&] { return Rt(1).Generating.load() == 0; }));
        const uint64_t generated = Rt(1).TxPackets.load();
        EXPECT_GE(generated, 20u) << ip << ": at least two generations";
        EXPECT_EQ(generated % 10, 0u) << ip << ": whole generations";
        // Every generated packet reached the sender, in one numbering.
        EXPECT_EQ(g_SendContexts[2].ExpectedSequence, generated) << ip;
        EXPECT_EQ(g_SendContexts[2].SequenceGapSum, 0) << ip;
        EXPECT_EQ(SenderSeqErrors(2), 0u) << ip;
        EXPECT_EQ(Tx(2).HeaderSeen.load(), 1) << ip;
        EXPECT_GT(SenderJitterSamples(2), 0u) << ip << ": a jitter figure";
        EXPECT_EQ(Tx(2).RttValid.load(), 0) << ip << ": generated packets give no round trip";
        EXPECT_EQ(Rt(1).RxPackets.load(), 60u) << ip;
    }
}

TEST_F(RxGenerateTest, UdpGenerationEndsAfterTheInactivityTime) {
    const char* ip = "127.0.0.1";
    g_UdpInactivityMs = 400;
    std::optional<Receiver> rx(std::in_place);
    const uint16_t port = FreePort(SOCK_DGRAM, ip);
    ASSERT_TRUE(rx->StartUdp(3, GeneratorRow(3, ip, port, nv::kProtocolUdp, 0, 20)));
    SenderRow(4, ip, port, nv::kProtocolUdp, 20, 10);
    ASSERT_EQ(nv::StartSendCnx(4), nv::kStartOk);
    ASSERT_TRUE(nv::WaitSendThreadEnd(4, 60'000));
    const uint32_t senderDone = nv::TickMs32();
    // The generation outlives the sender, then ends by itself.
    ASSERT_TRUE(WaitFor([&] { return Rt(3).Generating.load() == 0; }, 20'000));
    const uint32_t ended = nv::TickMs32();
    EXPECT_EQ(Rt(3).Receiving.load(), 1) << "the row goes on receiving";
    EXPECT_GT(Rt(3).TxPackets.load(), 20u);
    rx.reset();
    const uint32_t lastDatagram = nv::g_RxGeneratorStates[3].PeerSeen;
    EXPECT_EQ(g_RecvContexts[3].GenerationEnded, 1) << "ended by the silence of the sender";
    // The sender's last datagrams may still be taken a while after it ended
    // (a busy machine, a sanitizer's pace); none comes seconds later, as the
    // row's own traffic would if it were taken for the peer's.
    EXPECT_LT(static_cast<int32_t>(lastDatagram - senderDone), 3'000) << "the last datagram came from the sender";
    EXPECT_GE(ended - lastDatagram, 400u) << "not before the inactivity time";
    EXPECT_LT(ended - senderDone, 400u + 10'000u);
}

TEST_F(RxGenerateTest, TcpGenerationEndsWhenTheSenderCloses) {
    for (const char* ip : {"127.0.0.1", "::1"}) {
        nv::ResetRuntimeStatistics(g_RuntimeStatistics);
        Receiver rx;
        const uint16_t port = FreePort(SOCK_STREAM, ip);
        ASSERT_TRUE(rx.StartTcp(5, GeneratorRow(5, ip, port, nv::kProtocolTcp, 0, 10)));
        SenderRow(6, ip, port, nv::kProtocolTcp, 30, 10);
        ASSERT_EQ(nv::StartSendCnx(6), nv::kStartOk);
        ASSERT_TRUE(nv::WaitSendThreadEnd(6, 60'000));
        // The connection thread ends with the generation.
        ASSERT_TRUE(WaitFor([&] { return Rt(5).Generating.load() == 0 && Rt(5).Receiving.load() == 0; }, 20'000)) << ip;
        EXPECT_EQ(Rt(5).Active.load(), 0) << ip;
        EXPECT_GT(Rt(5).TxPackets.load(), 0u) << ip;
        EXPECT_GT(Tx(6).RxBytes.load(), 0u) << ip;
        EXPECT_EQ(g_SendContexts[6].SequenceGapSum, 0) << ip;
        EXPECT_EQ(SenderSeqErrors(6), 0u) << ip;
        EXPECT_EQ(Tx(6).RttValid.load(), 0) << ip;
        EXPECT_EQ(Rt(5).RxBytes.load(), 30u * 300) << ip;
    }
}

// The ERROR lines of the sender rows.
struct SenderErrors : nv::EngineEvents {
    std::mutex m;
    std::vector<std::string> lines;
    void WriteErrorLine(int i, const std::string& t) override {
        std::lock_guard<std::mutex> g(m);
        lines.push_back(std::to_string(i + 1) + ": " + t);
    }
};

// A Generator row and its sender end normally whichever ends first: a
// generation done first receives the sender to its end; a sender done first
// ends its stream in order, which ends the generation, and reads what the
// row still sent to the row's own end. Neither side is reset or writes an
// ERROR line, and what one side sent the other received.
TEST_F(RxGenerateTest, TcpGenerationAndSenderEndNormallyWhicheverEndsFirst) {
    struct Case {
        const char* first;
        uint32_t generated;  // packets the row generates, of `size` bytes, `gap` ms apart
        int32_t gap;
        int32_t size;
        uint32_t sent;  // packets the sender sends, of 1,000 bytes, `delay` ms apart
        int32_t delay;
    } cases[] = {
        {"the generation", 100, 1, 200, 200, 5},
        {"the sender", 1000, 5, 700, 200, 1},
    };
    for (const Case& c : cases) {
        for (const char* ip : {"127.0.0.1", "::1"}) {
            SCOPED_TRACE(std::string(c.first) + " ends first, " + ip);
            nv::ResetRuntimeStatistics(g_RuntimeStatistics);
            SenderErrors sent;
            nv::SetEngineEvents(&sent);
            {
                Receiver rx;
                const uint16_t port = FreePort(SOCK_STREAM, ip);
                ASSERT_TRUE(rx.StartTcp(5, GeneratorRow(5, ip, port, nv::kProtocolTcp, c.generated, c.gap, c.size)));
                SenderRow(6, ip, port, nv::kProtocolTcp, c.sent, c.delay);
                g_Context.SenderCnx[6].Generator.SizeFixed = 1000;
                ASSERT_EQ(nv::StartSendCnx(6), nv::kStartOk);
                ASSERT_TRUE(nv::WaitSendThreadEnd(6, 60'000));
                ASSERT_TRUE(WaitFor([&] { return Rt(5).Receiving.load() == 0; }, 20'000));
                if (c.generated == 100) EXPECT_EQ(Rt(5).TxPackets.load(), 100u);
                else EXPECT_LT(Rt(5).TxPackets.load(), c.generated) << "the sender's end ends the generation";
                EXPECT_EQ(Tx(6).TxPackets.load(), c.sent);
                EXPECT_EQ(Rt(5).RxBytes.load(), Tx(6).TxBytes.load());
                EXPECT_EQ(Rt(5).RxBytes.load(), uint64_t{c.sent} * 1000);
                EXPECT_EQ(Tx(6).RxBytes.load(), Rt(5).TxBytes.load());
                EXPECT_NE(Tx(6).StatusText(), "Connection reset: the Remote has reset this connection.");
                std::lock_guard<std::mutex> g(rx.events.m);
                EXPECT_EQ(rx.events.errors, std::vector<std::string>{});
            }
            nv::SetEngineEvents(nullptr);
            EXPECT_EQ(sent.lines, std::vector<std::string>{});
        }
    }
}

TEST_F(RxGenerateTest, TcpPeerEndWhileWaitingEndsTheGenerationWithoutAnError) {
    const char* ip = "::1";
    Receiver rx;
    const uint16_t port = FreePort(SOCK_STREAM, ip);
    ASSERT_TRUE(rx.StartTcp(7, GeneratorRow(7, ip, port, nv::kProtocolTcp, 0, 50, 100)));
    const int s = TcpConnect(ip, port);
    ASSERT_GE(s, 0);
    const std::vector<uint8_t> rec = Headed(0, nv::TickMs32(), 20);
    ASSERT_EQ(send(s, rec.data(), rec.size(), MSG_NOSIGNAL), static_cast<ssize_t>(rec.size()));
    const std::vector<uint8_t> two = ReadN(s, 200);
    ASSERT_EQ(two.size(), 200u);
    PacketHeader h;
    ASSERT_TRUE(nv::ReadPacketHeader(two.data() + 100, 14, &h));
    EXPECT_EQ(h.Magic, RECEIVER_MAGIC);
    EXPECT_EQ(h.Sequence, 1u);
    // The sender ends its stream while the generator waits between packets:
    // a normal end, after which the row reads to the sender's end and ends
    // its side in turn (no reset).
    shutdown(s, SHUT_WR);
    ssize_t last = 1;
    for (uint64_t t = nv::SystemMonotonicMs(); last > 0 && nv::SystemMonotonicMs() - t < 10'000;) {
        short rev = 0;
        if (nv::PollOne(s, POLLIN, 50, &rev) <= 0) continue;
        uint8_t b[4096];
        last = recv(s, b, sizeof b, 0);
    }
    EXPECT_EQ(last, 0) << "the row's end: " << (last < 0 ? std::strerror(errno) : "none");
    close(s);
    ASSERT_TRUE(WaitFor([&] { return Rt(7).Receiving.load() == 0; }, 10'000));
    EXPECT_EQ(Rt(7).Active.load(), 0);
    EXPECT_EQ(Rt(7).Generating.load(), 0);
    std::lock_guard<std::mutex> g(rx.events.m);
    EXPECT_EQ(rx.events.errors, std::vector<std::string>{});
}

TEST_F(RxGenerateTest, FileAndLawTypesAndAFileThatCannotBeOpened) {
    const char* ip = "127.0.0.1";
    nvtest::TempDir dir;
    const std::string file = (dir / "source.bin").string();
    std::string content(1000, '\0');
    for (size_t k = 0; k < content.size(); ++k) content[k] = static_cast<char>('a' + k % 26);
    nvtest::WriteFileBytes(file, content);
    struct Case {
        int32_t type;
        std::string file;
        uint64_t payloadBytes;  // what one generation sends, headers aside
        bool ended;
    } cases[] = {
        {GENERATOR_FILE, file, 2000, false},              // two passes of the file
        {GENERATOR_LAW, "", 700, false},                  // a volume of 700 bytes
        {GENERATOR_FILE, file + ".missing", 0, true},     // nothing generated
    };
    for (const Case& c : cases) {
        nv::ResetRuntimeStatistics(g_RuntimeStatistics);
        g_Context.VolumeLaws[1].Generator = nvtest::ExactLaw(700);
        nvtest::ZeroDraws draws;
        std::optional<Receiver> rx(std::in_place);
        const uint16_t port = FreePort(SOCK_DGRAM, ip);
        CnxParameters p = GeneratorRow(0, ip, port, nv::kProtocolUdp, 0, 1, 300);
        GeneratorParameters& g = g_Context.ReceiverCnx[0].Generator;
        g.GeneratorType = c.type;
        g.RttOption = 0;
        nv::CopyToField(g.FileToSend, c.file);
        g.LoopCount = 2;
        g.LoopIdleSeconds = 0;
        g.VolumeLawIndex = 1;
        p.Generator = g;
        ASSERT_TRUE(rx->StartUdp(0, p));
        UdpPeer peer(ip);
        peer.SendTo(ip, port, Headed(0, nv::TickMs32(), 10));
        std::string got;
        while (got.size() < c.payloadBytes) {
            bool ok = false;
            std::vector<uint8_t> d = peer.Receive(3000, &ok);
            if (!ok) break;
            got.append(d.begin(), d.end());
        }
        ASSERT_TRUE(WaitFor([&] {
            return Rt(0).RxPackets.load() == 1 && Rt(0).TxBytes.load() == c.payloadBytes && Rt(0).Generating.load() == 0;
        }));
        rx.reset();
        EXPECT_EQ(g_RecvContexts[0].GenerationEnded, c.ended ? 1 : 0) << c.type;
        if (c.type == GENERATOR_FILE && !c.ended) {
            EXPECT_EQ(got, content + content);
        }
        if (c.type == GENERATOR_LAW) {
            ASSERT_EQ(got.size(), 700u);
            for (size_t k = 0; k < got.size(); ++k) ASSERT_EQ(static_cast<uint8_t>(got[k]), (k % 300) & 0xFF) << k;
        }
        EXPECT_EQ(g_RecvContexts[0].SourceFile, -1) << "the file is closed after the generation";
    }
}

TEST_F(RxGenerateTest, AutomaticModeSendsAutoSizedPacketsOfTheAutomaticVolumeWithoutHeaders) {
    const char* ip = "127.0.0.1";
    g_Context.UnitaryMode = 0;
    g_Context.AutoDataSize = 100;
    g_Context.AutoVolumeLawIndex = 1;
    for (int k : {1, 2}) {
        g_Context.VolumeLaws[k].Generator = nvtest::ExactLaw(k == 1 ? 450 : 5000);
    }
    nvtest::ZeroDraws draws;
    std::optional<Receiver> rx(std::in_place);
    const uint16_t port = FreePort(SOCK_DGRAM, ip);
    CnxParameters p = GeneratorRow(0, ip, port, nv::kProtocolUdp, 0, 500, 300);
    GeneratorParameters& g = g_Context.ReceiverCnx[0].Generator;
    g.GeneratorType = GENERATOR_LAW;
    g.VolumeLawIndex = 2;  // the row's own law is not used
    // The regulator works in this mode too; a throughput below 8 kbit/s is
    // raised to 8 in the row.
    g.UseMeanThroughput = 1;
    g.MeanThroughputKbps = 3;
    g.AdjustDelay = 1;
    p.Generator = g;
    ASSERT_TRUE(rx->StartUdp(0, p));
    UdpPeer peer(ip);
    peer.SendTo(ip, port, Headed(0, nv::TickMs32(), 10));
    std::vector<size_t> sizes;
    std::string got;
    for (bool ok = true; ok && got.size() < 450;) {
        std::vector<uint8_t> d = peer.Receive(3000, &ok);
        if (!ok) break;
        sizes.push_back(d.size());
        got.append(d.begin(), d.end());
    }
    EXPECT_EQ(sizes, (std::vector<size_t>{100, 100, 100, 100, 50}));
    ASSERT_EQ(got.size(), 450u);
    for (size_t k = 0; k < got.size(); ++k) ASSERT_EQ(static_cast<uint8_t>(got[k]), k % 100) << k;
    rx.reset();
    EXPECT_EQ(g_Context.ReceiverCnx[0].Generator.MeanThroughputKbps, 8);
}

TEST_F(RxGenerateTest, GeneratedDatagramsCarryTheRowsDscp) {
    const char* ip = "127.0.0.1";
    Receiver rx;
    const uint16_t port = FreePort(SOCK_DGRAM, ip);
    CnxParameters p = GeneratorRow(0, ip, port, nv::kProtocolUdp, 3, 1);
    g_Context.ReceiverCnx[0].Generator.Dscp = 46;
    p.Generator.Dscp = 46;
    ASSERT_TRUE(rx.StartUdp(0, p));
    UdpPeer peer(ip);
    const int one = 1;
    setsockopt(peer.fd(), IPPROTO_IP, IP_RECVTOS, &one, sizeof one);
    peer.SendTo(ip, port, Headed(0, nv::TickMs32(), 10));
    for (int k = 0; k < 3; ++k) {
        short rev = 0;
        ASSERT_EQ(nv::PollOne(peer.fd(), POLLIN, 3000, &rev), 1);
        uint8_t buf[2048];
        alignas(cmsghdr) char control[64];
        iovec iov{buf, sizeof buf};
        msghdr m{};
        m.msg_iov = &iov;
        m.msg_iovlen = 1;
        m.msg_control = control;
        m.msg_controllen = sizeof control;
        ASSERT_EQ(recvmsg(peer.fd(), &m, 0), 200);
        int tos = -1;
        for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c))
            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TOS) tos = *CMSG_DATA(c);
        EXPECT_EQ(tos, 46 << 2) << k;
    }
}

}  // namespace
