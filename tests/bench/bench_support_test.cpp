// The arithmetic and the plumbing behind the benchmark figures.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "bench/support/engine_driver.h"
#include "bench/support/figures.h"
#include "bench/support/gap_collector.h"
#include "bench/support/iperf3.h"
#include "bench/support/plain_receiver.h"
#include "generator/statistics/runtime_statistics.h"
#include "tests/support/temp_env.h"

namespace {

TEST(BenchFigures, MedianAndNearestRankPercentile) {
    EXPECT_EQ(nvbench::Median({}), 0);
    EXPECT_EQ(nvbench::Median({3, 1, 2}), 2);
    EXPECT_EQ(nvbench::Median({4, 1, 3, 2}), 2.5);
    std::vector<double> v;
    for (int k = 1; k <= 1000; ++k) v.push_back(1001 - k);  // unsorted 1..1000
    EXPECT_EQ(nvbench::Percentile(v, 99), 990);
    EXPECT_EQ(nvbench::Percentile(v, 99.9), 999);
    EXPECT_EQ(nvbench::Percentile(v, 100), 1000);
    EXPECT_EQ(nvbench::Percentile({7}, 99.9), 7);
}

TEST(BenchFigures, AMissingOrEmptyFigureIsAFault) {
    struct Case {
        nvbench::Figure figure;
        const char* fault;  // nullptr: the figure stands
    } cases[] = {
        {{"rate", "", 2.0, 1.0, "", std::nullopt}, nullptr},
        {{"loss", "", 0.0, 0.0, "", std::nullopt, true}, nullptr},
        {{"rate", "", std::nullopt, 1.0, "", std::nullopt}, "\"rate\": engine missing"},
        {{"rate", "", 0.0, 1.0, "", std::nullopt}, "\"rate\": engine 0"},
        {{"rate", "", 2.0, std::nullopt, "", std::nullopt}, "\"rate\": iperf3 missing"},
        {{"rate", "", 2.0, 0.0, "", std::nullopt}, "\"rate\": iperf3 0"},
        {{"loss", "", std::nullopt, 0.0, "", std::nullopt, true}, "\"loss\": engine missing"},
        {{"rate", "", std::nan(""), 1.0, "", std::nullopt}, "\"rate\": engine not a number"},
    };
    for (const Case& c : cases) {
        nvbench::Faults faults;
        nvbench::CheckFigures({c.figure}, &faults);
        if (!c.fault) {
            EXPECT_TRUE(faults.empty()) << faults.list().front();
            EXPECT_EQ(faults.Finish("bench"), 0);
            continue;
        }
        ASSERT_EQ(faults.list().size(), 1u) << c.fault;
        EXPECT_NE(faults.list().front().find(c.fault), std::string::npos) << faults.list().front();
        EXPECT_EQ(faults.Finish("bench"), 1);
    }
}

TEST(BenchFigures, AGoalNotMetIsListedWithItsReason) {
    nvbench::Figure lost{"UDP 64 B lost", "%",   30.0, 10.0,
                         "<= iperf3",     false, true, "its receiving thread ..."};
    nvbench::Figure kept{"UDP 1460 B lost", "%", 5.0, 10.0, "<= iperf3", true, true};
    nvbench::Figure slow{"TCP", "Gbit/s", 1.0, 2.0, ">= iperf3", false};
    const std::string table = nvbench::FiguresTable("UDP", {lost, kept, slow});
    EXPECT_NE(table.find("<= iperf3  (NOT met)"), std::string::npos) << table;
    EXPECT_NE(table.find("goal NOT met, UDP 64 B lost (<= iperf3): its receiving thread ..."),
              std::string::npos)
        << table;
    // A goal met, or one that has no reason to give, is not listed again.
    EXPECT_EQ(table.find("goal NOT met, UDP 1460"), std::string::npos) << table;
    EXPECT_EQ(table.find("goal NOT met, TCP"), std::string::npos) << table;
}

// The engine's unpaced sender hands a batch of equal datagrams to the system
// in one segmented send; a plain socket still takes each one in a receive of
// its own, so the like-for-like figure counts receives, not segments.
TEST(BenchPlainReceiver, TakesTheEnginesSegmentedSendsOneDatagramPerReceive) {
    nvtest::PrivateHome home;
    nvbench::ResetEngine();
    nvbench::PlainUdpReceiver rx(4 << 20);
    ASSERT_TRUE(rx.ok());
    rx.Start();
    constexpr int kPackets = 128;  // two full batches, well inside the socket buffer
    nvbench::SenderRow(0, rx.port(), nv::kProtocolUdp, 64, true).Generator.PacketsNumber = kPackets;
    nvbench::EngineSender tx(0);
    ASSERT_TRUE(tx.ok()) << tx.fault();
    for (int ms = 0; ms < 10'000 && rx.datagrams() < kPackets; ms += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    rx.Stop(50);
    tx.Stop();
    EXPECT_EQ(tx.packets(), uint64_t{kPackets});
    EXPECT_EQ(rx.datagrams(), uint64_t{kPackets});
    EXPECT_EQ(rx.bytes(), uint64_t{kPackets} * 64);
    EXPECT_GT(rx.ThreadCpuNs(), 0);
}

// The real engine on loopback: a row the engine refuses to send is a fault of
// the run, with the engine's own reason, not a run that measured 0.
TEST(BenchEngine, ARefusedRowIsAFaultWithTheEnginesReason) {
    nvtest::PrivateHome home;
    struct Case {
        int32_t size;
        const char* fault;  // nullptr: the row sends
    } cases[] = {{65535, nullptr}, {65536, "packet size 65536 is out of range"}};
    for (const Case& c : cases) {
        nvbench::ResetEngine();
        nvbench::EngineReceiver rx(0, nv::kProtocolTcp);
        ASSERT_TRUE(rx.ok());
        nvbench::SenderRow(0, rx.port(), nv::kProtocolTcp, c.size, true);
        nvbench::EngineSender tx(0);
        ASSERT_TRUE(tx.ok());
        // Until the row has either refused its size or sent for a moment.
        const CnxRuntime& state = g_RuntimeStatistics.Cnx[0];
        for (int ms = 0; ms < 10'000 && state.State.load() == CNX_PENDING; ms += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        tx.Stop();
        if (!c.fault) {
            EXPECT_EQ(tx.fault(), "");
            EXPECT_GT(rx.bytes(), 0u);
            continue;
        }
        EXPECT_NE(tx.fault().find(c.fault), std::string::npos) << c.size << ": " << tx.fault();
        EXPECT_EQ(rx.bytes(), 0u);
    }
}

TEST(BenchFigures, GapsOfOneSizeAgainstTheNominalGap) {
    // 11 datagrams of 100 bytes 1 ms apart, except one gap of 1.2 ms and one
    // of 0.8 ms; a datagram of another size in between is left out.
    std::vector<nvbench::Arrival> a;
    int64_t t = 0;
    const int64_t gaps[] = {1'000'000, 1'000'000, 1'200'000, 800'000,   1'000'000,
                            1'050'000, 950'000,   1'000'000, 1'000'000, 1'000'000};
    a.push_back({t, 100});
    for (int64_t g : gaps) {
        a.push_back({t + 10, 4});
        t += g;
        a.push_back({t, 100});
    }
    nvbench::GapFigures f = nvbench::AnalyseGaps(a, 100, 1e6);
    EXPECT_EQ(f.packets, 11u);
    EXPECT_DOUBLE_EQ(f.withinShare, 0.8);  // 1.2 and 0.8 ms are outside +-10%
    EXPECT_DOUBLE_EQ(f.p99Us, 1200);
    EXPECT_DOUBLE_EQ(f.meanRate, 1000);  // 10 gaps over exactly 10 ms
    EXPECT_DOUBLE_EQ(f.rateErrorShare, 0);
    EXPECT_DOUBLE_EQ(f.bitsPerSecond, 10 * 100 * 8 / 0.01);
    EXPECT_EQ(nvbench::AnalyseGaps(a, 0, 0).packets, 21u);
    EXPECT_EQ(nvbench::AnalyseGaps({}, 100, 1e6).packets, 0u);
}

TEST(BenchIperf3, ReportsAreReadOrRefusedWithAReason) {
    const char* udp = R"({"end":{"sum_received":{"seconds":2,"bytes":1280,"bits_per_second":5120,
        "packets":30,"lost_packets":10},"cpu_utilization_percent":{"host_total":42.5}}})";
    nvbench::IperfFigures f = nvbench::ParseIperf3Report(udp);
    ASSERT_TRUE(f.ok) << f.error;
    EXPECT_EQ(f.ReceivedPackets(), 20);
    EXPECT_DOUBLE_EQ(f.LossShare(), 1.0 / 3);
    EXPECT_EQ(f.senderCpuPercent, 42.5);
    struct Case {
        const char* json;
        const char* reason;
    } bad[] = {
        {"", "not JSON"},
        {"[1,2]", "not JSON"},
        {R"({"error":"unable to connect"})", "unable to connect"},
        {R"({"end":{}})", "no receiver figures"},
        {R"({"end":{"sum_received":{"seconds":0}}})", "no test length"},
    };
    for (const Case& c : bad) {
        nvbench::IperfFigures b = nvbench::ParseIperf3Report(c.json);
        EXPECT_FALSE(b.ok) << c.json;
        EXPECT_NE(b.error.find(c.reason), std::string::npos) << b.error;
    }
}

