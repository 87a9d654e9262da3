#include "platform/ui/dialog_units.h"

#include <QFontMetrics>
#include <QLayout>
#include <QWidget>
#include <algorithm>

namespace nv {

DialogUnits::DialogUnits(const QFont& font) : font_(font) {
    QFontMetrics fm(font_);
    baseX_ = std::max(1, fm.averageCharWidth());
    baseY_ = std::max(1, fm.height());
}

DialogUnits::DialogUnits(const char* family, int pointSize) : DialogUnits([&] {
    QFont f(family);
    f.setPointSize(pointSize);
    return f;
}()) {}

void FitToWidth(QWidget* window, int width) {
    window->setFixedWidth(width);
    QLayout* layout = window->layout();
    if (layout && layout->hasHeightForWidth()) window->setFixedHeight(layout->totalHeightForWidth(width));
}

}  // namespace nv
