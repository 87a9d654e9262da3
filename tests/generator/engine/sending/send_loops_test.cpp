// The pieces of the send loops that need no far end: the delay generator and
// the wait between packets; and a regulated send against a plain sink.
#include "generator/engine/sending/send_loops.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cstring>

#include "generator/config/context_record.h"
#include "generator/engine/dscp_marking.h"
#include "generator/engine/laws/law_draws.h"
#include "generator/engine/sending/pacing.h"
#include "generator/engine/sending/send_context.h"
#include "generator/engine/sending/send_thread.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/text/fixed_text.h"
#include "platform/time/clock.h"
#include "platform/time/wait.h"
#include "tests/support/exact_law.h"

namespace {

class FixedRandom : public nv::RandomSource {
public:
    explicit FixedRandom(std::vector<int> values) : values_(std::move(values)) {}
    int Rand() override { return values_[next_++ % values_.size()]; }
    uint32_t Rand32() override { return 0; }

private:
    std::vector<int> values_;
    std::size_t next_ = 0;
};

class SendLoopsTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(&g_Context, 0, sizeof g_Context);
        nvtest::NameEveryLaw(g_Context);
        g_Context.UnitaryMode = 1;
        nv::ClearSendContext(g_SendContexts[kCnx]);
        nv::ResetRuntimeStatistics(g_RuntimeStatistics);
    }
    GeneratorParameters& Gen() { return g_Context.SenderCnx[kCnx].Generator; }
    static constexpr int kCnx = 9;
};

TEST_F(SendLoopsTest, InterPacketDelays) {
    GeneratorParameters& g = Gen();
    g.DelayMode = MODE_FIXED;
    g.DelayFixed = 35;
    EXPECT_EQ(GetInterPacketDelay(kCnx), 35);

    g.DelayMode = MODE_RANDOMIZED;
    g.DelayRandomMin = 10;
    g.DelayRandomMax = 500;
    FixedRandom rnd({0, 489, 490, 32767});
    nv::ScopedRandomSource scope(&rnd);
    std::vector<int32_t> got;
    for (int k = 0; k < 4; ++k) got.push_back(GetInterPacketDelay(kCnx));
    // 32,767 lies past the last whole round of 490 values: drawn again (0).
    EXPECT_EQ(got, (std::vector<int32_t>{10, 499, 10, 10}));
    g.DelayRandomMax = 10;
    EXPECT_EQ(GetInterPacketDelay(kCnx), 0);

    g.DelayMode = MODE_ALTERNATED;
    g.DelayAlternateFirst = 5;
    g.DelayAlternateSecond = 50;
    got.clear();
    for (int k = 0; k < 4; ++k) got.push_back(GetInterPacketDelay(kCnx));
    EXPECT_EQ(got, (std::vector<int32_t>{5, 50, 5, 50}));

    g.DelayMode = MODE_RAMP;
    g.DelayRampMin = 10;
    g.DelayRampMax = 20;
    g.DelayRampStep = 0;  // becomes 1 in the configuration
    EXPECT_EQ(GetInterPacketDelay(kCnx), 10);
    EXPECT_EQ(g.DelayRampStep, 1);
    g.DelayRampStep = 4;
    got.clear();
    for (int k = 0; k < 7; ++k) got.push_back(GetInterPacketDelay(kCnx));
    EXPECT_EQ(got, (std::vector<int32_t>{14, 18, 20, 16, 12, 10, 14}));
    g.DelayRampMin = 0;
    EXPECT_EQ(GetInterPacketDelay(kCnx), 0);

    g.DelayMode = MODE_LAW;
    g.DelayLawIndex = 3;
    g_Context.DelayLaws[3].Generator.Type = LAW_UNIFORM;
    g_Context.DelayLaws[3].Generator.A = 42;
    g_Context.DelayLaws[3].Generator.B = 42;
    EXPECT_EQ(GetInterPacketDelay(kCnx), 42);
    g.DelayLawIndex = -1;  // its law deleted while the row runs: the row keeps it
    EXPECT_EQ(GetInterPacketDelay(kCnx), 42);
    g_SendContexts[kCnx].DelayLawHeld = 0;  // a row that never drew from a law
    g.DelayLawIndex = 25;                   // outside the table
    EXPECT_EQ(GetInterPacketDelay(kCnx), 0);

    g.DelayMode = MODE_FIXED;
    g_Context.UnitaryMode = 0;  // Automatic Mode never waits
    EXPECT_EQ(GetInterPacketDelay(kCnx), 0);
}

