#pragma once
// The painted parts of the throughput graph page: the plot itself and the
// colour swatches of its legend.
#include <QWidget>

#include "platform/ui/colorref.h"

class CThroughput;

namespace nv::graph {

// The graph area: paints the plot of the live context record and history
// rings over its whole client rectangle, without antialiasing.
class PlotWidget : public QWidget {
    Q_OBJECT
public:
    explicit PlotWidget(CThroughput* page);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    CThroughput* page_;
};

// A legend swatch: filled with its colour, or (dotted curves) a dotted line
// of its colour on every pixel row over black.
class SwatchWidget : public QWidget {
    Q_OBJECT
public:
    SwatchWidget(COLORREF color, bool dotted, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    COLORREF color_;
    bool dotted_;
};

}  // namespace nv::graph
