#include "platform/ui/wheel_rule.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QPointer>
#include <QTabBar>
#include <QWidget>

namespace nv {

namespace {

// The controls whose value the wheel changes: combo and spin boxes, and tab
// bars (the wheel turns the page).
bool IsValueBox(const QObject* o) {
    return qobject_cast<const QComboBox*>(o) || qobject_cast<const QAbstractSpinBox*>(o) ||
           qobject_cast<const QTabBar*>(o);
}

class WheelRule : public QObject {
protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::Polish && e->type() != QEvent::Wheel) return false;
        if (!o->isWidgetType() || !IsValueBox(o)) return false;
        auto* w = static_cast<QWidget*>(o);
        // A box is given the focus by a click or the keyboard, never by the
        // wheel passing over it.
        if (e->type() == QEvent::Polish && w->focusPolicy() == Qt::WheelFocus)
            w->setFocusPolicy(Qt::StrongFocus);
        if (e->type() != QEvent::Wheel || w->hasFocus()) return false;
        // Without the focus the box leaves the wheel: unaccepted, it goes on
        // to the parents.
        e->ignore();
        return true;
    }
};

}  // namespace

void TakeWheelOnlyWithFocus() {
    static QPointer<WheelRule> rule;
    if (rule || !qApp) return;
    rule = new WheelRule;
    rule->setParent(qApp);
    qApp->installEventFilter(rule);
}

}  // namespace nv