TEST(BenchGapCollector, TimestampsWhatArrivesAndRelaysBothWays) {
    // A plain UDP "server" that answers every datagram with "ok", and a TCP
    // listener on the same port for the relayed stream.
    int server = -1, listener = -1;
    const uint16_t serverPort = nvbench::BindLoopbackPair(&listener, &server);
    ASSERT_NE(serverPort, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(serverPort);

    nvbench::GapCollector c(100);
    ASSERT_TRUE(c.ok());
    // Another program holds the number of the collector's UDP port on TCP:
    // the relay moves to a port free for both.
    const int squatter = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in held = a;
    held.sin_port = htons(c.port());
    bind(squatter, reinterpret_cast<sockaddr*>(&held), sizeof held);
    listen(squatter, 1);
    ASSERT_TRUE(c.RelayTo(serverPort));
    EXPECT_NE(c.port(), ntohs(held.sin_port));
    c.Start();
    int client = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in to = a;
    to.sin_port = htons(c.port());
    timeval tv{2, 0};
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(server, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    for (int k = 0; k < 3; ++k) {
        char d[32] = {};
        ASSERT_EQ(sendto(client, d, 10 + k, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), 10 + k);
        sockaddr_in from{};
        socklen_t fl = sizeof from;
        ASSERT_EQ(recvfrom(server, d, sizeof d, 0, reinterpret_cast<sockaddr*>(&from), &fl), 10 + k);
        ASSERT_EQ(sendto(server, "ok", 2, 0, reinterpret_cast<sockaddr*>(&from), fl), 2);
        ASSERT_EQ(recv(client, d, sizeof d, 0), 2);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The TCP side passes a stream through.
    int tcp = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_EQ(connect(tcp, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    int up = accept(listener, nullptr, nullptr);
    ASSERT_GE(up, 0);
    ASSERT_EQ(write(tcp, "hello", 5), 5);
    char b[8] = {};
    setsockopt(up, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ASSERT_EQ(read(up, b, sizeof b), 5);
    EXPECT_EQ(std::string(b, 5), "hello");

    std::vector<nvbench::Arrival> got = c.Stop(50);
    ASSERT_EQ(got.size(), 3u);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(got[k].size, 10u + k);
    EXPECT_GT(got[1].ns - got[0].ns, 4'000'000);  // the pause between the sends shows
    for (int fd : {server, client, listener, tcp, up, squatter}) close(fd);
}

}  // namespace
