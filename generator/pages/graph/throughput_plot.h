#pragma once
// What the throughput graph draws, computed without widgets: the vertical
// scale, the 11 grid rows, the moving vertical lines and the 329 points of
// each curve with the pen of every segment, all in the pixels of the plot
// rectangle. The graph page paints the result as it stands.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "generator/config/context_record.h"
#include "generator/statistics/runtime_statistics.h"
#include "platform/ui/colorref.h"

namespace nv::graph {

inline constexpr int kPlotPoints = 329;
inline constexpr int kGridLines = 11;
inline constexpr int kMaxVerticalLines = 12;
inline constexpr int kMaxRefreshTime = 60;

// Colours of the plot.
inline constexpr COLORREF kGridColor = Rgb(100, 100, 100);
inline constexpr COLORREF kTxColor = Rgb(0, 192, 0);
inline constexpr COLORREF kRxColor = Rgb(255, 255, 0);
inline constexpr COLORREF kClipColor = Rgb(255, 0, 0);
// Connections #01..#08, and again #09..#16 with dotted pens.
inline constexpr COLORREF kCnxColors[8] = {Rgb(255, 255, 255), Rgb(255, 0, 0), Rgb(255, 255, 0), Rgb(0, 255, 0),
                                           Rgb(0, 255, 255),   Rgb(255, 0, 255), Rgb(0, 0, 255), Rgb(192, 192, 192)};

// The plot rectangle G: right and bottom lie just outside it.
struct PlotArea {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }     // W
    int Height() const { return bottom - top - 2; }  // H
};

// The vertical scale in bits per second: range r and base b, and whether
// the user-defined minimum lies above 0.
struct ScaleRange {
    double range = 0;
    double base = 0;
    bool positiveMinimum = false;
};

// The scale of ContextRecord::GraphScale (10, 100, 1000, 10000, or -1 with
// the user's bounds in kb/s or Kib/s). Unknown scales, and user bounds that
// leave no positive range, give the 10 Mb/s scale.
ScaleRange ComputeScale(int32_t graphScale, int32_t userMin, int32_t userMax, int usedUnit);

// Seconds per graph step as the drawing uses it: 1..60.
int PlotRefreshTime(uint32_t graphRefreshTime);
// History side whose selection the page shows: 1 and 2 as they are, 0 for
// any other value.
int PlotSide(int32_t graphSource);

// Index of the first sample of the plot for write position p and n seconds
// per point (the last complete group of n samples before p ends the plot).
int FirstSampleIndex(int pos, int n);

struct Pen {
    COLORREF color = 0;
    int width = 1;
    bool dotted = false;
    bool operator==(const Pen&) const = default;
};
Pen CnxPen(int cnx);

struct CurvePoint {
    int x = 0;
    int y = 0;
    bool clipped = false;  // the segment to this point is drawn with the red pen
};

struct Curve {
    Pen pen;
    std::array<CurvePoint, kPlotPoints> points{};
};

// Series summed second by second into one curve (one series, or the 16 of a
// side for the sum of all connections).
struct CurveSource {
    std::array<const double*, 16> series{};
    int count = 0;
};

// The 329 points of a curve from write position pos with n seconds per point.
Curve BuildCurve(const CurveSource& source, int pos, int n, const PlotArea& g, const ScaleRange& scale,
                 const Pen& pen);

// Rows of the 11 horizontal grid lines, top to bottom.
std::array<int, kGridLines> GridRows(const PlotArea& g, const ScaleRange& scale);
// Columns of the vertical grid lines (at most 12).
std::vector<int> VerticalLines(const PlotArea& g, int pos, int n);

struct Plot {
    std::array<int, kGridLines> gridRows{};
    std::vector<int> verticalLines;
    std::vector<Curve> curves;  // in drawing order
};

// Everything the graph shows for the graph fields of ctx and the history
// rings of st, in the unit system usedUnit.
Plot BuildPlot(const ContextRecord& ctx, const RuntimeStatistics& st, const PlotArea& g, int usedUnit);

// The six scale labels, top (100 %) to bottom (0 %).
std::array<std::string, 6> ScaleLabels(int32_t graphScale, int32_t userMin, int32_t userMax, int usedUnit);
// A value in kb/s (Kib/s) scaled to its unit: the number and the unit word.
struct ScaledValue {
    double value = 0;
    const char* unit = "";
};
ScaledValue ScaleValue(double kbps, int usedUnit);

// The time-unit text under the plot for n seconds per graph step.
std::string TimeUnitText(int n);

}  // namespace nv::graph
