#include "platform/ui/field_names.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QVariant>
#include <algorithm>
#include <utility>
#include <climits>

namespace nv {

namespace {

// The name the rule gave a field, kept so that the rule may follow its
// label and never overwrites a name the window gave.
constexpr char kRuleName[] = "nvNameFromLabel";

// "&Port:" -> "Port:" ("&&" stays one '&'); lines joined by blanks.
QString ReadableText(const QString& text) {
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
        out += text[i];
    }
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out.simplified();
}

// The text of a caption that may stand before a field: a label, or the
// box or round button that turns the field on; empty for anything else.
QString CaptionText(const QWidget* w) {
    if (auto* box = qobject_cast<const QAbstractButton*>(w))
        return box->isCheckable() && !qobject_cast<const QPushButton*>(w) ? ReadableText(box->text())
                                                                          : QString();
    auto* label = qobject_cast<const QLabel*>(w);
    if (!label) return {};
    QString text = label->text();
    if (label->textFormat() == Qt::RichText ||
        (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
        text = QTextDocumentFragment::fromHtml(text).toPlainText();
    return ReadableText(text);
}

// The widgets a screen reader names as fields. The parts of a combo box, a
// spin box or a list (their own edit, viewport, popup) are not fields.
bool IsField(const QWidget* w) {
    if (!(qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
          qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
          qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w)))
        return false;
    for (const QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p) ||
            qobject_cast<const QAbstractItemView*>(p))
            return false;
    return !w->isWindow();
}

// Something a person works with, which a label never reads across.
bool IsControl(const QWidget* w) {
    return IsField(w) || qobject_cast<const QAbstractButton*>(w);
}

QRect InWindow(const QWidget* w, const QWidget* window) {
    return QRect(w->mapTo(window, QPoint(0, 0)), w->size());
}

int Overlap(int a0, int a1, int b0, int b1) {
    return std::min(a1, b1) - std::max(a0, b0);
}

// Whether a shown control stands on the line between the label's right end
// and the field's left end.
bool ControlBetween(const QWidget* window, const QWidget* field, const QRect& label, const QRect& f) {
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        if (w == field || !IsControl(w) || !w->isVisibleTo(window)) continue;
        const QRect r = InWindow(w, window);
        if (r.left() >= label.right() && r.right() <= f.left() &&
            Overlap(r.top(), r.bottom(), f.top(), f.bottom()) > 0)
            return true;
    }
    return false;
}

// The rule's name, if it may (re)name the field: a field the window named
// keeps its name.
bool RuleMayName(const QWidget* field) {
    const QString given = field->accessibleName();
    return given.isEmpty() || given == field->property(kRuleName).toString();
}

void NameByLabel(QWidget* field) {
    if (!RuleMayName(field)) return;
    const QString name = LabelBefore(field);
    if (name.isEmpty() || name == field->accessibleName()) return;
    field->setProperty(kRuleName, name);
    field->setAccessibleName(name);
}

// A round button is one of exclusive choices: it reads as a radio button,
// whether the button or its window clears the others.
class RadioReading : public QAccessibleWidget {
public:
    explicit RadioReading(QRadioButton* b) : QAccessibleWidget(b, QAccessible::RadioButton) {
        addControllingSignal(QStringLiteral("toggled(bool)"));
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return ReadableText(button()->text());
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = button()->isChecked();
        s.pressed = button()->isDown();
        return s;
    }
    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action == pressAction() || action == toggleAction()) {
            if (widget()->isEnabled()) button()->animateClick();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    QRadioButton* button() const { return static_cast<QRadioButton*>(widget()); }
};

// A combo box reads its name as a name and its current text as its value.
class ComboReading : public QAccessibleWidget {
public:
    explicit ComboReading(QComboBox* c) : QAccessibleWidget(c, QAccessible::ComboBox) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return combo()->currentText();
        return QAccessibleWidget::text(t);
    }
    // Its popup list, and its edit when it takes typing.
    int childCount() const override { return combo()->isEditable() && combo()->lineEdit() ? 2 : 1; }
    QAccessibleInterface* child(int index) const override {
        if (index == 0) return QAccessible::queryAccessibleInterface(combo()->view());
        if (index == 1 && combo()->isEditable())
            return QAccessible::queryAccessibleInterface(combo()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int i = 0; i < childCount(); ++i)
            if (this->child(i) == child) return i;
        return -1;
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = combo()->view()->isVisible();
        s.editable = combo()->isEditable();
        return s;
    }
    QStringList actionNames() const override {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action == showMenuAction() || action == pressAction()) {
            if (combo()->view()->isVisible())
                combo()->hidePopup();
            else if (combo()->isEnabled())
                combo()->showPopup();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

private:
    QComboBox* combo() const { return static_cast<QComboBox*>(widget()); }
};

constexpr char kPictureProperty[] = "nvReadAsPicture";
constexpr char kMenuHeadingProperty[] = "nvReadAsMenuHeading";

