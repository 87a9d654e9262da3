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

inline ScenarioCommand Cmd(int32_t code, uint8_t part, std::string_view comment = {}) {
    ScenarioCommand cmd = nv::ZeroCommand();
    cmd.Message.Code = code;
    cmd.Part = part;
    nv::CopyToField(cmd.Comment, comment);
    return cmd;
}

}  // namespace edtest
