#include "generator/engine/laws/value_generators.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/generator/engine/laws/fake_random.h"

namespace {

struct Fixture {
    std::unique_ptr<ContextRecord> ctx = std::make_unique<ContextRecord>();
    GeneratorParameters& g = ctx->SenderCnx[0].Generator;
    nv::ValueGeneratorState st;
    Fixture() { ctx->UnitaryMode = 1; }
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
    EXPECT_EQ(f.Sizes(9), (std::vector<int32_t>{10, 15, 20, 25, 20, 15, 10, 15, 20}));
}

TEST(PacketSize, AlternatedStartsWithSecondWhenFirstIsZero) {
    Fixture f;
    f.g.SizeMode = MODE_ALTERNATED;
    f.g.SizeAlternateFirst = 0;
    f.g.SizeAlternateSecond = 99;
    EXPECT_EQ(f.Sizes(3), (std::vector<int32_t>{99, 0, 99}));
}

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

TEST(PacketSize, RandomizedIsModuloOfTheSpan) {
    Fixture f;
    nvtest::FakeRandom rnd;
    nv::ScopedRandomSource scope(&rnd);
    f.g.SizeMode = MODE_RANDOMIZED;
    f.g.SizeRandomMin = 128;
    f.g.SizeRandomMax = 1460;
    rnd.rands = {0, 1331, 1332, 32767};
    EXPECT_EQ(f.Sizes(4), (std::vector<int32_t>{128, 1459, 128, 128 + 32767 % 1332}));
    // Empty range and wide ranges that cannot overflow.
    f.g.SizeRandomMax = 128;
    EXPECT_EQ(f.Sizes(1)[0], 0);
    f.g.SizeRandomMin = -2147483647;
    f.g.SizeRandomMax = 2147483647;
    rnd.rands = {5};
    EXPECT_EQ(f.Sizes(1)[0], 0);  // negative result -> 0
}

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
    EXPECT_EQ(f.Fills(3), "AyA");
    f.g.FillRandomMax = 0x41;
    EXPECT_EQ(f.Fills(1), std::string(1, '\0'));
    f.g.FillMode = 9;
    EXPECT_EQ(f.Fills(1), std::string(1, '\0'));
}

}  // namespace
