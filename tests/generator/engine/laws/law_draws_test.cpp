#include "generator/engine/laws/law_draws.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <thread>
#include <vector>

#include "tests/generator/engine/laws/fake_random.h"

namespace {

LawGenerator Law(uint32_t type, double a, double b) {
    LawGenerator g{};
    g.Type = type;
    g.A = a;
    g.B = b;
    return g;
}

struct RangeCase {
    uint32_t type;
    double a, b;
    uint64_t min, max;
};

TEST(LawRange, MinimumAndMaximumByKind) {
    const RangeCase cases[] = {
        {LAW_UNIFORM, 10, 20, 10, 20},
        {LAW_UNIFORM, 1000, 5000, 1000, 5000},
        {LAW_EXPONENTIAL, 0.1, 0, 0, 103},
        {LAW_EXPONENTIAL, 1, 0, 0, 10},
        {LAW_PARETO, 10, 3, 10, 999},
        {LAW_GAUSS, 100, 10, 0, 170},
        {LAW_GAUSS, -500, 10, 0, 0},                                       // negative maximum is raised to 0
        {LAW_UNIFORM, -5, -1, 0, 0},                                       // negative bounds are raised to 0
        {7, 10, 20, 0, 0},                                                 // unknown kind
        {LAW_EXPONENTIAL, 0, 0, 0, std::numeric_limits<uint64_t>::max()},  // infinite
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " a " << c.a << " b " << c.b);
        const LawGenerator g = Law(c.type, c.a, c.b);
        EXPECT_EQ(GetLawMinimum(g), c.min);
        EXPECT_EQ(GetLawMaximum(g), c.max);
    }
}

TEST(LawDraw, UniformSpansAlphaToBetaPlusHalf) {
    nvtest::FakeRandom rnd;
    nv::ScopedRandomSource scope(&rnd);
    rnd.rands = {0, 32767, 16383};
    const LawGenerator g = Law(LAW_UNIFORM, 10, 20);
    EXPECT_DOUBLE_EQ(DrawLawValue(g), 10.5);
    EXPECT_DOUBLE_EQ(DrawLawValue(g), 20.5);
    EXPECT_DOUBLE_EQ(DrawLawValue(g), 10 + 10.0 * 16383 / 32767 + 0.5);
}

TEST(LawDraw, ExponentialRedrawsZeroAndHitsItsMaximum) {
    nvtest::FakeRandom rnd;
    nv::ScopedRandomSource scope(&rnd);
    rnd.rands = {0, 0, 1, 32767};
    const LawGenerator g = Law(LAW_EXPONENTIAL, 0.1, 0);
    const double top = DrawLawValue(g);  // two zeros skipped, R = 1
    EXPECT_DOUBLE_EQ(top, std::log(32767.0) / 0.1 + 0.5);
    EXPECT_EQ(uint64_t(top - 0.5), GetLawMaximum(g));
    EXPECT_DOUBLE_EQ(DrawLawValue(g), 0.5);  // R = 32767: -ln(1) = 0
}

TEST(LawDraw, ParetoRedrawsOneAndStartsAtScale) {
    nvtest::FakeRandom rnd;
    nv::ScopedRandomSource scope(&rnd);
    rnd.rands = {0, 32767, 32767, 16384};
    const LawGenerator g = Law(LAW_PARETO, 10, 3);
    EXPECT_DOUBLE_EQ(DrawLawValue(g), 10.5);
    const double u = 16384 / 32767.0;
    EXPECT_DOUBLE_EQ(DrawLawValue(g), 10 * std::exp(-std::log(1 - u) / 3) + 0.5);
}

TEST(LawDraw, UnknownKindAndDegenerateParametersGiveFiniteValues) {
    nvtest::FakeRandom rnd;
    nv::ScopedRandomSource scope(&rnd);
    rnd.rands = {32767};
    EXPECT_EQ(DrawLawValue(Law(9, 10, 20)), 0.0);
    // lambda 0 with R = 32767 is 0/0: no NaN may reach the callers.
    const double v = DrawLawValue(Law(LAW_EXPONENTIAL, 0, 0));
    EXPECT_TRUE(std::isfinite(v));
    rnd.rands = {1};
    EXPECT_EQ(DrawLawValue(Law(LAW_EXPONENTIAL, 0, 0)), std::numeric_limits<double>::max());
    EXPECT_EQ(DrawLawValue(Law(LAW_UNIFORM, -10, -5)), 0.0);
}

struct GaussCase {
    uint32_t u;
    int32_t expected;  // average 100, deviation 10
};

TEST(GaussDraw, TableAndTailLookups) {
    nvtest::FakeRandom rnd;
    nv::ScopedRandomSource scope(&rnd);
    const GaussCase cases[] = {
        {0x7FFFFFFFu, 100},  // z = 0
        {0xD75F6FD1u, 110},  // table entry 100 exactly: z = 1.00
        {0xFFFFFFFFu, 170},  // last tail entry: z = 7
        {0x00000000u, 30},   // mirrored: z = 7 below the average
        {0xFFAACD9Du, 130},  // first tail entry: z = 3.0
        {0xFFDF3B63u, 133},  // z = 3.291 -> 100.5 + 32.91
        {~0xD75F6FD1u, 90},  // mirrored table entry: 100.5 - 10
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.u);
        rnd.rand32s = {c.u};
        EXPECT_EQ(GaussDraw(100, 10), c.expected);
    }
}

