#pragma once
// Dialog-unit rectangles of the parameter dialogs in pixels, for their font
// ("MS Sans Serif" 8: 6 by 13 pixels per 4 by 8 dialog units).
#include <QFont>
#include <QRect>

namespace nv::params {

inline constexpr int kBaseUnitX = 6;
inline constexpr int kBaseUnitY = 13;

constexpr int DluX(int x) { return x * kBaseUnitX / 4; }
constexpr int DluY(int y) { return y * kBaseUnitY / 8; }
inline QRect DluRect(int x, int y, int w, int h) { return QRect(DluX(x), DluY(y), DluX(w), DluY(h)); }

// The dialogs' font: the narrow sans-serif faces that fill these rectangles
// as the original font does, in order of preference.
inline QFont DialogFont() {
    QFont f;
    f.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                   QStringLiteral("DejaVu Sans Condensed")});
    f.setPixelSize(11);
    return f;
}

}  // namespace nv::params
