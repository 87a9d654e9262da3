#include "platform/ui/kept_focus.h"

#include <QApplication>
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

// Watches a pressed button for a while after its press. What the press does
// may grey the button at once or later (a row's button while its row stops,
// Stop All until the rows have ended: later on a busy machine), and the
// window then hands the focus on to the next control, and on again where
// that one greys too. As soon as the button, or its partner, can take the
// focus again, it gets it back, provided only greying has moved it since:
// a focus that the user (or the program) moves ends the watch.
class FocusWatch : public QObject {
public:
    FocusWatch(QWidget* pressed, QWidget* partner) : QObject(pressed), pressed_(pressed), partner_(partner) {
        setObjectName(kName);
        pressed->installEventFilter(this);
        if (partner) partner->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) { Moved(old, now); });
        QTimer::singleShot(kPatienceMs, this, [this] { deleteLater(); });
    }
    ~FocusWatch() override {
        if (partner_) partner_->removeEventFilter(this);
    }

    static FocusWatch* Replace(QWidget* pressed, QWidget* partner) {
        for (QObject* old : pressed->children())
            if (old->objectName() == kName) delete old;
        return new FocusWatch(pressed, partner);
    }

    // The focus stands on landed while neither button can take it (the
    // press greyed the one and the other is not usable yet).
    void AwaitUsable(QWidget* landed) {
        greyed_ = true;
        landed_ = landed;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::EnabledChange && greyed_) {
            QWidget* w = static_cast<QWidget*>(watched);
            if (CanTakeFocus(w) && w->window()->focusWidget() == landed_.data()) {
                greyed_ = false;
                w->setFocus(Qt::OtherFocusReason);
            }
        }
        return false;
    }

private:
    // The widget's grey flag is set before the window moves the focus on.
    void Moved(QWidget* old, QWidget* now) {
        if (now == pressed_.data() || (partner_ && now == partner_.data())) {
            greyed_ = false;
        } else if (old && old == pressed_.data() && !greyed_) {
            if (old->isEnabled()) return End();
            greyed_ = true;
            landed_ = now;
        } else if (greyed_ && old == landed_.data()) {
            if (old && old->isEnabled()) return End();
            landed_ = now;
        }
    }
    void End() {
        greyed_ = false;
        deleteLater();
    }

    static constexpr const char* kName = "nv-kept-focus";
    static constexpr int kPatienceMs = 30'000;
    QPointer<QWidget> pressed_, partner_;
    QPointer<QWidget> landed_;
    bool greyed_ = false;
};

}  // namespace

void PressKeepingFocus(QWidget* button, QWidget* partner, const std::function<void()>& press) {
    if (!button) return;
    const QPointer<QWidget> pressed(button), other(partner);
    const bool focused = button->window()->focusWidget() == button;
    if (focused) FocusWatch::Replace(button, partner);
    press();
    if (!focused || !pressed) return;
    QWidget* keeper = CanTakeFocus(pressed) ? pressed.data() : (CanTakeFocus(other) ? other.data() : nullptr);
    if (keeper && keeper->window()->focusWidget() != keeper) keeper->setFocus(Qt::OtherFocusReason);
    // The press may have handed the focus elsewhere and back: watch afresh.
    if (keeper == pressed.data()) FocusWatch::Replace(pressed, partner);
    // Neither can take it yet (Start All greyed by its press, Stop All
    // usable once a row runs: later on a busy machine), wherever the press
    // put the focus meanwhile (a check of a row's destination gives it to
    // the main Start button): the first of them that turns usable gets it.
    if (!keeper) FocusWatch::Replace(pressed, partner)->AwaitUsable(pressed->window()->focusWidget());
}

}  // namespace nv