// A heading pressed to open its menu: its action presses it as a click
// does, at its middle.
class MenuHeadingReading : public QAccessibleWidget {
public:
    explicit MenuHeadingReading(QWidget* w) : QAccessibleWidget(w, QAccessible::ColumnHeader) {}
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.hasPopup = true;
        s.editable = false;
        s.readOnly = true;
        return s;
    }
    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString& action) override {
        if (action != showMenuAction() && action != pressAction()) return;
        QWidget* w = widget();
        if (!w->isEnabled()) return;
        const QPointF at = QRectF(w->rect()).center();
        const QPointF global = w->mapToGlobal(at);
        QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &release);
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
};

QAccessibleInterface* ReadingFactory(const QString&, QObject* object) {
    if (object->property(kPictureProperty).toBool() && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Graphic);
    if (object->property(kMenuHeadingProperty).toBool() && object->isWidgetType())
        return new MenuHeadingReading(static_cast<QWidget*>(object));
    if (auto* radio = qobject_cast<QRadioButton*>(object)) return new RadioReading(radio);
    if (auto* combo = qobject_cast<QComboBox*>(object)) return new ComboReading(combo);
    return nullptr;
}

// Names the fields of each window as it shows, and a field again as it
// shows alone or takes the focus (its label may have changed meanwhile).
// A shown window whose controls show or hide (a mode that brings its own
// fields and labels) is named again once they all have: a field shown
// before its label would otherwise stay nameless.
class FieldNames : public QObject {
protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        const QEvent::Type type = e->type();
        if (type != QEvent::Show && type != QEvent::Hide && type != QEvent::FocusIn) return false;
        auto* w = qobject_cast<QWidget*>(o);
        if (!w) return false;
        if (w->isWindow()) {
            if (type == QEvent::Show) NameFieldsByTheirLabels(w);
            return false;
        }
        if (type == QEvent::FocusIn && IsField(w)) NameByLabel(w);
        if (type != QEvent::FocusIn && w->window()->isVisible() && Names(w)) NameLater(w->window());
        return false;
    }

private:
    // Whether w is, or holds, a field or a caption that names one.
    static bool Names(const QWidget* w) {
        if (IsField(w) || !CaptionText(w).isEmpty()) return true;
        for (const QWidget* c : w->findChildren<QWidget*>())
            if (IsField(c)) return true;
        return false;
    }

    void NameLater(QWidget* window) {
        if (pending_.contains(window)) return;
        pending_.append(window);
        QMetaObject::invokeMethod(
            this,
            [this] {
                const QList<QPointer<QWidget>> windows = std::exchange(pending_, {});
                for (const QPointer<QWidget>& w : windows)
                    if (w && w->isVisible()) NameFieldsByTheirLabels(w);
            },
            Qt::QueuedConnection);
    }

    QList<QPointer<QWidget>> pending_;
};

}  // namespace

QString LabelBefore(const QWidget* field) {
    const QWidget* window = field ? field->window() : nullptr;
    if (!window || window == field) return {};
    const QRect f = InWindow(field, window);
    // Nearest first: a label on the field's line to its left, then one above.
    const QWidget* best = nullptr;
    long bestScore = LONG_MAX;
    for (const QWidget* label : window->findChildren<QWidget*>()) {
        if (!label->isVisibleTo(window) || field->isAncestorOf(label) || CaptionText(label).isEmpty())
            continue;
        const QRect r = InWindow(label, window);
        long score = LONG_MAX;
        const int beside = Overlap(r.top(), r.bottom(), f.top(), f.bottom());
        if (r.right() <= f.left() + 2 && beside >= std::min(r.height(), f.height()) / 2) {
            if (!ControlBetween(window, field, r, f)) score = f.left() - r.right();
        } else if (r.bottom() <= f.top() + 2 && f.top() - r.bottom() <= std::min(f.height(), 24) + 8 &&
                   Overlap(r.left(), r.right(), f.left(), f.right()) > 0) {
            score = 100'000L + (f.top() - r.bottom());
        }
        if (score < bestScore) {
            bestScore = score;
            best = label;
        }
    }
    return best ? CaptionText(best) : QString();
}

void NameFieldsByTheirLabels(QWidget* window) {
    if (!window) return;
    for (QWidget* w : window->findChildren<QWidget*>())
        if (IsField(w) && w->window() == window) NameByLabel(w);
}

void ReadAsPicture(QWidget* picture, const QString& name, const QString& description) {
    if (!picture) return;
    if (!picture->property(kPictureProperty).toBool()) {
        picture->setProperty(kPictureProperty, true);
        ReadAgain(picture);
    }
    if (picture->accessibleName() != name) picture->setAccessibleName(name);
    if (picture->accessibleDescription() != description) picture->setAccessibleDescription(description);
}

void ReadAsMenuHeading(QWidget* heading) {
    if (!heading) return;
    heading->setProperty(kMenuHeadingProperty, true);
    ReadAgain(heading);
}

bool ReadsAsMenuHeading(const QObject* object) {
    return object && object->property(kMenuHeadingProperty).toBool();
}

void ReadAgain(QObject* object) {
    if (!object || !QAccessible::isActive()) return;
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(object))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void NameFieldsForScreenReaders() {
    static QPointer<FieldNames> rule;
    if (rule || !qApp) return;
    QAccessible::installFactory(ReadingFactory);
    rule = new FieldNames;
    rule->setParent(qApp);
    qApp->installEventFilter(rule);
}

}  // namespace nv
