/*
 * Draws a framed bar whose filled share of the inner width is (pos - lower) / (upper - lower),
 * painted with one left-to-right gradient. SetRange and SetPos keep the position inside the range,
 * and both repaint when something changes.
 */
#include "generator/controls/gradient_progress.h"

#include <QLinearGradient>
#include <QPainter>
#include <algorithm>

#include "generator/controls/syscolor.h"
#include "platform/ui/colorref.h"

CGradientProgressCtrl::CGradientProgressCtrl(QWidget* parent) : QWidget(parent) {}

void CGradientProgressCtrl::SetRange(int lower, int upper) {
    lower_ = lower;
    upper_ = upper;
    // Re-applying the position clamps it into the new range. SetPos repaints only when the
    // position moved, hence the update that follows.
    SetPos(pos_);
    update();
}

int CGradientProgressCtrl::SetPos(int pos) {
    const int previous = pos_;
    // An empty or inverted range pins the position at lower.
    pos_ = upper_ > lower_ ? std::clamp(pos, lower_, upper_) : lower_;
    if (pos_ != previous) update();
    return previous;
}

int CGradientProgressCtrl::FilledWidth() const {
    const int inner = std::max(0, width() - 2);
    if (upper_ <= lower_) return 0;
    // The 64-bit product cannot overflow. Example: a 102-pixel bar (100 inside), range 0..1000 and
    // pos 250 give 250 * 100 / 1000 = 25 pixels.
    const long long done = static_cast<long long>(pos_) - lower_;
    const long long span = static_cast<long long>(upper_) - lower_;
    return static_cast<int>(done * inner / span);
}

void CGradientProgressCtrl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    p.fillRect(rect(), nv::ToQColor(nv::GetSysColor(nv::SysColor::BtnShadow)));
    p.fillRect(inner, nv::ToQColor(nv::GetSysColor(nv::SysColor::Window)));
    const int filled = FilledWidth();
    if (filled <= 0 || inner.isEmpty()) return;
    // The gradient spans the whole inner width, so filling less only clips it.
    QLinearGradient gradient(inner.left(), 0, inner.right(), 0);
    gradient.setColorAt(0.0, nv::ToQColor(kStartColor));
    gradient.setColorAt(1.0, nv::ToQColor(kEndColor));
    p.fillRect(QRect(inner.left(), inner.top(), filled, inner.height()), gradient);
}
