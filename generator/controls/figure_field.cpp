/*
 * Turns a label that shows a figure into one a screen reader reads as read-only text whose value
 * is the figure, trimmed. MakeFigureField installs the factory on its first call, marks the label
 * with a property and gives it its caption as its name; the factory makes a FigureReading only for
 * marked labels. ShowFigure sets the text and, for a marked label while AnnouncementsHeard is
 * true, announces the change twice: as a new value and as a text update.
 */
#include "generator/controls/figure_field.h"

#include "generator/controls/announce.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QLabel>

namespace nv {

namespace {

constexpr const char* kFigureProperty = "nvFigureField";

// Read-only text: no caret and no selection, and every call that would change them does nothing.
class FigureReading : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit FigureReading(QLabel* field) : QAccessibleWidget(field, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return Figure();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // The figure as text, read only.
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    // Offsets count the trimmed figure: a label showing "  42 " gives "42" for text(0, 2).
    QString text(int start, int end) const override { return Figure().mid(start, end - start); }
    int characterCount() const override { return int(Figure().size()); }
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }

private:
    // Trimmed, so blanks around the label's text are never read.
    QString Figure() const { return static_cast<const QLabel*>(widget())->text().trimmed(); }
};

QAccessibleInterface* FigureFactory(const QString&, QObject* object) {
    auto* label = qobject_cast<QLabel*>(object);
    if (label && label->property(kFigureProperty).toBool()) return new FigureReading(label);
    return nullptr;
}

}  // namespace

void MakeFigureField(QLabel* field, const QString& caption) {
    // The factory is installed once, however many figure fields are made.
    static const bool installed = [] {
        QAccessible::installFactory(FigureFactory);
        return true;
    }();
    (void)installed;
    field->setProperty(kFigureProperty, true);
    field->setAccessibleName(caption);
}

void ShowFigure(QLabel* field, const QString& figure) {
    const QString before = field->text();
    // Returns before setText on an unchanged figure, so nothing is announced.
    if (before == figure) return;
    field->setText(figure);
    // An unmarked label, or one with no one listening, changes its text in silence.
    if (!field->property(kFigureProperty).toBool() || !AnnouncementsHeard()) return;
    QAccessibleValueChangeEvent changed(field, figure.trimmed());
    Announce(changed);
    // The update names the whole trimmed old figure as replaced, from offset 0, by the new one.
    QAccessibleTextUpdateEvent updated(field, 0, before.trimmed(), figure.trimmed());
    Announce(updated);
}

}  // namespace nv
