/*
 * Tests the per-packet size, fill-character and inter-packet delay generators, one parameter mode
 * at a time. The Fixture owns a context record and binds g to sender connection 0's generator
 * parameters. Its state st carries alternation and ramp positions from one call to the next.
 * Randomized modes take their draws from a FakeRandom installed for the test's scope, so each
 * expected value can be traced from the queued draws.
 */
#include "generator/engine/laws/value_generators.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/generator/engine/laws/fake_random.h"

namespace {

// Members are initialized in declaration order, so ctx must stay above g, which refers into the
// record ctx owns.
struct Fixture {
    std::unique_ptr<ContextRecord> ctx = std::make_unique<ContextRecord>();
    GeneratorParameters& g = ctx->SenderCnx[0].Generator;
    nv::ValueGeneratorState st;
    Fixture() { ctx->UnitaryMode = 1; }
    // Every call shares st, so a second call to Sizes or Fills continues from where the first one
    // stopped.
    std::vector<int32_t> Sizes(int n) {
        std::vector<int32_t> v;
        for (int i = 0; i < n; ++i) v.push_back(nv::NextPacketSize(*ctx, g, st));
        return v;
    }
    std::string Fills(int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += char(nv::NextFillChar(*ctx, g, st));
        return s;
    }
};

// The delay generator's state.
struct DelayState {
    int32_t DelayAlternateLast = 0;
    int32_t DelayRampValue = 0;
    uint8_t DelayRampDown = 0;
    LawGenerator DelayLawInUse{};
    uint8_t DelayLawHeld = 0;
};

// With UnitaryMode 0 the ramp settings are ignored. Sizes come from AutoDataSize and the fill is
// '0'.
TEST(PacketSize, AutomaticModeUsesTheCommonSize) {
    Fixture f;
    f.ctx->UnitaryMode = 0;
    f.ctx->AutoDataSize = 777;
    f.g.SizeMode = MODE_RAMP;
    EXPECT_EQ(f.Sizes(2), (std::vector<int32_t>{777, 777}));
    EXPECT_EQ(f.Fills(2), "00");
}

TEST(PacketSize, FixedAlternatedAndRamp) {
    Fixture f;
    f.g.SizeMode = MODE_FIXED;
    f.g.SizeFixed = 1460;
    EXPECT_EQ(f.Sizes(2), (std::vector<int32_t>{1460, 1460}));

    f.g.SizeMode = MODE_ALTERNATED;
    f.g.SizeAlternateFirst = 128;
    f.g.SizeAlternateSecond = 1460;
    EXPECT_EQ(f.Sizes(3), (std::vector<int32_t>{128, 1460, 128}));

    f.g.SizeMode = MODE_RAMP;
    f.g.SizeRampMin = 10;
    f.g.SizeRampMax = 25;
    f.g.SizeRampStep = 5;
    // The ramp bounces at both ends without repeating an end value: it goes up 10 to 25, down to
    // 10, then up again.
    EXPECT_EQ(f.Sizes(9), (std::vector<int32_t>{10, 15, 20, 25, 20, 15, 10, 15, 20}));
}

TEST(PacketSize, AlternatedStartsWithSecondWhenFirstIsZero) {
    Fixture f;
    f.g.SizeMode = MODE_ALTERNATED;
    f.g.SizeAlternateFirst = 0;
    f.g.SizeAlternateSecond = 99;
    EXPECT_EQ(f.Sizes(3), (std::vector<int32_t>{99, 0, 99}));
}

// A zero step is written back into the parameters as 1. A minimum of 0, an empty range and a
// reversed range all give size 0.
TEST(PacketSize, RampStepZeroIsSetToOneAndBadRangesGiveZero) {
    Fixture f;
    f.g.SizeMode = MODE_RAMP;
    f.g.SizeRampMin = 1;
    f.g.SizeRampMax = 3;
    f.g.SizeRampStep = 0;
    EXPECT_EQ(f.Sizes(5), (std::vector<int32_t>{1, 2, 3, 2, 1}));
    EXPECT_EQ(f.g.SizeRampStep, 1);

    struct Bad {
        int32_t min, max;
    };
    for (Bad b : {Bad{0, 100}, Bad{50, 50}, Bad{60, 50}}) {
        Fixture z;
        z.g.SizeMode = MODE_RAMP;
        z.g.SizeRampMin = b.min;
        z.g.SizeRampMax = b.max;
        z.g.SizeRampStep = 1;
        EXPECT_EQ(z.Sizes(1)[0], 0) << b.min << ".." << b.max;
    }
}

TEST(PacketSize, RandomizedDrawsAgainPastTheLastWholeRoundOfTheSpan) {
    Fixture f;
    nvtest::FakeRandom rnd;
    nv::ScopedRandomSource scope(&rnd);
    f.g.SizeMode = MODE_RANDOMIZED;
    f.g.SizeRandomMin = 128;
    f.g.SizeRandomMax = 1460;
    // 32,768 = 24 x 1,332 + 800: 31,968 and above are drawn again.
    rnd.rands = {0, 1331, 1332, 31967, 31968, 32767, 5};
    // Span 1,460 - 128 = 1,332. 1332 maps to 0, and 31967 maps to 1331, giving 1459. 31968 and
    // 32767 are drawn again, so the fifth size uses 5 and gives 133.
    EXPECT_EQ(f.Sizes(5), (std::vector<int32_t>{128, 1459, 128, 128 + 31967 % 1332, 133}));
    // Empty range and wide ranges that cannot overflow.
    f.g.SizeRandomMax = 128;
    EXPECT_EQ(f.Sizes(1)[0], 0);
    // A span of about 2^32 takes its draw from the 32-bit queue. -2147483647 + 5 is negative, so
    // the size is 0.
    f.g.SizeRandomMin = -2147483647;
    f.g.SizeRandomMax = 2147483647;
    rnd.rand32s = {5};
    EXPECT_EQ(f.Sizes(1)[0], 0);  // negative result -> 0
}

// Fill characters and delays are drawn as evenly as sizes: a delay range
// wider than 32,768 ms reaches its top.
TEST(RandomizedValues, FillAndDelayDrawAgainAndDelaysUseTheWholeRange) {
    Fixture f;
    nvtest::FakeRandom rnd;
    nv::ScopedRandomSource scope(&rnd);
    f.g.FillMode = MODE_RANDOMIZED;
    f.g.FillRandomMin = 0x41;
    // 32,768 = 574 x 57 + 50.
    f.g.FillRandomMax = 0x7A;  // 57 values: 32,718 and above are drawn again
    rnd.rands = {32718, 32717, 32767, 1};
    // 32718 is drawn again. 32717 % 57 = 56 gives 'y'. 32767 is drawn again, and 1 gives 'B'.
    EXPECT_EQ(f.Fills(2), (std::string{char(0x41 + 32717 % 57), 'B'}));

    f.g.DelayMode = MODE_RANDOMIZED;
    f.g.DelayRandomMin = 10;
    f.g.DelayRandomMax = 100'010;
    // The span is 100,000 and the draw comes from the 32-bit queue. 0xFFFFFFFF is drawn again, and
    // 99,999 gives 10 + 99,999 = 100,009, one below the maximum.
    rnd.rand32s = {0xFFFFFFFFu, 99'999};  // the first is past the last whole round
    DelayState d;
    EXPECT_EQ(nv::NextInterPacketDelay(*f.ctx, f.g, d), 100'009);
    // A span of 1,000 draws from the 15-bit queue.
    f.g.DelayRandomMax = 1'010;
    rnd.rands = {32'000, 999};  // 32,000 = 32 x 1,000: drawn again
    EXPECT_EQ(nv::NextInterPacketDelay(*f.ctx, f.g, d), 1'009);
}

// A source that repeats one value past the last round still ends.
TEST(RandomizedValues, ASourceStuckPastTheLastRoundStillGivesAValue) {
    // FakeRandom keeps repeating its last value. RandBelow still returns, with the plain
    // remainder.
    nvtest::FakeRandom rnd;
    nv::ScopedRandomSource scope(&rnd);
    rnd.rands = {32767};
    EXPECT_EQ(nv::RandBelow(1332), 32767 % 1332);
    rnd.rand32s = {0xFFFFFFFFu};
    EXPECT_EQ(nv::RandBelow(100'000), int64_t{0xFFFFFFFF} % 100'000);
}

// From '0' up to '9', back down to '0' and up again, with no end repeated.
TEST(FillChar, RampRunsUpAndDownThroughDigits) {
    Fixture f;
    f.g.FillMode = MODE_RAMP;
    f.g.FillRampFrom = 0x30;
    f.g.FillRampTo = 0x39;
    f.g.FillRampStep = 1;
    EXPECT_EQ(f.Fills(22), "0123456789876543210123");
}

TEST(FillChar, FixedAlternatedRandomizedAndInvalid) {
    Fixture f;
    nvtest::FakeRandom rnd;
    nv::ScopedRandomSource scope(&rnd);
    f.g.FillMode = MODE_FIXED;
    // Only the low byte, 0x5A, is used.
    f.g.FillFixed = 0x15A;  // low byte
    EXPECT_EQ(f.Fills(1), "Z");
    f.g.FillMode = MODE_ALTERNATED;
    f.g.FillAlternateFirst = '0';
    f.g.FillAlternateSecond = '1';
    EXPECT_EQ(f.Fills(4), "0101");
    f.g.FillMode = MODE_RANDOMIZED;
    f.g.FillRandomMin = 0x41;
    f.g.FillRandomMax = 0x7A;
    rnd.rands = {0, 0x38, 0x39};
    // The span is 57: 0 gives 'A', 0x38 gives 'A' + 56 = 'y', and 0x39 wraps to 'A'.
    EXPECT_EQ(f.Fills(3), "AyA");
    // An empty range and an unknown mode both give a zero byte.
    f.g.FillRandomMax = 0x41;
    EXPECT_EQ(f.Fills(1), std::string(1, '\0'));
    f.g.FillMode = 9;
    EXPECT_EQ(f.Fills(1), std::string(1, '\0'));
}

}  // namespace
