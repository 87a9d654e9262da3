#include "generator/engine/sending/regulator.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "generator/engine/sending/pacing.h"
#include "generator/config/context_record.h"
#include "generator/settings/settings_values.h"
#include "platform/time/clock.h"

namespace {

class RegulatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_Context.MaxPacketSize = 1460;
        g_GeneratorUsedUnit = 0;
    }
    void TearDown() override { g_GeneratorUsedUnit = 0; }
    nv::ScopedFakeClock clock_{5'000'000};
};

TEST_F(RegulatorTest, InitialRates) {
    struct Case {
        uint32_t rate;
        uint8_t packetMode;
        int32_t unit;
        double expected;
    } cases[] = {
        {8, 0, 0, 1.0},     {50, 0, 0, 6.25}, {50, 0, 1, 6.4},
        {800, 0, 0, 100.0}, {100, 1, 0, 0.1}, {100, 1, 1, 0.1},
    };
    for (const auto& c : cases) {
        g_GeneratorUsedUnit = c.unit;
        ThroughputRegulator r;
        EXPECT_FALSE(IsRegulatorActive(r, 1));
        InitRegulator(r, c.rate, 2, 1, c.packetMode);
        EXPECT_TRUE(IsRegulatorActive(r, 1));
        EXPECT_DOUBLE_EQ(r.Rate, c.expected);
        EXPECT_EQ(r.PacketMode, c.packetMode);
        EXPECT_EQ(r.Second, 1);
        EXPECT_EQ(r.WindowSeconds, 2);
        EXPECT_EQ(r.WindowStart, static_cast<int64_t>(clock_.NowMs()));
    }
    ThroughputRegulator r;
    InitRegulator(r, 8, 500, 0, 0);
    EXPECT_EQ(r.WindowSeconds, 60);  // the window has 60 slots
    InitRegulator(r, 8, 0, 0, 0);
    EXPECT_EQ(r.WindowSeconds, 1);
}

TEST_F(RegulatorTest, VolumeAndDelayAt800kbps) {
    struct Case {
        int advance;
        uint32_t volume;
        int32_t delay;
    } cases[] = {{50, 1460, 0}, {10, 0, 4}, {15, 40, 0}, {14, 0, 0}};
    for (const auto& c : cases) {
        ThroughputRegulator r;
        InitRegulator(r, 800, 2, 0, 0);
        AddVolume(r, static_cast<int64_t>(clock_.NowMs()), 1460);
        EXPECT_EQ(r.Volume[0], 1460u);
        clock_.Advance(static_cast<uint64_t>(c.advance));
        EXPECT_EQ(GetVolume(r), c.volume) << c.advance;
        EXPECT_EQ(GetDelay(r), c.delay) << c.advance;
    }
    // Exactly on schedule: the time of one byte (below 1 ms at 100 bytes/ms).
    ThroughputRegulator r;
    InitRegulator(r, 8, 2, 1, 0);  // 1 byte per ms
    AddVolume(r, static_cast<int64_t>(clock_.NowMs()), 20);
    clock_.Advance(20);
    EXPECT_EQ(GetDelay(r), 1);
    EXPECT_EQ(GetVolume(r), 0u);
    EXPECT_EQ(IsPacedByDelay(r), 1);
}

TEST_F(RegulatorTest, DueTimeOfTheAccountedVolumeKeepsTheFraction) {
    // 10,000 packets per second: one packet every 0.1 ms.
    ThroughputRegulator r;
    InitRegulator(r, 10000, 2, 1, 1);
    const double start = static_cast<double>(r.WindowStart);
    EXPECT_DOUBLE_EQ(GetDueMs(r), start);
    for (int k = 0; k < 3; ++k) AddVolume(r, r.WindowStart, 1460);
    EXPECT_DOUBLE_EQ(GetDueMs(r), start + 0.3);  // GetDelay can only say 0 ms here
    EXPECT_EQ(GetDelay(r), 0);
}

