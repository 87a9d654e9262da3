#include "generator/engine/sending/regulator.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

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

// A row held up makes up what it missed (also across a window of one second,
// whose slide used to drop a shortfall), but never more than
// kRegulatorCatchUpMs of it.
TEST_F(RegulatorTest, AStallIsMadeUpInFullUpToTheBound) {
    struct Case {
        int32_t window;
        int64_t resumeMs;  // the first packet after the stall, from the start
        int64_t dueMs;     // when the packet after it is due
    } cases[] = {
        {1, 1100, 901},  // 199 ms behind: all of it is made up
        {2, 1100, 901},
        {2, 6000, 6000 - kRegulatorCatchUpMs},  // a long stall: a bounded burst
        {1, 6000, 6000 - kRegulatorCatchUpMs},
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
