#pragma once
// The screens a layout test draws its windows on: one at 100 %, one at
// 150 % and one at 200 %, side by side, so that one test measures the same
// window at each scale a person may use. Linking three_scales.cpp makes the
// test executable's QApplication on them, with the programs' look.
#include <QString>
#include <vector>

class QScreen;
class QWidget;

namespace nvtest {

struct Scale {
    int percent;
    QScreen* screen;
    QString Name() const { return QStringLiteral("%1 %").arg(percent); }
};

// 100, 150 and 200 %, in this order.
std::vector<Scale> Scales();

// Shows the window on the screen, near its top left corner, and lets it be
// drawn there.
void ShowOn(QWidget& window, const Scale& scale);

}  // namespace nvtest
