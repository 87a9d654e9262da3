#pragma once
// The windows' font and dialog units. Both programs draw every window with
// one font, chosen here, and lay out their dialog templates in dialog units
// of that font: a quarter of its average character width across, an eighth
// of its height down. This is the one place that turns dialog units into
// pixels.
#include <QFont>
#include <QRect>
#include <QSize>

namespace nv {

// Liberation Sans 9 points (the metric twin of the face the templates name),
// for every window of both programs (window_look.h makes it the
// application's).
QFont WindowFont();

class DialogUnits {
public:
    // The dialog units of WindowFont().
    static const DialogUnits& Window();
    explicit DialogUnits(const QFont& font);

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

// A template's rectangle widened to the width its text needs: first to the
// right up to the x "right" (exclusive), then by moving it left. Never
// narrower than the template.
QRect WidenToFit(const QRect& r, int needed, int right);

// Gives a window laid out with wrapped texts a fixed width and the height
// its layout needs at that width.
void FitToWidth(class QWidget* window, int width);

}  // namespace nv
