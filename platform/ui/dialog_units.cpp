/*
 * Builds the shared window font and the pixel scale of its dialog units, and fits template
 * rectangles and windows to the width their text needs.
 */
#include "platform/ui/dialog_units.h"

#include "platform/ui/house_faces.h"

#include <QFontMetrics>
#include <QLayout>
#include <QWidget>
#include <algorithm>

namespace nv {

QFont WindowFont() {
    QFont f;
    f.setFamilies({QString::fromLatin1(kHouseSansFace), QStringLiteral("Arimo"), QStringLiteral("Arial")});
    f.setPointSize(9);
    UseHouseRendering(f);
    return f;
}

const DialogUnits& DialogUnits::Window() {
    static const DialogUnits units(WindowFont());
    return units;
}

DialogUnits::DialogUnits(const QFont& font) : font_(font) {
    // The average width of the 52 letters, rounded, as the dialog manager
    // of the templates' platform measures it.
    const QFontMetrics fm(font_);
    const int letters = fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // Example: letters spanning 364 px give 364/26 = 14, twice the average, then (14+1)/2 = 7,
    // rounded.
    baseX_ = std::max(1, (letters / 26 + 1) / 2);
    baseY_ = std::max(1, fm.height());
}

QRect WidenToFit(const QRect& r, int needed, int right) {
    if (needed <= r.width()) return r;
    QRect out = r;
    out.setWidth(needed);
    // Example: r at x 10 width 50, needed 80, right 80: out ends at 90, over is 10, so it moves
    // left to x 0.
    const int over = out.x() + out.width() - std::max(right, r.x() + r.width());
    if (over > 0) out.translate(-over, 0);
    return out;
}

void FitToWidth(QWidget* window, int width) {
    window->setFixedWidth(width);
    QLayout* layout = window->layout();
    if (layout && layout->hasHeightForWidth()) window->setFixedHeight(layout->totalHeightForWidth(width));
}

}  // namespace nv
