#include "platform/ui/kept_focus.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace nv {

namespace {

bool CanTakeFocus(const QWidget* w) {
    return w && w->isEnabled() && w->isVisible() && w->focusPolicy() != Qt::NoFocus;
}

// A partner that is still grey when the press returns (Start All turns
// usable again only once the rows have ended, later on a busy machine)
// takes the focus as soon as it can, provided the focus is still where the
// greyed button left it: a user who has moved it meanwhile keeps their
// choice. Given up after a while, so that a late change never steals it.
class DeferredFocus : public QObject {
public:
    DeferredFocus(QWidget* partner, QWidget* landed) : QObject(partner), partner_(partner), landed_(landed) {
        partner->installEventFilter(this);
        QTimer::singleShot(kPatienceMs, this, [this] { deleteLater(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == partner_ && event->type() == QEvent::EnabledChange && CanTakeFocus(partner_)) {
            QWidget* now = partner_->window()->focusWidget();
            if (now == landed_.data()) partner_->setFocus(Qt::OtherFocusReason);
            partner_->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    static constexpr int kPatienceMs = 60'000;
    QPointer<QWidget> partner_;
    QPointer<QWidget> landed_;
};

}  // namespace

void PressKeepingFocus(QWidget* button, QWidget* partner, const std::function<void()>& press) {
    if (!button) return;
    const QPointer<QWidget> pressed(button), other(partner);
    const bool focused = button->window()->focusWidget() == button;
    press();
    if (!focused || !pressed) return;
    QWidget* keeper = CanTakeFocus(pressed) ? pressed.data() : (CanTakeFocus(other) ? other.data() : nullptr);
    if (keeper && keeper->window()->focusWidget() != keeper) keeper->setFocus(Qt::OtherFocusReason);
    if (!keeper && other && other->isVisible() && other->focusPolicy() != Qt::NoFocus)
        new DeferredFocus(other.data(), other->window()->focusWidget());
}

}  // namespace nv