// A row held up makes up all it missed (also across a window of one second,
// whose slide used to drop a shortfall), however long the stall.
TEST_F(RegulatorTest, AStallIsMadeUpInFull) {
    struct Case {
        int32_t window;
        int64_t resumeMs;  // the first packet after the stall, from the start
        int64_t dueMs;     // when the packet after it is due
    } cases[] = {
        {1, 1100, 901},  // 199 ms behind: all of it is made up
        {2, 1100, 901},
        {2, 6000, 901},  // a long stall: owed in full, made up at a bounded pace
        {1, 6000, 901},
    };
    for (const Case& c : cases) {
        ThroughputRegulator r;
        InitRegulator(r, 1000, c.window, 1, 1);  // one packet per ms
        const int64_t start = r.WindowStart;
        for (int64_t t = 0; t < 900; ++t) {  // on schedule for 900 ms
            clock_.Set(static_cast<uint64_t>(start + t));
            AddVolume(r, start + t, 64);
        }
        clock_.Set(static_cast<uint64_t>(start + c.resumeMs));
        AddVolume(r, start + c.resumeMs, 64);
        EXPECT_DOUBLE_EQ(GetDueMs(r), static_cast<double>(start + c.dueMs)) << c.window << " " << c.resumeMs;
        EXPECT_EQ(GetDelay(r), 0);
    }
}

TEST_F(RegulatorTest, VolumeIsCappedByTheLargestPacket) {
    g_Context.MaxPacketSize = 1000000;  // beyond the buffer: held to 65,536
    ThroughputRegulator r;
    InitRegulator(r, 800000, 2, 0, 0);  // 100,000 bytes per ms
    clock_.Advance(10);
    EXPECT_EQ(GetVolume(r), 65536u);
}

TEST_F(RegulatorTest, WindowSlidesAndDropsTheOldestSecond) {
    ThroughputRegulator r;
    InitRegulator(r, 8, 2, 1, 0);
    const int64_t start = r.WindowStart;
    AddVolume(r, start + 100, 500);
    clock_.Set(static_cast<uint64_t>(start + 1500));
    AddVolume(r, start + 1500, 300);
    EXPECT_EQ(r.Second, 2);
    EXPECT_EQ(r.Volume[0], 500u);
    EXPECT_EQ(r.Volume[1], 300u);
    clock_.Set(static_cast<uint64_t>(start + 3200));
    AddVolume(r, start + 3200, 7);
    EXPECT_EQ(r.Second, 2);
    EXPECT_EQ(r.WindowStart, start + 2000);
    EXPECT_EQ(r.Volume[0], 0u);  // the second of start+2000..3000 saw nothing
    EXPECT_EQ(r.Volume[1], 7u);
    // A time exactly on the end of a second belongs to that second.
    EXPECT_EQ(SlideRegulatorWindow(r, start + 4000), start + 4000);
    EXPECT_EQ(r.WindowStart, start + 2000);
}

TEST_F(RegulatorTest, SendAcrossTheEndOfASecondIsSpread) {
    ThroughputRegulator r;
    InitRegulator(r, 8, 2, 1, 0);
    const int64_t t0 = r.WindowStart + 600;  // 400 ms before the end of the first second
    clock_.Set(static_cast<uint64_t>(t0 + 1000));
    AddVolume(r, t0, 1000);
    EXPECT_EQ(r.Volume[0], 400u);
    EXPECT_EQ(r.Volume[1], 600u);

    // Below one byte per second the spreading still ends.
    ThroughputRegulator slow;
    InitRegulator(slow, 8, 4, 1, 0);
    const int64_t s0 = slow.WindowStart + 900;
    clock_.Set(static_cast<uint64_t>(s0 + 3000));
    AddVolume(slow, s0, 1);
    EXPECT_EQ(slow.Volume[0] + slow.Volume[1] + slow.Volume[2] + slow.Volume[3], 1u);

    // Packet mode counts a spanning packet once, in the second it began.
    ThroughputRegulator packets;
    InitRegulator(packets, 10, 2, 1, 1);
    const int64_t p0 = packets.WindowStart + 900;
    clock_.Set(static_cast<uint64_t>(p0 + 300));
    AddVolume(packets, p0, 1460);
    EXPECT_EQ(packets.Volume[0], 1u);
    EXPECT_EQ(packets.Volume[1], 0u);
}

