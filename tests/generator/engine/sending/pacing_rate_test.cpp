// The mean rate of every paced sender run, on a played time line: waits that
// end late, a thread that stalls for tens of milliseconds while it waits and
// while it sends. The real send thread sends real datagrams to a loopback
// sink; only the clock is played. Each wait notes what the connection has
// sent so far, and the run must hold the asked rate, never run ahead of it,
// and make up what a stall cost at a bounded pace: no 10 ms of the time line
// holds more than twice the asked share.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "generator/config/context_record.h"
#include "generator/engine/packet_header.h"
#include "generator/engine/sending/pacing.h"
#include "generator/engine/sending/send_context.h"
#include "generator/engine/sending/send_thread.h"
#include "generator/settings/settings_values.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/text/fixed_text.h"
#include "platform/time/clock.h"
#include "tests/support/exact_law.h"

namespace {

constexpr int kCnx = 4;
constexpr uint64_t kMs = 1'000'000;

// A played clock that notes what the connection has sent where each wait
// begins and ends: each reading costs 2 us, every wait ends 0 to 0.6 ms late,
// every 250th wait ends 30 ms late and every 6,000th reading (wherever the
// thread is: sending, drawing, waiting) jumps 40 ms. A regulated connection
// is also held up for 500 ms between its set-up and its first packet. The
// stalls take up to a quarter of the time line: what a make-up at a bounded
// pace gives back.
class StallingClock : public nv::Clock, public nv::PaceClock {
public:
    struct Sample {
        uint64_t ns;
        uint64_t packets;
        uint64_t bytes;
    };

