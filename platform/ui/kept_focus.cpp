#include "platform/ui/kept_focus.h"

#include <QPointer>
#include <QWidget>

namespace nv {

namespace {

bool CanTakeFocus(const QWidget* w) {
    return w && w->isEnabled() && w->isVisible() && w->focusPolicy() != Qt::NoFocus;
}

}  // namespace

void PressKeepingFocus(QWidget* button, QWidget* partner, const std::function<void()>& press) {
    if (!button) return;
    const QPointer<QWidget> pressed(button), other(partner);
    const bool focused = button->window()->focusWidget() == button;
    press();
    if (!focused || !pressed) return;
    QWidget* keeper = CanTakeFocus(pressed) ? pressed.data() : (CanTakeFocus(other) ? other.data() : nullptr);
    if (keeper && keeper->window()->focusWidget() != keeper) keeper->setFocus(Qt::OtherFocusReason);
}

}  // namespace nv
