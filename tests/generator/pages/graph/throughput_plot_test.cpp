/*
 * Checks the throughput plot's geometry and text functions on a 660 × 262 area. ComputeScale turns
 * a scale setting into a range. BuildCurve averages ring samples in groups of n into
 * two-pixel-wide points, each with a clipped flag, and FirstSampleIndex places the oldest drawn
 * group in the ring. GridRows, VerticalLines, BuildPlot, ScaleLabels, ScaleValue and TimeUnitText
 * give the grid, the curves with their pens, and the texts. Rings holds a RuntimeStatistics whose
 * history rings the tests fill before each call. Samples enter in bits per second and user scale
 * bounds in kb/s.
 */
#include "generator/pages/graph/throughput_plot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "generator/config/context_defaults.h"

namespace {

using namespace nv::graph;

// G 660 x 262: H = 260, two pixels per point, grid rows 26 apart.
constexpr PlotArea kG{0, 0, 660, 262};
// Clipped points never reach this row: they stop at kTop + 2, as the cases below expect.
constexpr int kTop = 0;
// 260 is the plot height named above; silent, NaN and zero-from-zero samples all land on this
// line.
constexpr int kBottom = 260;  // B - 2
// Half of 260: where any value at the middle of its scale's range is drawn.
constexpr int kMid = 130;

// Unit-system argument of ComputeScale, ScaleLabels and ScaleValue: 0 labels in kb/s, Mb/s and
// Gb/s, and 1 labels in Kib/s, Mib/s and Gib/s, dividing by 1024.
constexpr int kDecimal = 0;
constexpr int kBinary = 1;

// Keeps one RuntimeStatistics on the heap. Fill writes a value into all HISTORY_SAMPLES slots of a
// ring, so a checked point does not depend on the write position.
struct Rings {
    std::unique_ptr<RuntimeStatistics> st = std::make_unique<RuntimeStatistics>();
    void Fill(double* ring, double v) { std::fill(ring, ring + HISTORY_SAMPLES, v); }
};

// Builds a curve from a single ring on kG, where pos is the ring's write position and n the number
// of samples averaged per point.
Curve One(const double* ring, int pos, int n, const ScaleRange& scale, Pen pen = {kTxColor, 1, false}) {
    return BuildCurve({{ring}, 1}, pos, n, kG, scale, pen);
}

TEST(ThroughputPlot, PointsFollowTheScaleAndClipInRedAtBothEdges) {
    // Fixed 10 Mb/s scale: its minimum and maximum arguments 1 and 5 play no part, since 5 Mb/s
    // still lands at mid-height.
    const ScaleRange tenMb = ComputeScale(10, 1, 5, kDecimal);
    const ScaleRange user = ComputeScale(nv::kGraphScaleUser, 1000, 3000, kDecimal);  // 1 to 3 Mb/s
    // The same user scale from 0: a zero sample sits on the bottom line without the clip flag,
    // unlike values at or below a positive minimum.
    const ScaleRange userFromZero = ComputeScale(nv::kGraphScaleUser, 0, 3000, kDecimal);
    struct Case {
        const char* what;
        ScaleRange scale;
        double v;
        int y;
        bool clipped;
    } cases[] = {
        {"5 Mb/s on 10 Mb/s", tenMb, 5e6, kMid, false},
        {"10 Mb/s reaches the top edge", tenMb, 10e6, kTop + 2, true},
        {"above the top", tenMb, 20e6, kTop + 2, true},
        {"a silent second", tenMb, -1.0, kBottom, false},
        {"zero with minimum 0", userFromZero, 0, kBottom, false},
        {"below a positive minimum", user, 0.5e6, kBottom, true},
        {"at a positive minimum", user, 1e6, kBottom, true},
        {"2 Mb/s on 1..3 Mb/s", user, 2e6, kMid, false},
        {"10 Gb/s on 10 Mb/s", tenMb, 1e10, kTop + 2, true},
        {"beyond any int", tenMb, 1e300, kTop + 2, true},
        {"not a number", tenMb, std::numeric_limits<double>::quiet_NaN(), kBottom, false},
    };
    // Each case fills the whole ring, so points 1, 164 and 328 show the same value whatever groups
    // they average.
    Rings r;
    for (const Case& c : cases) {
        r.Fill(r.st->TotalTxHistory, c.v);
        const Curve curve = One(r.st->TotalTxHistory, 500, 1, c.scale);
        for (int j : {1, 164, 328}) {
            EXPECT_EQ(curve.points[j].y, c.y) << c.what << " point " << j;
            EXPECT_EQ(curve.points[j].clipped, c.clipped) << c.what;
        }
    }
}

TEST(ThroughputPlot, PointsAreMeansOfTheLastCompleteGroupsAndMoveTwoPixelsEach) {
    Rings r;
    double* ring = r.st->TotalTxHistory;
    const ScaleRange scale = ComputeScale(10, 1, 5, kDecimal);
    // Every second alternates 4 and 6 Mb/s: the mean of 2 lies at mid-height;
    // one sample of 300 Mb/s per 60 gives 5 Mb/s too.
    for (int i = 0; i < HISTORY_SAMPLES; ++i) ring[i] = i % 2 ? 6e6 : 4e6;
    // Position 1000 with n = 2: each point averages one 4 and one 6 Mb/s second, (4 + 6) / 2 = 5
    // Mb/s, half of the 10 Mb/s scale.
    Curve c = One(ring, 1000, 2, scale);
    for (int j = 0; j < kPlotPoints; ++j) {
        EXPECT_EQ(c.points[j].y, kMid) << j;
        EXPECT_EQ(c.points[j].x, 2 * j) << "last point at L + 328 W / 330";
    }
    // Spikes sit at indices 7, 67, 127 and so on, so each group of 60 starting at a multiple of 60
    // holds exactly one of them: a mean of 300 / 60 = 5 Mb/s.
    for (int i = 0; i < HISTORY_SAMPLES; ++i) ring[i] = i % 60 == 7 ? 300e6 : 0.0;
    c = One(ring, 1200, 60, scale);
    EXPECT_EQ(c.points[0].y, kMid);
    EXPECT_EQ(c.points[328].y, kMid);
    // The same ring with one second per point: spikes clipped at the top,
    // the rest on the bottom line: a change of n regroups the whole plot.
    c = One(ring, 1200, 1, scale);
    // With pos 1200 and one sample per point, the 329 drawn samples are 871 to 1199, which hold
    // the five spikes 907, 967, 1027, 1087 and 1147.
    EXPECT_EQ(std::count_if(c.points.begin(), c.points.end(), [](const CurvePoint& p) { return p.clipped; }), 5);
}

TEST(ThroughputPlot, LastPointEndsWithTheLastCompleteGroupAcrossTheRingsEnd) {
    struct Case {
        int pos;
        int n;
        int first;
    } cases[] = {{0, 1, 19471}, {100, 2, 19242}, {101, 2, 19242}, {59, 60, 60}, {19799, 60, 0}, {19799, 1, 19470}};
    // The first drawn sample is the start of the last complete group, pos - pos % n, minus 329
    // groups of n, wrapped into the ring. Pos 100 with n 2 gives 100 - 658, which wraps to 19242.
    // Pos 101 gives the same, since sample 100 starts an unfinished group. Pos 19799 with n 60
    // gives 19740 - 19740 = 0.
    for (const Case& c : cases) EXPECT_EQ(FirstSampleIndex(c.pos, c.n), c.first) << c.pos << "/" << c.n;

    Rings r;
    double* ring = r.st->TotalTxHistory;
    const ScaleRange scale = ComputeScale(10, 1, 5, kDecimal);
    for (auto [pos, n] : {std::pair{101, 2}, std::pair{10, 3}, std::pair{5, 60}}) {
        r.Fill(ring, 0);
        const int groupEnd = pos - pos % n;  // first sample of the group still filling
        // The n samples just before groupEnd form the last complete group at 20 Mb/s, clipped on
        // the 10 Mb/s scale. When groupEnd is 0, as for pos 5 with n 60, they wrap back across
        // index 0 to the ring's end.
        for (int t = 1; t <= n; ++t) ring[(groupEnd - t + HISTORY_SAMPLES) % HISTORY_SAMPLES] = 20e6;
        for (int t = groupEnd; t < pos; ++t) ring[t] = 1e9;  // not drawn yet
        const Curve c = One(ring, pos, n, scale);
        // Only the last point shows the 20 Mb/s group, and the 1 Gb/s unfinished group is ignored;
        // the zero group before it sits on the bottom line.
        EXPECT_TRUE(c.points[328].clipped) << pos << "/" << n;
        EXPECT_EQ(c.points[328].y, kTop + 2);
        EXPECT_FALSE(c.points[327].clipped) << pos << "/" << n;
        EXPECT_EQ(c.points[327].y, kBottom);
    }
}

TEST(ThroughputPlot, GridRowsAndMovingVerticalLines) {
    // Row 9 computes as 233.99... in real numbers and lands one pixel up.
    const std::array<int, kGridLines> rows{0, 26, 52, 78, 104, 130, 156, 182, 208, 233, 260};
    EXPECT_EQ(GridRows(kG, ComputeScale(10, 1, 5, kDecimal)), rows);
    // A binary user scale and the 10 Gb/s binary scale must still span 0 to 260 pixels, with each
    // row within one pixel of 26 × i.
    for (const ScaleRange& s : {ComputeScale(nv::kGraphScaleUser, 3, 7, kBinary), ComputeScale(10000, 0, 0, kBinary)}) {
        const std::array<int, kGridLines> other = GridRows(kG, s);
        EXPECT_EQ(other[0], kTop);
        EXPECT_EQ(other[10], kBottom) << "the last line lies at B - 2";
        for (int i = 0; i < kGridLines; ++i) EXPECT_NEAR(other[i], 26 * i, 1) << i;
    }

    struct Case {
        int pos;
        int n;
        int first;
        std::size_t count;
    } cases[] = {{0, 1, 0, 12}, {1, 1, 58, 11}, {2, 1, 56, 11}, {29, 1, 2, 11}, {30, 1, 0, 12}, {4, 2, 56, 11}};
    // Vertical lines are 60 pixels (30 points) apart and shift two pixels left for each completed
    // group, wrapping every 30 groups. Pos 1 with n 1 starts at 58; pos 4 with n 2 is two groups
    // in, so 56; pos 30 returns to 0. Starting at 0, the lines reach x = 660 and number 12;
    // otherwise there are 11.
    for (const Case& c : cases) {
        const std::vector<int> xs = VerticalLines(kG, c.pos, c.n);
        ASSERT_EQ(xs.size(), c.count) << c.pos;
        EXPECT_EQ(xs[0], c.first) << c.pos << ": one point (2 pixels) left per graph step";
        for (std::size_t i = 1; i < xs.size(); ++i) EXPECT_EQ(xs[i] - xs[i - 1], 60);
    }
}

TEST(ThroughputPlot, CurvesAndPensFollowSideSumAndSelection) {
    Rings r;
    auto ctx = std::make_unique<ContextRecord>();
    nv::FillContextDefaults(*ctx);
    struct Case {
        int32_t side;
        uint8_t sum;
        uint8_t tx;
        std::vector<Pen> pens;
    } cases[] = {
        {0, 1, 1, {{kRxColor, 1, false}, {kTxColor, 1, false}}},
        {9, 0, 0, {{kRxColor, 1, false}, {kTxColor, 1, false}}},
        {1, 1, 1, {{kTxColor, 1, false}}},
        {2, 1, 0, {{kRxColor, 1, false}}},
        {1, 0, 1, {{kCnxColors[0], 2, false}, {kCnxColors[0], 1, true}, {kCnxColors[7], 1, true}}},
        {2, 0, 1, {{kCnxColors[1], 2, false}}},
    };
    // Ticks connections 0, 8 and 15 on side 1 and connection 1 on side 2 for the per-connection
    // cases.
    ctx->GraphSelection[1][0] = ctx->GraphSelection[1][8] = ctx->GraphSelection[1][15] = 1;
    ctx->GraphSelection[2][1] = 1;
    // Side 0 and the out-of-range side 9 both give the total Rx and Tx curves. With the sum there
    // is one curve: Tx for side 1 with GraphShowTx set, Rx for side 2 without it. Without the sum,
    // each ticked connection gets its own pen. Connections 8 and 15 reuse the colours of 0 and 7
    // at width 1 with the pen's last field set.
    for (const Case& c : cases) {
        ctx->GraphSource = c.side;
        ctx->GraphSumAll = c.sum;
        ctx->GraphShowTx = c.tx;
        const Plot plot = BuildPlot(*ctx, *r.st, kG, kDecimal);
        ASSERT_EQ(plot.curves.size(), c.pens.size()) << c.side;
        for (std::size_t i = 0; i < c.pens.size(); ++i) EXPECT_EQ(plot.curves[i].pen, c.pens[i]) << c.side << " " << i;
    }
    // The sum adds the 16 connections of the side, ticked or not.
    ctx->GraphSource = 2;
    ctx->GraphSumAll = 1;
    ctx->GraphShowTx = 0;
    for (auto& h : r.st->ReceiverCnxHistory) r.Fill(h.RxHistory, 0.25e6);
    // Connection 3's Tx ring at 9 Mb/s must stay out of a sum drawn from Rx rings. On the 10 Mb/s
    // scale, 4 Mb/s sits 104 pixels above 260, at 156.
    r.Fill(r.st->ReceiverCnxHistory[3].TxHistory, 9e6);
    EXPECT_EQ(BuildPlot(*ctx, *r.st, kG, kDecimal).curves[0].points[100].y, 26 * 6) << "16 x 0.25 Mb/s = 4 Mb/s";
}

TEST(ThroughputPlot, DamagedSettingsNeverLeaveTheRingsOrTheScale) {
    Rings r;
    auto ctx = std::make_unique<ContextRecord>();
    nv::FillContextDefaults(*ctx);
    r.Fill(r.st->TotalTxHistory, 5e6);
    struct Case {
        uint32_t refresh;
        int32_t scale, min, max, pos;
    } cases[] = {{0, 10, 1, 5, 0},      {61, 10, 1, 5, 19799},          {4000000000u, 7, 1, 5, -5},
                 {2, -1, 9, 9, 40000}, {2, -1, 3000, 1000, 7},          {2, -1, -2147483647 - 1, 2147483647, 1}};
    // The cases mix a zero, a 61 and a huge refresh time, an unknown scale 7, and user bounds that
    // are equal, reversed or at the int32 extremes. Ring positions are below 0, at the last slot
    // or far past the end.
    for (const Case& c : cases) {
        ctx->GraphRefreshTime = c.refresh;
        ctx->GraphScale = c.scale;
        ctx->GraphUserMin = c.min;
        ctx->GraphUserMax = c.max;
        r.st->HistoryPos = c.pos;
        const Plot plot = BuildPlot(*ctx, *r.st, kG, kDecimal);
        for (const Curve& curve : plot.curves) {
            for (const CurvePoint& p : curve.points) ASSERT_TRUE(p.y >= kTop && p.y <= kBottom) << c.scale;
        }
        // Scale 10, the unknown scale 7 and user scales with min >= max all draw on 10 Mb/s, where
        // the 5 Mb/s ring sits at mid-height. The extreme user case only has to stay within the
        // plot.
        if (c.scale != -1 || c.min >= c.max) {
            EXPECT_EQ(plot.curves[1].points[5].y, kMid) << "drawn on 10 Mb/s";
        }
    }
    // The widest user scale in binary units holds 10 Gb/s without overflow.
    const ScaleRange widest = ComputeScale(nv::kGraphScaleUser, 0, 10'485'760, kBinary);
    // 10,485,760 × 1024 = 10,737,418,240, far above the int32 maximum of 2,147,483,647, so the
    // range cannot pass through an int32.
    EXPECT_DOUBLE_EQ(widest.range, 10'485'760.0 * 1024);
    r.Fill(r.st->TotalTxHistory, widest.range / 2);
    // Position 0 with n 1 wraps all drawn samples to the ring's end. The ring is full at half the
    // range, so point 9 sits at mid-height.
    EXPECT_EQ(One(r.st->TotalTxHistory, 0, 1, widest).points[9].y, kMid);
}

TEST(ThroughputPlot, ScaleLabelsOfEveryScaleInBothUnitSystems) {
    using L = std::array<std::string, 6>;
    struct Case {
        int32_t scale, min, max;
        int unit;
        L labels;
    } cases[] = {
        {10, 1, 5, kDecimal, {"10 Mb/s", "8 Mb/s", "6 Mb/s", "4 Mb/s", "2 Mb/s", "0 Mb/s"}},
        {100, 1, 5, kDecimal, {"100 Mb/s", "80 Mb/s", "60 Mb/s", "40 Mb/s", "20 Mb/s", "0 Mb/s"}},
        {1000, 1, 5, kDecimal, {"1 Gb/s", "800 Mb/s", "600 Mb/s", "400 Mb/s", "200 Mb/s", "0 Mb/s"}},
        {10000, 1, 5, kDecimal, {"10 Gb/s", "8 Gb/s", "6 Gb/s", "4 Gb/s", "2 Gb/s", "0 Gb/s"}},
        {10, 1, 5, kBinary, {"10 Mib/s", "8 Mib/s", "6 Mib/s", "4 Mib/s", "2 Mib/s", "0 Mib/s"}},
        {100, 1, 5, kBinary, {"100 Mib/s", "80 Mib/s", "60 Mib/s", "40 Mib/s", "20 Mib/s", "0 Mib/s"}},
        {1000, 1, 5, kBinary, {"1 Gib/s", "800 Mib/s", "600 Mib/s", "400 Mib/s", "200 Mib/s", "0 Mib/s"}},
        {10000, 1, 5, kBinary, {"10 Gib/s", "8 Gib/s", "6 Gib/s", "4 Gib/s", "2 Gib/s", "0 Gib/s"}},
        {-1, 1000, 3000, kDecimal, {"3.00 Mb/s", "2.60 Mb/s", "2.20 Mb/s", "1.80 Mb/s", "1.40 Mb/s", "1.00 Mb/s"}},
        {-1, 0, 5, kDecimal, {"5.00 kb/s", "4.00 kb/s", "3.00 kb/s", "2.00 kb/s", "1.00 kb/s", "0.00 kb/s"}},
        {-1, 0, 10'485'760, kBinary,
         {"10.00 Gib/s", "8.00 Gib/s", "6.00 Gib/s", "4.00 Gib/s", "2.00 Gib/s", "0.00 Kib/s"}},
        {-1, 500, 1500, kBinary, {"1.46 Mib/s", "1.27 Mib/s", "1.07 Mib/s", "900.00 Kib/s", "700.00 Kib/s",
                                  "500.00 Kib/s"}},
    };
    // Six labels run from top to bottom: fixed scales print whole numbers, user scales two
    // decimals. User 1000 to 3000 kb/s steps down 400 kb/s per label. In binary, 1500 kb/s reads
    // 1500 / 1024 = 1.46 Mib/s, while 900 stays in Kib/s because the unit changes at 1000, not at
    // 1024.
    for (const Case& c : cases) EXPECT_EQ(ScaleLabels(c.scale, c.min, c.max, c.unit), c.labels) << c.scale;
}

TEST(ThroughputPlot, ScaleValueSwitchesUnitAtTheSameThresholdsInBothSystems) {
    struct Case {
        double kbps;
        int unit;
        double value;
        const char* word;
    } cases[] = {{999, kDecimal, 999, "kb/s"},           {1000, kDecimal, 1, "Mb/s"},
                 {999'999, kDecimal, 999.999, "Mb/s"},   {1'000'000, kDecimal, 1, "Gb/s"},
                 {999, kBinary, 999, "Kib/s"},           {1000, kBinary, 1000 / 1024.0, "Mib/s"},
                 {1'000'000, kBinary, 1e6 / 1024 / 1024, "Gib/s"}};
    // The unit changes at 1000 and at 1,000,000 kb/s in both systems and only the divisor differs,
    // so 1000 kb/s in binary is 1000 / 1024 ≈ 0.977 Mib/s.
    for (const Case& c : cases) {
        const ScaledValue v = ScaleValue(c.kbps, c.unit);
        EXPECT_DOUBLE_EQ(v.value, c.value) << c.kbps << " " << c.unit;
        EXPECT_STREQ(v.unit, c.word) << c.kbps << " " << c.unit;
    }
}

TEST(ThroughputPlot, TimeUnitText) {
    // One unit is 30 times the argument in seconds, and the whole graphic 330 times: 2 gives 60 s
    // and 660 s, 60 gives 1800 s and 19800 s, shown as 5 h 30 mn.
    EXPECT_EQ(TimeUnitText(2), "One unit is 1 mn 00 s (Total time represented on the graphic: 11 mn 00 s)");
    EXPECT_EQ(TimeUnitText(60), "One unit is 30 mn 00 s (Total time represented on the graphic: 5 h 30 mn)");
    EXPECT_EQ(TimeUnitText(1), "One unit is 30 s (Total time represented on the graphic: 5 mn 30 s)");
}

}  // namespace
