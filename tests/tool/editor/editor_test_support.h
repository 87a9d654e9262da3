#pragma once
// Helpers of the editor tests: screenshots, colour probes and records.
#include <QImage>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/text/fixed_text.h"
#include "platform/ui/colorref.h"
#include "tests/support/screenshot.h"
#include "tool/scenario/scenario_command.h"

namespace edtest {

// Writes the widget's picture to <build>/screenshots/<name>.png.
inline bool SaveScreenshot(QWidget* w, const QString& name) { return nvtest::SaveScreenshot(*w, name.toStdString()); }

inline bool Near(QRgb p, nv::COLORREF c, int tolerance) {
    return std::abs(qRed(p) - nv::RedOf(c)) <= tolerance && std::abs(qGreen(p) - nv::GreenOf(c)) <= tolerance &&
           std::abs(qBlue(p) - nv::BlueOf(c)) <= tolerance;
}

// How many pixels of the rectangle are within tolerance of the colour.
inline int CountColor(const QImage& img, const QRect& r, nv::COLORREF c, int tolerance = 24) {
    int n = 0;
    const QRect in = r.intersected(img.rect());
    for (int y = in.top(); y <= in.bottom(); ++y)
        for (int x = in.left(); x <= in.right(); ++x)
            if (Near(img.pixel(x, y), c, tolerance)) ++n;
    return n;
}

// Pixels of a colour in the text of a control as its window draws it: the
// caption strip of a group box, the whole of any other control.
inline int TextColorCount(QWidget* control, nv::COLORREF c, int tolerance = 40) {
    QWidget* window = control->window();
    const QImage img = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QRect r(control->mapTo(window, QPoint(0, 0)), control->size());
    if (control->inherits("QGroupBox")) r.setHeight(control->fontMetrics().height() + 2);
    return CountColor(img, r, c, tolerance);
}

inline ScenarioCommand Cmd(int32_t code, uint8_t part, std::string_view comment = {}) {
    ScenarioCommand cmd = nv::ZeroCommand();
    cmd.Message.Code = code;
    cmd.Part = part;
    nv::CopyToField(cmd.Comment, comment);
    return cmd;
}

}  // namespace edtest