TEST(GaussDraw, InterpolatesBetweenEntries) {
    nvtest::FakeRandom rnd;
    nv::ScopedRandomSource scope(&rnd);
    // Halfway between entries 0 (0x7FFFFFFF) and 1 (0x810624DC): z = 0.005.
    rnd.rand32s = {0x7FFFFFFFu + (0x810624DCu - 0x7FFFFFFFu) / 2};
    EXPECT_EQ(GaussDraw(0, 1000), 5);
    // Halfway between the tail entries z 3.0 and 3.291.
    rnd.rand32s = {0xFFAACD9Du + (0xFFDF3B63u - 0xFFAACD9Du) / 2};
    EXPECT_NEAR(GaussDraw(0, 1000), 3146, 1);
    // Above the main table's last entry the table is extrapolated up to 3.0.
    rnd.rand32s = {0xFFAACD9Cu};
    const int32_t v = GaussDraw(0, 1000);
    EXPECT_GE(v, 2990);
    EXPECT_LE(v, 3000);
}

TEST(LawDraw, GaussRetriesNegativesAndEndsOnHopelessLaws) {
    nvtest::FakeRandom rnd;
    nv::ScopedRandomSource scope(&rnd);
    rnd.rand32s = {0x00000000u, 0xFFFFFFFFu};  // 5 - 70 < 0, then 5 + 70
    EXPECT_DOUBLE_EQ(DrawLawValue(Law(LAW_GAUSS, 5, 10)), 75.5);
    rnd.rand32s = {0xFFFFFFFFu};  // every draw is negative
    EXPECT_DOUBLE_EQ(DrawLawValue(Law(LAW_GAUSS, -1000, 10)), 0.5);
    rnd.rand32s = {0xFFFFFFFFu};  // out of the 32-bit range: no overflow
    EXPECT_EQ(GaussDraw(1e300, 1), std::numeric_limits<int32_t>::max());
}

TEST(LawProbability, MatchesTheFormulas) {
    EXPECT_NEAR(ParetoValueProbability(3, 10, 1, 10), 1 - std::pow(10 / 10.5, 3), 1e-12);
    EXPECT_NEAR(ParetoValueProbability(3, 10, 1, 10), 0.136, 0.001);
    EXPECT_NEAR(ParetoValueProbability(3, 10, 1, 20), std::pow(10 / 19.5, 3) - std::pow(10 / 20.5, 3), 1e-12);
    EXPECT_NEAR(ExponentialValueProbability(0.1, 1, 0), 1 - std::exp(-0.05), 1e-12);
    EXPECT_NEAR(ExponentialValueProbability(0.1, 1, -3), 1 - std::exp(-0.05), 1e-12);
    EXPECT_NEAR(ExponentialValueProbability(0.1, 1, 5), std::exp(-0.45) - std::exp(-0.55), 1e-12);
    EXPECT_NEAR(GaussValueDensity(100, 10, 1, 100), 1 / (std::sqrt(2 * M_PI) * 10), 1e-12);
    EXPECT_NEAR(GaussValueDensity(100, 10, 1, 110), std::exp(-0.5) / (std::sqrt(2 * M_PI) * 10), 1e-12);
    // The flag changes nothing.
    EXPECT_EQ(ExponentialValueProbability(0.2, 0, 7), ExponentialValueProbability(0.2, 1, 7));
}

TEST(LawDraw, DefaultSourceIsSeededOncePerThread) {
    // Draws in a row differ (no re-seeding from the tick before each draw),
    // and two threads draw independently.
    std::set<int> seen;
    for (int i = 0; i < 50; ++i) seen.insert(SeededRand());
    EXPECT_GT(seen.size(), 40u);
    int other[50];
    std::thread t([&] {
        for (int& v : other) v = SeededRand();
    });
    t.join();
    for (int v : other) {
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 32767);
    }
}

struct SequenceCase {
    LawGenerator law;
    double mean, spread;
    double spreadTolerance;  // relative; the sample spread of a heavy tail swings widely
    double lagTolerance;     // one extreme pair moves a heavy tail's estimate; a clock ramp gives near 1
};

// Draws taken back to back, as a per-packet law does, are independent: no
// ramp from a clock, and each law keeps its mean and spread.
TEST(LawDraw, BackToBackDrawsAreUncorrelatedAndKeepTheirLaw) {
    const SequenceCase cases[] = {
        {Law(LAW_UNIFORM, 1000, 5000), 3000.5, 4000 / std::sqrt(12.0), 0.1, 0.1},
        // The sample spread of 2,000 draws of a long tail swings by about 3 %
        // (exponential) and 10 % (Pareto of shape 5): only a gross error fails.
        {Law(LAW_EXPONENTIAL, 0.01, 0), 100.5, 100, 0.15, 0.15},
        {Law(LAW_PARETO, 10, 5), 12.5 + 0.5, 10.0 / 4 * std::sqrt(5.0 / 3), 0.45, 0.15},
        {Law(LAW_GAUSS, 200000, 30000), 200001, 30000, 0.1, 0.1},
    };
    constexpr int kDraws = 2000;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.law.Type);
        std::vector<double> v(kDraws);
        for (double& d : v) d = DrawLawValue(c.law);
        double mean = 0;
        for (double d : v) mean += d;
        mean /= kDraws;
        double var = 0, lag = 0;
        for (int i = 0; i < kDraws; ++i) {
            var += (v[i] - mean) * (v[i] - mean);
            if (i + 1 < kDraws) lag += (v[i] - mean) * (v[i + 1] - mean);
        }
        const double spread = std::sqrt(var / (kDraws - 1));
        EXPECT_NEAR(lag / var, 0.0, c.lagTolerance);
        EXPECT_NEAR(mean, c.mean, 5 * c.spread / std::sqrt(double(kDraws)));
        EXPECT_NEAR(spread, c.spread, c.spreadTolerance * c.spread);
    }
}

}  // namespace
