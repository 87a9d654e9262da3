#include "platform/ui/enter_rule.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QPushButton>

namespace nv {

namespace {

class EnterRule : public QObject {
protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        // Before the button's own focus handling, which makes an
        // auto-default button its dialog's default (and takes the default
        // from the dialog's button) for as long as it has the focus.
        if (e->type() != QEvent::FocusIn) return false;
        if (auto* button = qobject_cast<QPushButton*>(o); button && !button->autoDefault())
            button->setAutoDefault(true);
        return false;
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
