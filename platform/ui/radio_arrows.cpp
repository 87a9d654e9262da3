/*
 * Gives arrow keys to radio buttons whose window enforces the exclusivity itself. An application
 * filter finds the focused button's siblings that pass InHandMadeSet and orders them by position.
 * It moves the focus to the neighbour and clicks it, so the window's own click handling chooses
 * it.
 */
#include "platform/ui/radio_arrows.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QRadioButton>
#include <algorithm>
#include <vector>

namespace nv {

namespace {

// Both the focused button and each sibling must pass: not auto-exclusive, in no QButtonGroup,
// enabled, shown and reachable by Tab.
bool InHandMadeSet(const QRadioButton* b) {
    return !b->autoExclusive() && b->group() == nullptr && b->isEnabled() && b->isVisible() &&
           (b->focusPolicy() & Qt::TabFocus);
}

// The set of the focused button, top to bottom, left to right.
std::vector<QRadioButton*> SetOf(QRadioButton* focused) {
    std::vector<QRadioButton*> set;
    if (!focused->parentWidget()) return set;
    for (QRadioButton* b : focused->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
        if (InHandMadeSet(b)) set.push_back(b);
    // Stable, so buttons at the same position keep their child order.
    std::stable_sort(set.begin(), set.end(), [](const QRadioButton* a, const QRadioButton* b) {
        const QPoint pa = a->pos(), pb = b->pos();
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    return set;
}

int StepOf(int key) {
    switch (key) {
        case Qt::Key_Up:
        case Qt::Key_Left:
            return -1;
        case Qt::Key_Down:
        case Qt::Key_Right:
            return 1;
        default:
            return 0;
    }
}

class RadioArrows : public QObject {
protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(e);
        const int step = StepOf(key->key());
        auto* button = qobject_cast<QRadioButton*>(o);
        // Any modifier other than the keypad's, such as Shift+Down, leaves the key to the button.
        if (step == 0 || !button || !InHandMadeSet(button) || (key->modifiers() & ~Qt::KeypadModifier))
            return false;
        const std::vector<QRadioButton*> set = SetOf(button);
        const auto at = std::find(set.begin(), set.end(), button);
        if (set.size() < 2 || at == set.end()) return false;
        const int n = static_cast<int>(set.size());
        // Wraps at both ends: in a set of 3, Up on the first button gives (0 - 1 + 3) % 3 = 2, the
        // last.
        QRadioButton* next = set[static_cast<size_t>(((at - set.begin()) + step + n) % n)];
        next->setFocus(Qt::TabFocusReason);
        next->click();
        return true;
    }
};

}  // namespace

void ChooseRadioButtonsWithArrowKeys() {
    // A QPointer empties when the application that owns the rule is destroyed, so a later
    // application gets a new rule.
    static QPointer<RadioArrows> rule;
    if (rule || !qApp) return;
    rule = new RadioArrows;
    rule->setParent(qApp);
    qApp->installEventFilter(rule);
}

}  // namespace nv
