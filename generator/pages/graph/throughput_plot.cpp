/*
 * Turns the context record's graph settings and the runtime throughput histories into plot
 * geometry (grid rows, scrolling vertical lines, and curves of pixel points with clip flags) and
 * into the scale and time texts. BuildPlot is the entry point. It clamps the refresh time n,
 * computes the scale range, and adds one curve per shown series through BuildCurve. BuildCurve
 * averages groups of n history samples, starting at FirstSampleIndex. Positions in the circular
 * history are always wrapped by HISTORY_SAMPLES, and no function here keeps state between calls.
 */
#include "generator/pages/graph/throughput_plot.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "generator/format/value_text.h"
#include "generator/resources/string_table.h"

namespace nv::graph {
namespace {

constexpr int kStringTimeUnit = 218;
constexpr int kGraphColumns = 330;   // W / 330 pixels per point
constexpr int kGridEvery = 30;       // points between two vertical lines
constexpr int kVerticalSpacing = 11;  // W / 11 pixels between two vertical lines

// Tops of the four fixed scales in kb/s (decimal) and Kib/s (binary).
struct FixedScale {
    int32_t scale;
    double top[2];
};
// Each row pairs a scale code with its top in decimal and in binary, so the 1000 row gives
// 1'000'000 when usedUnit is 0 and 1'048'576 otherwise.
constexpr FixedScale kFixedScales[] = {{10, {10'000, 10'240}},
                                       {100, {100'000, 102'400}},
                                       {1000, {1'000'000, 1'048'576}},
                                       {10000, {10'000'000, 10'485'760}}};

int Binary(int usedUnit) { return usedUnit != 0 ? 1 : 0; }

double FixedTop(int32_t scale, int usedUnit) {
    for (const auto& f : kFixedScales)
        if (f.scale == scale) return f.top[Binary(usedUnit)];
    // A scale code that is not in the table, the user-defined code included, falls back to the 10
    // top; ComputeScale then replaces it for a valid user range.
    return kFixedScales[0].top[Binary(usedUnit)];
}

int NormalisedPos(int pos) {
    pos %= HISTORY_SAMPLES;
    // The % operator can give a negative result, so it is shifted back into range: -1 becomes
    // HISTORY_SAMPLES - 1.
    return pos < 0 ? pos + HISTORY_SAMPLES : pos;
}

// A row inside the plot for a real y, NaN included (it goes to the bottom).
int Row(double y, const PlotArea& g) {
    const double bottom = g.bottom - 2;
    // The test is written as !(y < bottom) so that NaN also fails it and is sent to the bottom
    // row.
    if (!(y < bottom)) return g.bottom - 2;
    return static_cast<int>(std::max(y, static_cast<double>(g.top)));
}

std::string Fixed2(double v) {
    // Fixed notation prints every integer digit of a double, up to about 309, so the buffer is
    // sized well above that.
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    return std::string(buf, r.ptr);
}

}  // namespace

ScaleRange ComputeScale(int32_t graphScale, int32_t userMin, int32_t userMax, int usedUnit) {
    const double u = usedUnit != 0 ? 1024.0 : 1000.0;
    double top = FixedTop(graphScale, usedUnit);
    double bottom = 0;
    // An empty or inverted user range (userMax <= userMin) keeps the fixed fallback top with a
    // zero base. The difference is taken in double so that the subtraction cannot overflow int32.
    if (graphScale == kGraphScaleUser && static_cast<double>(userMax) - userMin > 0) {
        top = userMax;
        bottom = userMin;
    }
    // Example: user scale 200..1200 in binary gives range 1000*1024 = 1'024'000 and base 204'800,
    // with positiveMinimum set because the base is above 0.
    return ScaleRange{(top - bottom) * u, bottom * u, bottom > 0};
}

int PlotRefreshTime(uint32_t graphRefreshTime) {
    // A refresh time of 0 becomes 1, so that every later division by n is defined.
    return static_cast<int>(std::clamp<uint32_t>(graphRefreshTime, 1, kMaxRefreshTime));
}

int PlotSide(int32_t graphSource) {
    return graphSource == kGraphSourceSender || graphSource == kGraphSourceReceiver ? graphSource : kGraphSourceBoth;
}

int FirstSampleIndex(int pos, int n) {
    n = std::clamp(n, 1, kMaxRefreshTime);
    pos = NormalisedPos(pos);
    // The index is first moved back to a multiple of n and then back kPlotPoints groups. For pos
    // 10 and n 3 the groups end before index 9, so the unfinished group at 9..10 is not shown.
    return (pos + HISTORY_SAMPLES - kPlotPoints * n - pos % n) % HISTORY_SAMPLES;
}

Pen CnxPen(int cnx) {
    const int c = std::clamp(cnx, 0, 15);
    // Connections 0-7 take their own colour at width 2. Connections 8-15 reuse colours 0-7 at
    // width 1 with the third flag set, so 11 gets colour 3.
    return c < 8 ? Pen{kCnxColors[c], 2, false} : Pen{kCnxColors[c - 8], 1, true};
}

Curve BuildCurve(const CurveSource& source, int pos, int n, const PlotArea& g, const ScaleRange& scale,
                 const Pen& pen) {
    n = std::clamp(n, 1, kMaxRefreshTime);
    Curve curve;
    curve.pen = pen;
    // k is in pixels per history unit, and a zero range flattens every point to the bottom. The
    // step is W/330 pixels per plotted point.
    const double k = scale.range > 0 ? g.Height() / scale.range : 0.0;
    const double step = static_cast<double>(g.Width()) / kGraphColumns;
    const int count = std::clamp(source.count, 0, 16);
    int s = FirstSampleIndex(pos, n);
    double x = g.left;
    for (CurvePoint& point : curve.points) {
        double v = 0;
        for (int t = 0; t < n; ++t) {
            const int index = (s + t) % HISTORY_SAMPLES;
            // With several series the values are summed, not averaged, so a sum-of-all curve shows
            // the total of the connections.
            for (int c = 0; c < count; ++c) v += source.series[c][index];
        }
        if (n != 1) v /= n;
        s = (s + n) % HISTORY_SAMPLES;
        // Example: with a height of 200, base 0, and v at half the range, (v - base) * k is 100,
        // so y is bottom - 102.
        const double y = (g.bottom - 2) - std::trunc((v - scale.base) * k);
        point.x = static_cast<int>(x);
        if (y <= g.top) {
            point.y = g.top + 2;
            point.clipped = true;
        } else if (y >= g.bottom - 2 && scale.positiveMinimum && v <= scale.base) {
            point.y = g.bottom - 2;
            point.clipped = true;
        } else {
            point.y = Row(y, g);
        }
        x += step;
    }
    return curve;
}

std::array<int, kGridLines> GridRows(const PlotArea& g, const ScaleRange& scale) {
    std::array<int, kGridLines> rows{};
    const double k = scale.range > 0 ? g.Height() / scale.range : 0.0;
    // Row i lies i tenths of the height below the top, so a height of 200 gives rows top, top+20,
    // top+40 and so on.
    for (int i = 0; i < kGridLines; ++i) rows[i] = g.top + static_cast<int>(std::trunc(i * (scale.range / 10) * k));
    return rows;
}

std::vector<int> VerticalLines(const PlotArea& g, int pos, int n) {
    n = std::clamp(n, 1, kMaxRefreshTime);
    std::vector<int> columns;
    // Each new group of n samples moves the offset one point to the left, which makes the lines
    // scroll with the curves. W/11 equals 30 point steps of W/330.
    const int offset = (HISTORY_SAMPLES - NormalisedPos(pos) / n) % kGridEvery;
    double x = g.left + static_cast<double>(g.Width()) / kGraphColumns * offset;
    for (int line = 0; line < kMaxVerticalLines; ++line) {
        const int column = static_cast<int>(x);
        if (column > g.right) break;
        columns.push_back(column);
        x += static_cast<double>(g.Width()) / kVerticalSpacing;
    }
    return columns;
}

Plot BuildPlot(const ContextRecord& ctx, const RuntimeStatistics& st, const PlotArea& g, int usedUnit) {
    Plot plot;
    const int n = PlotRefreshTime(ctx.GraphRefreshTime);
    const int pos = st.HistoryPos;
    const ScaleRange scale = ComputeScale(ctx.GraphScale, ctx.GraphUserMin, ctx.GraphUserMax, usedUnit);
    plot.gridRows = GridRows(g, scale);
    plot.verticalLines = VerticalLines(g, pos, n);
    const int side = PlotSide(ctx.GraphSource);
    if (side == kGraphSourceBoth) {
        // The total Rx curve is added before the Tx curve.
        plot.curves.push_back(BuildCurve({{st.TotalRxHistory}, 1}, pos, n, g, scale, {kRxColor, 1, false}));
        plot.curves.push_back(BuildCurve({{st.TotalTxHistory}, 1}, pos, n, g, scale, {kTxColor, 1, false}));
        return plot;
    }
    const CnxHistory* histories = side == kGraphSourceSender ? st.SenderCnxHistory : st.ReceiverCnxHistory;
    const bool tx = ctx.GraphShowTx != 0;
    auto series = [&](int c) { return tx ? histories[c].TxHistory : histories[c].RxHistory; };
    if (ctx.GraphSumAll != 0) {
        CurveSource all;
        for (int c = 0; c < kStatCnxCount; ++c) all.series[c] = series(c);
        all.count = kStatCnxCount;
        plot.curves.push_back(BuildCurve(all, pos, n, g, scale, {tx ? kTxColor : kRxColor, 1, false}));
        return plot;
    }
    for (int c = 0; c < kStatCnxCount; ++c) {
        // Here side is 1 or 2, so this row of GraphSelection belongs to the side being shown.
        if (ctx.GraphSelection[side][c] == 0) continue;
        plot.curves.push_back(BuildCurve({{series(c)}, 1}, pos, n, g, scale, CnxPen(c)));
    }
    return plot;
}

ScaledValue ScaleValue(double kbps, int usedUnit) {
    const double u = usedUnit != 0 ? 1024.0 : 1000.0;
    // The thresholds are decimal in both unit systems. In binary, 1000 gives 1000/1024 = 0.98 with
    // unit word 1.
    if (kbps >= 1'000'000) return {kbps / u / u, RateUnitWord(usedUnit, 2)};
    if (kbps >= 1'000) return {kbps / u, RateUnitWord(usedUnit, 1)};
    return {kbps, RateUnitWord(usedUnit, 0)};
}

std::array<std::string, 6> ScaleLabels(int32_t graphScale, int32_t userMin, int32_t userMax, int usedUnit) {
    const std::string mega = std::string(" ") + RateUnitWord(usedUnit, 1);
    const std::string giga = std::string(" ") + RateUnitWord(usedUnit, 2);
    switch (graphScale) {
        case 10:
            return {"10" + mega, "8" + mega, "6" + mega, "4" + mega, "2" + mega, "0" + mega};
        case 100:
            return {"100" + mega, "80" + mega, "60" + mega, "40" + mega, "20" + mega, "0" + mega};
        case 1000:
            return {"1" + giga, "800" + mega, "600" + mega, "400" + mega, "200" + mega, "0" + mega};
        case 10000:
            return {"10" + giga, "8" + giga, "6" + giga, "4" + giga, "2" + giga, "0" + giga};
        default:
            break;
    }
    // This branch handles the user scale and any other code that is not one of the four fixed
    // scales. Example: 0..1000 decimal gives the values 1000, 800, 600, 400, 200 and 0, so the top
    // label reads 1.00 with unit word 1.
    const double lo = userMin;
    const double d = (static_cast<double>(userMax) - userMin) / 10;
    const double values[6] = {static_cast<double>(userMax), lo + 8 * d, lo + 6 * d, lo + 4 * d, lo + 2 * d, lo};
    std::array<std::string, 6> labels;
    for (int i = 0; i < 6; ++i) {
        const ScaledValue v = ScaleValue(values[i], usedUnit);
        labels[i] = Fixed2(v.value) + " " + v.unit;
    }
    return labels;
}

std::string TimeUnitText(int n) {
    n = std::clamp(n, 1, kMaxRefreshTime);
    // A grid spacing covers 30 points of n seconds each, and the whole plot covers 330 of them.
    // For n = 2, these are 60'000 ms and 660'000 ms, which fill the two text arguments of string
    // 218.
    const std::string unit = DurationText(static_cast<uint64_t>(kGridEvery) * n * 1000);
    const std::string total = DurationText(static_cast<uint64_t>(kGraphColumns) * n * 1000);
    char text[256];
    std::snprintf(text, sizeof text, LoadStringText(kStringTimeUnit), unit.c_str(), total.c_str());
    return text;
}

}  // namespace nv::graph