constexpr uint64_t kMs = 1'000'000;

// One played time line for the millisecond clock and the pacing clock, as a
// run has it: waits end where the test says.
class PlayedClock : public nv::Clock, public nv::PaceClock {
public:
    PlayedClock() {
        nv::InstallClock(this);
        nv::InstallPaceClock(this);
    }
    ~PlayedClock() override {
        nv::InstallPaceClock(nullptr);
        nv::InstallClock(nullptr);
    }
    PlayedClock(const PlayedClock&) = delete;
    PlayedClock& operator=(const PlayedClock&) = delete;
    uint64_t NowMs() const override { return ns_.load() / kMs; }
    uint64_t NowNs() override { return ns_.load(); }
    nv::WaitResult WaitUntil(nv::DeadlineTimer&, uint64_t deadlineNs, pollfd*, int) override {
        if (deadlineNs > ns_.load()) ns_.store(deadlineNs);
        return nv::WaitResult::Signalled;
    }
    void Set(uint64_t ns) { ns_.store(ns); }

private:
    std::atomic<uint64_t> ns_{1'000'000 * kMs};
};

// The most send times (sorted) that one span of spanNs holds.
std::size_t MostInSpan(const std::vector<uint64_t>& times, uint64_t spanNs) {
    std::size_t most = 0;
    for (std::size_t a = 0, b = 0; b < times.size(); ++b) {
        while (times[b] - times[a] > spanNs) ++a;
        most = std::max(most, b - a + 1);
    }
    return most;
}

