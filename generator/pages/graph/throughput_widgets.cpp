/*
 * Paints the throughput graph with QPainter. On each paint, PlotWidget first stores the plot's
 * height and width in its page, then builds a Plot from the global context record and runtime
 * statistics. It draws, in this order, a black fill, the grid rows, the vertical lines and each
 * curve. SwatchWidget paints one legend swatch. MakePen turns a plot Pen into a QPen for both
 * widgets.
 */
#include "generator/pages/graph/throughput_widgets.h"

#include <QPainter>
#include <QPen>

#include "generator/config/context_record.h"
#include "generator/format/value_text.h"
#include "generator/pages/graph/throughput.h"
#include "generator/pages/graph/throughput_plot.h"
#include "generator/statistics/runtime_statistics.h"

namespace nv::graph {
namespace {

// A cosmetic pen keeps its width in device pixels. Flat caps stop a segment's end from reaching
// past its point.
QPen MakePen(const Pen& pen) {
    QPen p(ToQColor(pen.color));
    p.setCosmetic(true);
    p.setWidth(pen.width);
    p.setCapStyle(Qt::FlatCap);
    if (pen.dotted) p.setStyle(Qt::DotLine);
    return p;
}

// One curve: runs of segments with the same pen drawn as one line, so that
// a dotted pattern runs on along the curve.
void DrawCurve(QPainter& p, const Curve& curve) {
    const QPen normal = MakePen(curve.pen);
    const QPen clipped = MakePen({kClipColor, 1, false});
    std::size_t start = 0;
    while (start + 1 < curve.points.size()) {
        // A segment takes the clipped flag of its end point, so point 0's flag is never read.
        // Example: flags on points 1..4 of F,F,T,F give a normal run over points 0..2, a red run
        // over 2..3 and a normal run over 3..4.
        const bool red = curve.points[start + 1].clipped;
        std::size_t end = start + 1;
        while (end + 1 < curve.points.size() && curve.points[end + 1].clipped == red) ++end;
        QPolygon line;
        for (std::size_t j = start; j <= end; ++j) line << QPoint(curve.points[j].x, curve.points[j].y);
        p.setPen(red ? clipped : normal);
        p.drawPolyline(line);
        // The next run starts at the last point of this one, so the runs share their end points
        // and leave no gap.
        start = end;
    }
}

}  // namespace

PlotWidget::PlotWidget(CThroughput* page) : QWidget(page), page_(page) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PlotWidget::paintEvent(QPaintEvent*) {
    // With right and bottom just outside the plot, Height() is height() - 2. The page's fields
    // therefore follow the size of the last paint.
    const PlotArea g{0, 0, width(), height()};
    page_->m_nGraphHeight = g.Height();
    page_->m_nGraphWidth = g.Width();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(rect(), Qt::black);
    const Plot plot = BuildPlot(g_Context, g_RuntimeStatistics, g, CurrentUsedUnit());
    p.setPen(MakePen({kGridColor, 1, false}));
    // right - 1 is the last pixel column inside the widget.
    for (int y : plot.gridRows) p.drawLine(g.left, y, g.right - 1, y);
    for (int x : plot.verticalLines) p.drawLine(x, g.top, x, g.bottom - 3);
    for (const Curve& curve : plot.curves) DrawCurve(p, curve);
}

SwatchWidget::SwatchWidget(COLORREF color, bool dotted, QWidget* parent)
    : QWidget(parent), color_(color), dotted_(dotted) {}

void SwatchWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!dotted_) {
        p.fillRect(rect(), ToQColor(color_));
        return;
    }
    p.fillRect(rect(), Qt::black);
    p.setPen(MakePen({color_, 1, true}));
    // Every pixel row gets its own dotted line, so the whole swatch shows the dotted pattern.
    for (int y = 0; y < height(); ++y) p.drawLine(0, y, width() - 1, y);
}

}  // namespace nv::graph
