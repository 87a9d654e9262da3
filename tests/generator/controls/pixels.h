#pragma once
// Pixel helpers for grab() checks.
#include <QImage>
#include <QWidget>
#include <cstdint>
#include <cstdlib>

#include "platform/ui/colorref.h"

namespace nvtest {

inline QImage Grab(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }

inline std::uint32_t PixelRef(const QImage& img, int x, int y) { return nv::FromQColor(QColor(img.pixel(x, y))); }

// Whether any pixel of the rectangle has the colour.
inline bool AnyPixel(const QImage& img, const QRect& r, std::uint32_t colorref) {
    const QRect c = r.intersected(img.rect());
    for (int y = c.top(); y <= c.bottom(); ++y)
        for (int x = c.left(); x <= c.right(); ++x)
            if (PixelRef(img, x, y) == colorref) return true;
    return false;
}

// Whether any pixel of the rectangle is within tolerance of the colour in
// each channel (an anti-aliased text may never reach its exact colour).
inline bool AnyPixelNear(const QImage& img, const QRect& r, std::uint32_t colorref, int tolerance) {
    const QColor want = nv::ToQColor(colorref);
    const QRect c = r.intersected(img.rect());
    for (int y = c.top(); y <= c.bottom(); ++y)
        for (int x = c.left(); x <= c.right(); ++x) {
            const QColor got(img.pixel(x, y));
            if (std::abs(got.red() - want.red()) <= tolerance && std::abs(got.green() - want.green()) <= tolerance &&
                std::abs(got.blue() - want.blue()) <= tolerance)
                return true;
        }
    return false;
}

inline int CountPixels(const QImage& img, const QRect& r, std::uint32_t colorref) {
    int n = 0;
    const QRect c = r.intersected(img.rect());
    for (int y = c.top(); y <= c.bottom(); ++y)
        for (int x = c.left(); x <= c.right(); ++x)
            if (PixelRef(img, x, y) == colorref) ++n;
    return n;
}

}  // namespace nvtest
