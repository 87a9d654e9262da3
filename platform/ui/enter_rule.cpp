#include "platform/ui/enter_rule.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>

namespace nv {

namespace {

// A control that Enter passes through to its window: a round button, a
// check box or tool button, a drop-down list that cannot be typed in, or a
// group box (which the key reaches from a field inside it). Some desktop
// themes make Enter press such a button, open such a list or press the
// group's check box (as Space does), which would keep Enter from the
// dialog's default button.
bool PassesEnterOn(const QObject* o) {
    if (const auto* combo = qobject_cast<const QComboBox*>(o)) return !combo->isEditable();
    if (qobject_cast<const QGroupBox*>(o)) return true;
    return qobject_cast<const QAbstractButton*>(o) && !qobject_cast<const QPushButton*>(o);
}

bool IsEnter(const QKeyEvent& k) {
    const Qt::KeyboardModifiers mods = k.modifiers() & ~Qt::KeypadModifier;
    return (k.key() == Qt::Key_Return || k.key() == Qt::Key_Enter) && mods == Qt::NoModifier;
}

class EnterRule : public QObject {
protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) return PassEnter(o, static_cast<QKeyEvent*>(e));
        // Before the button's own focus handling, which makes an
        // auto-default button its dialog's default (and takes the default
        // from the dialog's button) for as long as it has the focus.
        if (e->type() != QEvent::FocusIn) return false;
        if (auto* button = qobject_cast<QPushButton*>(o); button && !button->autoDefault())
            button->setAutoDefault(true);
        return false;
    }

private:
    // Enter on such a control goes on to the widgets around it, up to its
    // window, as it does where no theme binds it: the control never sees it.
    // (A field inside a group box that leaves Enter to its dialog passes
    // it through the group box that way too.)
    static bool PassEnter(QObject* o, QKeyEvent* k) {
        if (!IsEnter(*k) || !PassesEnterOn(o)) return false;
        auto* w = static_cast<QWidget*>(o);
        if (w->isWindow() || !w->parentWidget()) return false;
        k->ignore();
        QCoreApplication::sendEvent(w->parentWidget(), k);
        k->accept();  // it went up once: the application sends it no further
        return true;
    }
};

}  // namespace

void PressFocusedButtonOnEnter() {
    static QPointer<EnterRule> rule;
    if (rule || !qApp) return;
    rule = new EnterRule;
    rule->setParent(qApp);
    qApp->installEventFilter(rule);
}

}  // namespace nv