TEST_F(SendLoopsTest, DelayCreditSkipsWholeDelaysOnly) {
    SendContext& c = g_SendContexts[kCnx];
    g_RuntimeStatistics.Cnx[kCnx].Running.store(1);  // a running row waits
    c.DelayCredit = 25;
    uint64_t start = nv::SteadyNowNs();
    RecvCb(kCnx, 20, 0);
    // The delay is skipped: the packet behind its schedule goes at once (the
    // make-up bound lets two packets of a 20 ms delay into 10 ms).
    EXPECT_LT(nv::SteadyNowNs() - start, 10'000'000u);
    EXPECT_EQ(c.DelayCredit, 5);

    start = nv::SteadyNowNs();
    RecvCb(kCnx, 20, 0);
    // The full delay despite the credit (the wait counts whole milliseconds).
    EXPECT_GE(nv::SteadyNowNs() - start, 19'000'000u);
    EXPECT_GE(c.DelayCredit, 5);

    // A close collected with the packet ends the wait at once, credit kept.
    c.DelayCredit = 3;
    start = nv::SteadyNowNs();
    RecvCb(kCnx, 60'000, nv::kFdClose);
    EXPECT_EQ(c.DelayCredit, 3);
    EXPECT_LT(nv::SteadyNowNs() - start, 30'000'000'000u);

    // A stop request wakes a long wait.
    c.StopEvent.Set();
    start = nv::SteadyNowNs();
    RecvCb(kCnx, 60'000, 0);
    EXPECT_LT(nv::SteadyNowNs() - start, 30'000'000'000u);
    c.StopEvent.Reset();
}

TEST_F(SendLoopsTest, RegulatedThroughputGivesThePacketSizes) {
    int rx = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(rx, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t l = sizeof a;
    getsockname(rx, reinterpret_cast<sockaddr*>(&a), &l);

    g_Context.SamplingPeriod = 5;
    g_Context.MaxPacketSize = 1000;
    g_Context.RegulatorWindow = 2;
    g_Context.SendBufferSize = 1 << 16;
    g_Context.ReceiveBufferSize = 1 << 16;
    CnxParameters& row = g_Context.SenderCnx[kCnx];
    nv::CopyToField(row.Address, "127.0.0.1");
    nv::CopyToField(row.Interface, "Undefined");
    row.IpVersion = 0;
    row.Port = ntohs(a.sin_port);
    row.Protocol = nv::kProtocolUdp;
    GeneratorParameters& g = Gen();
    g.GeneratorType = GENERATOR_LAW;
    g.SizeMode = MODE_FIXED;
    g.SizeFixed = 1460;
    g.RttOption = 1;
    g.UseMeanThroughput = 1;
    g.MeanThroughputKbps = 1600;  // 200 bytes per ms
    g.AdjustDelay = 0;            // the regulator gives the sizes
    g_Context.VolumeLaws[0].Generator = nvtest::ExactLaw(20'000);
    nvtest::ZeroDraws draws;

    ASSERT_EQ(nv::StartSendCnx(kCnx), nv::kStartOk);
    ASSERT_TRUE(nv::WaitSendThreadEnd(kCnx, 30'000));
    const CnxRuntime& r = g_RuntimeStatistics.Cnx[kCnx];
    EXPECT_EQ(r.VolumeRemaining.load(), 0u);
    ThroughputRegulator shown = r.Regulator();
    EXPECT_EQ(shown.Active, 1);
    EXPECT_DOUBLE_EQ(shown.Rate, 200.0);

    uint64_t payload = 0;
    char buf[2000];
    for (;;) {
        ssize_t n = recv(rx, buf, sizeof buf, MSG_DONTWAIT);
        if (n < 0) break;
        ASSERT_GE(n, 14);
        ASSERT_LE(n, 1000);  // never above the largest packet
        payload += static_cast<uint64_t>(n) - 14;
    }
    EXPECT_EQ(payload, 20'000u);
    close(rx);
}

}  // namespace
