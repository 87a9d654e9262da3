/*
 * Gives each field passed to ReadRefusals an accessible interface of its own and a property that
 * holds the refusal last announced for it. ReadRefusals installs the factory and one shared event
 * filter on its first call, sets the property to false on the field and hands the field to
 * ReadAgain. The factory makes a RefusalReading only for a field that carries the property. The
 * filter compares ShownRefused with the property on each paint or focus out, stores the new value
 * and, while accessibility is active, sends DescriptionChanged. RefusalReading serves the field's
 * text, caret and selection, and sends every insertion through PasteFiltered.
 */
#include "generator/controls/fields/refusal_reading.h"

#include <QAccessible>
#include <QAccessibleEditableTextInterface>
#include <QAccessibleTextInterface>
#include <QAccessibleWidget>
#include <QEvent>
#include <algorithm>

#include "generator/controls/fields/filtered_line_edit.h"
#include "platform/ui/field_names.h"

namespace nv::controls {

namespace {

// The factory tests only whether this property exists; the watch reads its value as the refusal
// last announced.
constexpr char kShownRefusal[] = "nvShownRefusal";

// The field's text as a line edit gives it, with its caret and selection,
// typed and changed as a line edit is; its state says when its value is
// refused, and why.
class RefusalReading : public QAccessibleWidget,
                       public QAccessibleTextInterface,
                       public QAccessibleEditableTextInterface {
public:
    explicit RefusalReading(FilteredLineEdit* e) : QAccessibleWidget(e, QAccessible::EditableText) {
        addControllingSignal(QStringLiteral("textChanged(QString)"));
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return edit()->text();
        // Only while the field shows red; otherwise the widget's own description is read.
        if (t == QAccessible::Description && edit()->ShownRefused()) return edit()->RefusalDescription();
        return QAccessibleWidget::text(t);
    }
    void setText(QAccessible::Text t, const QString& text) override {
        if (t == QAccessible::Value && !edit()->isReadOnly()) edit()->setText(text);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = edit()->isReadOnly();
        s.editable = !edit()->isReadOnly();
        s.selectableText = true;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        // A read-only field offers no editing interface, so a reader cannot reach replaceText
        // through it.
        if (t == QAccessible::EditableTextInterface && !edit()->isReadOnly())
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    // Text.
    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        // A line edit has one selection at most: any other index, or none selected, gives 0 to 0.
        if (index != 0 || !edit()->hasSelectedText()) return;
        *start = edit()->selectionStart();
        *end = *start + int(edit()->selectedText().size());
    }
    int selectionCount() const override { return edit()->hasSelectedText() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override { edit()->deselect(); }
    void setSelection(int, int start, int end) override { edit()->setSelection(start, end - start); }
    int cursorPosition() const override { return edit()->cursorPosition(); }
    void setCursorPosition(int position) override { edit()->setCursorPosition(position); }
    QString text(int start, int end) const override {
        const QString all = edit()->text();
        // An end that is negative or past the text means its end. With "123", text(1, -1) gives
        // "23"; text(5, 3) clamps start to 3 and gives "".
        if (end < 0 || end > all.size()) end = int(all.size());
        start = std::clamp(start, 0, end);
        return all.mid(start, end - start);
    }
    int characterCount() const override { return int(edit()->text().size()); }
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }

    // Editing, as typing would.
    void deleteText(int start, int end) override { replaceText(start, end, QString()); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    // Text put in goes through the field's rule, as a paste does.
    void replaceText(int start, int end, const QString& text) override {
        if (edit()->isReadOnly()) return;
        const int size = int(edit()->text().size());
        // Clamped so that end is never before start: with 4 characters, replaceText(6, 2, "x")
        // becomes 4 to 4, inserting at the end.
        start = std::clamp(start, 0, size);
        end = std::clamp(end, start, size);
        edit()->setSelection(start, end - start);
        // An empty text only deletes the selection, so nothing needs judging; any other text is
        // taken whole by PasteFiltered or refused whole, and then nothing changes.
        if (text.isEmpty())
            edit()->insert(QString());
        else
            edit()->PasteFiltered(text);
    }

private:
    // The cast holds, as the factory makes this interface only for a FilteredLineEdit.
    FilteredLineEdit* edit() const { return static_cast<FilteredLineEdit*>(widget()); }
};

QAccessibleInterface* RefusalFactory(const QString&, QObject* object) {
    if (!object->property(kShownRefusal).isValid()) return nullptr;
    // A page's heading reads as a heading.
    auto* edit = qobject_cast<FilteredLineEdit*>(object);
    return edit && !nv::ReadsAsMenuHeading(edit) ? new RefusalReading(edit) : nullptr;
}

// Announces the refusal as the field draws it (red on, red off).
class RefusalWatch : public QObject {
protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        // Every path returns false, so the field always handles the event itself.
        if (e->type() != QEvent::Paint && e->type() != QEvent::FocusOut) return false;
        // Not a field any more while it is being destroyed (its focus goes
        // out from QWidget's destructor).
        auto* edit = qobject_cast<FilteredLineEdit*>(o);
        if (!edit) return false;
        const bool shown = edit->ShownRefused();
        // An unchanged refusal is not announced again, so repaints that keep the colour stay
        // silent.
        if (edit->property(kShownRefusal).toBool() == shown) return false;
        edit->setProperty(kShownRefusal, shown);
        // The property is updated even when no reader is active, so one that starts later is told
        // only of changes from the current state.
        if (!QAccessible::isActive()) return false;
        QAccessibleEvent description(edit, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&description);
        return false;
    }
};

}  // namespace

void ReadRefusals(FilteredLineEdit* field) {
    // Runs on the first call only: every field shares this factory and this one watch.
    static RefusalWatch* watch = [] {
        QAccessible::installFactory(RefusalFactory);
        return new RefusalWatch;
    }();
    field->setProperty(kShownRefusal, false);
    field->installEventFilter(watch);
    nv::ReadAgain(field);
}

}  // namespace nv::controls