// How late the played thread wakes: 0 to 90 us, and 0.4 ms every 50th time.
uint64_t Lateness(int k) {
    return static_cast<uint64_t>(k) * 37'000 % 90'000 + (k % 50 == 49 ? 400'000u : 0u);
}

// Where the machine holds a row up: from `from` to `until`, wake-ups that
// fall in the first `off` of a `period` are moved to its end, and every
// wait ends `late` after the time asked.
struct Hold {
    const char* name;
    uint64_t fromMs, untilMs, periodMs, offMs, lateMs;
    uint64_t endMs;  // the run's length: long enough to catch up at the make-up pace
    bool keeps;      // the row must hold its mean through the hold too, not only after it
    uint64_t Apply(uint64_t startNs, uint64_t wakeNs, bool waited) const {
        if (wakeNs < startNs + fromMs * kMs || wakeNs >= startNs + untilMs * kMs) return wakeNs;
        if (waited) wakeNs += lateMs * kMs;
        const uint64_t phase = (wakeNs - startNs - fromMs * kMs) % (periodMs * kMs);
        return phase < offMs * kMs ? wakeNs + offMs * kMs - phase : wakeNs;
    }
};

// A row held up makes up everything it owes, within the bound: no 10 ms
// holds more than kMakeUpShare times the asked share, never twice, and the
// mean over the run is the asked rate to the packet. Played for the
// regulator's packet rate and its throughput, and for a fixed delay's credit,
// each stopped once for 300 ms, once for 3 s (beyond what a row used to make
// up), starved of 8 ms in every 20 ms for 3 s (it then needs 1.67 times its
// rate while it runs) and woken 8 ms late every time for 3 s: in the last two
// it holds its mean all along.
TEST(BoundedMakeUp, AHeldUpRowMakesUpEverythingAtABoundedPace) {
    struct Case {
        const char* name;
        uint32_t rate;  // regulator: packets/s, or kb/s; 0: a fixed delay of 1 ms
        uint8_t packetMode;
        int32_t size;
        double perMs;  // packets per ms asked
    } cases[] = {
        {"10,000 packets/s", 10000, 1, 64, 10.0},
        {"8,000 kb/s of 1,000 bytes", 8000, 0, 1000, 1.0},
        {"fixed delay 1 ms", 0, 0, 64, 1.0},
    };
    const Hold holds[] = {
        {"stopped 300 ms", 500, 800, 300, 300, 0, 2000, false},
        {"stopped 3 s", 500, 3500, 3000, 3000, 0, 9000, false},
        {"starved 8 of 20 ms", 500, 3500, 20, 8, 0, 6000, true},
        {"woken 8 ms late", 500, 3500, 1, 0, 8, 6000, true},
    };
    g_Context.MaxPacketSize = 1460;
    g_GeneratorUsedUnit = 0;
    for (const Case& c : cases) {
        for (const Hold& hold : holds) {
            SCOPED_TRACE(std::string(c.name) + ", " + hold.name);
            PlayedClock clock;
            ThroughputRegulator r;
            if (c.rate) InitRegulator(r, c.rate, 2, 1, c.packetMode);
            nv::CreditState credit;
            const uint64_t start = clock.NowNs();
            std::vector<uint64_t> sends;
            for (int k = 0; clock.NowNs() < start + hold.endMs * kMs; ++k) {
                // The packet goes now; the loop then waits for the next one.
                const uint64_t now = clock.NowNs();
                sends.push_back(now);
                uint64_t wake = now;
                nv::CreditStep step;
                if (c.rate) {
                    AddVolume(r, static_cast<int64_t>(clock.NowMs()), c.size);
                    wake = std::max(now, static_cast<uint64_t>(GetNextSendMs(r) * 1e6));
                } else {
                    step = nv::BeginDelay(credit, 1, now);
                    wake = std::max(now, step.deadlineNs);
                }
                if (wake > now) wake += Lateness(k);
                wake = hold.Apply(start, wake, wake > now);
                clock.Set(wake + 2'000);  // a send takes 2 us
                if (!c.rate && step.wait) nv::EndDelay(credit, step, wake);
            }
            const double share = c.perMs * 10;
            const std::size_t most = MostInSpan(sends, 10 * kMs);
            EXPECT_LE(static_cast<double>(most), nv::kMakeUpShare * share);
            EXPECT_LE(static_cast<double>(most), 2 * share);
            // The make-up ran at its pace, not the asked rate's.
            EXPECT_GE(static_cast<double>(most), 1.3 * share);
            if (hold.keeps) {
                const auto held = std::lower_bound(sends.begin(), sends.end(), start + hold.untilMs * kMs);
                EXPECT_GE(static_cast<double>(held - sends.begin()), 0.995 * hold.untilMs * c.perMs)
                    << "fell behind while held";
            }
            // Nothing owed was given up: by the end the row is on its schedule.
            const double asked = static_cast<double>(sends.back() - sends.front()) / kMs * c.perMs;
            EXPECT_NEAR(static_cast<double>(sends.size() - 1), asked, 2.0);
        }
    }
}

TEST(PacedWait, ShortDelaysYieldAndEventsEndTheWait) {
    nv::DeadlineTimer timer;
    EXPECT_FALSE(PacedWait(10, timer));
    EXPECT_FALSE(timer.armed());  // 10 ms or less never touches the timer
    EXPECT_FALSE(PacedWait(-5, timer));

    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    shutdown(sv[1], SHUT_WR);  // the peer's close is already there
    EXPECT_TRUE(PacedWait(300'000, timer, sv[0]));
    nv::Event stop(true, true);
    EXPECT_FALSE(PacedWait(300'000, timer, -1, stop.fd()));
    EXPECT_FALSE(PacedWait(11, timer, -1, -1));
    EXPECT_TRUE(timer.Fired());
    close(sv[0]);
    close(sv[1]);
}

}  // namespace