    uint64_t NowMs() const override { return Read() / kMs; }
    uint64_t NowNs() override { return Read(); }
    nv::WaitResult WaitUntil(nv::DeadlineTimer&, uint64_t deadlineNs, pollfd* fds, int count) override {
        for (int k = 0; k < count; ++k) fds[k].revents = 0;
        if (poll(fds, static_cast<nfds_t>(count), 0) > 0) return nv::WaitResult::Other;
        const uint64_t n = waits_++;
        const CnxRuntime& r = g_RuntimeStatistics.Cnx[kCnx];
        {
            std::lock_guard<std::mutex> g(lock_);
            samples_.push_back({now_.load(), r.TxPackets.load(), r.TxBytes.load()});
        }
        uint64_t late = (n * 37'000) % 600'000;
        if (n % 250 == 249) late += 30 * kMs;
        uint64_t t = now_.load();
        if (deadlineNs > t) t = deadlineNs;
        now_.store(t + late);
        // And where the wait ended: what follows until the next wait was
        // sent after it.
        std::lock_guard<std::mutex> g(lock_);
        samples_.push_back({t + late, r.TxPackets.load(), r.TxBytes.load()});
        return nv::WaitResult::Signalled;
    }
    std::vector<Sample> Samples() {
        std::lock_guard<std::mutex> g(lock_);
        return samples_;
    }

private:
    uint64_t Read() const {
        uint64_t step = 2'000;
        if (reads_++ % 6000 == 5999) step += 40 * kMs;
        const CnxRuntime& r = g_RuntimeStatistics.Cnx[kCnx];
        if (!startStalled_.load() && r.TxPackets.load() == 0 && r.Regulator().Active == 1 &&
            !startStalled_.exchange(true))
            step += 500 * kMs;
        return now_.fetch_add(step) + step;
    }
    mutable std::atomic<bool> startStalled_{false};
    mutable std::atomic<uint64_t> now_{1'000'000 * kMs};
    mutable std::atomic<uint64_t> reads_{0};
    uint64_t waits_ = 0;
    std::mutex lock_;
    std::vector<Sample> samples_;
};

struct PacedCase {
    const char* name;
    int32_t type;         // GENERATOR_LAW or GENERATOR_PACKETS
    int32_t delayMode;    // MODE_FIXED or MODE_LAW
    int32_t delayMs;      // the fixed delay, or the law's constant draw
    int32_t packetRate;   // regulator in packets per second; 0 none
    int32_t throughput;   // regulator in kb/s; 0 none
    int32_t adjustDelay;  // throughput regulator: 1 by delay, 0 by size
    int32_t size;         // packet size, header included
    double perSecond;     // the asked rate: packets per second, or bytes when byBytes
    bool byBytes;
};

class PacingRateTest : public ::testing::TestWithParam<PacedCase> {
protected:
    void SetUp() override {
        std::memset(&g_Context, 0, sizeof g_Context);
        nvtest::NameEveryLaw(g_Context);
        g_Context.UnitaryMode = 1;
        g_Context.SamplingPeriod = 5;
        g_Context.MaxPacketSize = 1000;
        g_Context.RegulatorWindow = 2;
        g_Context.SendBufferSize = 1 << 20;
        g_Context.ReceiveBufferSize = 1 << 16;
        nv::ClearSendContext(g_SendContexts[kCnx]);
        nv::ResetRuntimeStatistics(g_RuntimeStatistics);
        sink_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(bind(sink_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        socklen_t l = sizeof a;
        getsockname(sink_, reinterpret_cast<sockaddr*>(&a), &l);
        port_ = ntohs(a.sin_port);
    }
    void TearDown() override { close(sink_); }
    int sink_ = -1;
    int port_ = 0;
};

TEST_P(PacingRateTest, HoldsTheAskedRateThroughStallsAndLateWaits) {
    const PacedCase& k = GetParam();
    // Long enough that what a stall left owed at either end of the measure
    // (made up within some tens of ms) weighs little in the mean.
    const double seconds = 16.0;
    CnxParameters& row = g_Context.SenderCnx[kCnx];
    nv::CopyToField(row.Address, "127.0.0.1");
    nv::CopyToField(row.Interface, "Undefined");
    row.Port = port_;
    row.Protocol = nv::kProtocolUdp;
    GeneratorParameters& g = row.Generator;
    g.GeneratorType = k.type;
    g.SizeMode = MODE_FIXED;
    g.SizeFixed = k.size;
    g.RttOption = 1;
    g.DelayMode = k.delayMode;
    g.DelayFixed = k.delayMs;
    g.DelayLawIndex = 2;
    g_Context.DelayLaws[2].Generator = nvtest::ExactLaw(k.delayMs);
    nvtest::ZeroDraws draws;
    g.UsePacketRate = k.packetRate ? 1 : 0;
    g.PacketsPerSecond = k.packetRate;
    g.UseMeanThroughput = k.throughput ? 1 : 0;
    g.MeanThroughputKbps = k.throughput;
    g.AdjustDelay = k.adjustDelay;
    // Enough to last the run: the loop is stopped after it.
    g.PacketsNumber = 0;
    g_Context.VolumeLaws[0].Generator = nvtest::ExactLaw(1e12);

    g_GeneratorUsedUnit.store(0);  // decimal units
    StallingClock clock;
    nv::InstallClock(&clock);
    nv::InstallPaceClock(&clock);
    ASSERT_EQ(nv::StartSendCnx(kCnx), nv::kStartOk);
    const uint64_t end = clock.NowNs() + static_cast<uint64_t>(seconds * 1e9);
    while (clock.NowNs() < end) usleep(1000);
    nv::StopSendCnx(kCnx);
    ASSERT_TRUE(nv::WaitSendThreadEnd(kCnx, 30'000));
    nv::InstallPaceClock(nullptr);
    nv::InstallClock(nullptr);

    // From the first wait half a second in to the last one.
    std::vector<StallingClock::Sample> s = clock.Samples();
    ASSERT_GT(s.size(), 100u);
    std::size_t first = 0;
    while (first < s.size() && s[first].ns < s.front().ns + kMs * 500) ++first;
    ASSERT_LT(first + 10, s.size());
    const StallingClock::Sample& a = s[first];
    const StallingClock::Sample& b = s.back();
    auto amount = [&k](const StallingClock::Sample& x) { return double(k.byBytes ? x.bytes : x.packets); };
    const double rate = (amount(b) - amount(a)) / (double(b.ns - a.ns) / 1e9);
    EXPECT_NEAR(rate / k.perSecond, 1.0, 0.005) << k.name << ": " << rate << " per second";
    // Never ahead of the asked mean, counted from the first packet (its
    // header's send time), by more than two packets.
    uint8_t datagram[2048];
    ASSERT_GE(recv(sink_, datagram, sizeof datagram, MSG_DONTWAIT), static_cast<ssize_t>(PACKET_HEADER_SIZE));
    PacketHeader h;
    nv::ReadPacketHeader(datagram, PACKET_HEADER_SIZE, &h);
    const uint64_t firstNs =
        (static_cast<uint64_t>(h.SendTime) | (s.front().ns / kMs & ~0xFFFFFFFFull)) * kMs;
    const double slack = 2.0 * (k.byBytes ? k.size : 1);
    for (std::size_t n = 0; n < s.size(); ++n) {
        const double allowed = double(s[n].ns + kMs - firstNs) / 1e9 * k.perSecond + slack;
        ASSERT_LE(amount(s[n]), allowed) << k.name << ": ahead at " << (s[n].ns - firstNs) / kMs << " ms";
    }
    // What went out between two waits at most 10 ms apart: at most twice the
    // asked share of 10 ms, and a packet.
    const double most = 2 * k.perSecond / 100 + (k.byBytes ? k.size : 1);
    for (std::size_t a = 0, b = 0; b < s.size(); ++b) {
        while (s[b].ns - s[a].ns > 10 * kMs) ++a;
        ASSERT_LE(amount(s[b]) - amount(s[a]), most)
            << k.name << ": a burst at " << (s[b].ns - firstNs) / kMs << " ms";
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryPacing, PacingRateTest,
    ::testing::Values(
        PacedCase{"law loop, fixed 1 ms", GENERATOR_LAW, MODE_FIXED, 1, 0, 0, 0, 64, 1000, false},
        PacedCase{"packet generator, fixed 1 ms", GENERATOR_PACKETS, MODE_FIXED, 1, 0, 0, 0, 64, 1000, false},
        PacedCase{"law loop, law delay 3 ms", GENERATOR_LAW, MODE_LAW, 3, 0, 0, 0, 64, 1000.0 / 3, false},
        PacedCase{"packet generator, law delay 2 ms", GENERATOR_PACKETS, MODE_LAW, 2, 0, 0, 0, 64, 500,
                  false},
        PacedCase{"packet rate 2,000/s", GENERATOR_PACKETS, MODE_FIXED, 0, 2000, 0, 1, 64, 2000, false},
        PacedCase{"regulator by delay, law loop", GENERATOR_LAW, MODE_FIXED, 0, 0, 4000, 1, 500, 500'000,
                  true},
        PacedCase{"regulator by delay, packet generator", GENERATOR_PACKETS, MODE_FIXED, 0, 0, 4000, 1, 500,
                  500'000, true},
        PacedCase{"regulator by size, law loop", GENERATOR_LAW, MODE_FIXED, 1, 0, 4000, 0, 500, 500'000,
                  true}),
    [](const ::testing::TestParamInfo<PacedCase>& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

}  // namespace
