#pragma once
// Dialog templates give sizes in dialog units: a quarter of the font's
// average character width across, an eighth of its height down. Windows are
// laid out from those rectangles with the font the template names.
#include <QFont>
#include <QRect>
#include <QSize>

namespace nv {

class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);
    // A template font, "Arial" 9 points for example (a metric-compatible
    // sans where the family is missing).
    DialogUnits(const char* family, int pointSize);

    int X(int du) const { return du * baseX_ / 4; }
    int Y(int du) const { return du * baseY_ / 8; }
    QRect Rect(int x, int y, int w, int h) const { return QRect(X(x), Y(y), X(w), Y(h)); }
    QSize Size(int w, int h) const { return QSize(X(w), Y(h)); }
    const QFont& font() const { return font_; }

private:
    QFont font_;
    int baseX_;
    int baseY_;
};

// Gives a window laid out with wrapped texts a fixed width and the height
// its layout needs at that width.
void FitToWidth(class QWidget* window, int width);

}  // namespace nv
