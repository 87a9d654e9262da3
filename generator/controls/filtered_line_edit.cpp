/*
 * Puts every non-typing route into a QLineEdit under the subclass's character rule. A keyboard
 * paste, the context menu's Paste and the input method are all mapped by InsertedForm and then
 * tested one character at a time with AcceptsChar. Drags and middle-button clicks are swallowed
 * while FilterActive is true. Subclasses call HandleEditingKey before their own filtering, and
 * CharCode turns a key event into the code that the rule is asked about.
 */
#include "generator/controls/filtered_line_edit.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>

namespace nv::controls {

FilteredLineEdit::FilteredLineEdit(QWidget* parent) : QLineEdit(parent) {}

int FilteredLineEdit::CharCode(const QKeyEvent* e) {
    const int key = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers();
    // The named keys are matched before the Control test, so Ctrl+Backspace still gives 8 and
    // Ctrl+Return still gives 13.
    if (key == Qt::Key_Backspace) return 8;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) return 13;
    if (key == Qt::Key_Tab) return 9;
    if (key == Qt::Key_Escape) return 27;
    // With Control held and Alt not held, only letters map: Ctrl+C gives 'C' - 'A' + 1 = 3. Every
    // other Control chord gives -1.
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier)) {
        if (key >= Qt::Key_A && key <= Qt::Key_Z) return key - Qt::Key_A + 1;
        return -1;
    }
    const QString text = e->text();
    if (text.isEmpty()) return -1;
    const QChar c = text.at(0);
    // Only the first character of the event text counts. Control characters below 0x20 and DEL
    // give -1, as if the key made no character.
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return -1;
    return c.unicode();
}

bool FilteredLineEdit::AcceptsPaste(const QString& text) const {
    for (const QChar c : text) {
        // A single refused character decides for the whole text, and an empty text passes.
        if (!AcceptsChar(c.unicode())) return false;
    }
    return true;
}

bool FilteredLineEdit::PasteFiltered(const QString& pasted) {
    if (isReadOnly() || pasted.isEmpty()) return false;
    // The rule judges the mapped form. With the filter off, the text goes in exactly as pasted.
    const QString text = FilterActive() ? InsertedForm(pasted) : pasted;
    if (FilterActive() && !AcceptsPaste(text)) {
        // Only this path reports a refusal. A read-only field or an empty clipboard returns false
        // without telling anyone.
        PasteRefused();
        return false;
    }
    // One step, so that one undo takes the whole paste back.
    insert(text);
    return true;
}

bool FilteredLineEdit::HandleEditingKey(QKeyEvent* e) {
    // Paste is taken over here so that it cannot bypass the rule. The event is accepted whether or
    // not the text went in.
    if (e->matches(QKeySequence::Paste)) {
        PasteFiltered(QGuiApplication::clipboard()->text(QClipboard::Clipboard));
        e->accept();
        return true;
    }
    if (e->matches(QKeySequence::SelectAll) || e->matches(QKeySequence::Copy) || e->matches(QKeySequence::Cut) ||
        e->matches(QKeySequence::Undo) || e->matches(QKeySequence::Redo)) {
        // These chords go straight to the base handler, so the caller, which returns on true,
        // never filters Ctrl+A or Ctrl+Z as characters.
        QLineEdit::keyPressEvent(e);
        return true;
    }
    // False leaves the key to the caller's own filtering.
    return false;
}

void FilteredLineEdit::contextMenuEvent(QContextMenuEvent* e) {
    if (!ContextMenuAllowed()) {
        // The event is still accepted, so a refused menu does not pass on to the parent.
        e->accept();
        return;
    }
    QMenu* menu = createStandardContextMenu();
    // popup returns at once and nothing else holds the menu, so the menu deletes itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* paste = nullptr;
    for (QAction* a : menu->actions()) {
        // The action is matched by object name, or by text where the name is absent. If several
        // match, the last one wins.
        if (a->objectName() == QStringLiteral("edit-paste") || a->text().startsWith(QStringLiteral("&Paste"))) paste = a;
    }
    if (paste) {
        // The standard action pastes unfiltered; route it through the rule.
        paste->disconnect();
        QPointer<FilteredLineEdit> self(this);
        // The guard makes the slot do nothing if the edit is gone by the time the action fires.
        connect(paste, &QAction::triggered, this, [self] {
            if (self) self->PasteFiltered(QGuiApplication::clipboard()->text(QClipboard::Clipboard));
        });
    }
    menu->popup(e->globalPos());
    e->accept();
}

void FilteredLineEdit::mousePressEvent(QMouseEvent* e) {
    // Press and release are both swallowed, which closes the middle-click paste. Other buttons and
    // an inactive filter go through.
    if (e->button() == Qt::MiddleButton && FilterActive()) {
        e->accept();
        return;
    }
    QLineEdit::mousePressEvent(e);
}

void FilteredLineEdit::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::MiddleButton && FilterActive()) {
        e->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(e);
}

void FilteredLineEdit::dragEnterEvent(QDragEnterEvent* e) {
    // All three drag events are ignored while filtering, so no drop is accepted, whatever text it
    // carries.
    if (FilterActive()) {
        e->ignore();
        return;
    }
    QLineEdit::dragEnterEvent(e);
}

void FilteredLineEdit::dragMoveEvent(QDragMoveEvent* e) {
    if (FilterActive()) {
        e->ignore();
        return;
    }
    QLineEdit::dragMoveEvent(e);
}

void FilteredLineEdit::dropEvent(QDropEvent* e) {
    if (FilterActive()) {
        e->ignore();
        return;
    }
    QLineEdit::dropEvent(e);
}

void FilteredLineEdit::inputMethodEvent(QInputMethodEvent* e) {
    if (!FilterActive()) {
        QLineEdit::inputMethodEvent(e);
        return;
    }
    // Composition text is not shown; the committed text goes in as typed.
    const QString commit = InsertedForm(e->commitString());
    QInputMethodEvent cleared;
    // An empty event clears any composition the base class is showing before the accepted
    // characters are inserted.
    QLineEdit::inputMethodEvent(&cleared);
    for (const QChar c : commit) {
        if (AcceptsChar(c.unicode())) insert(QString(c));
    }
    e->accept();
}

}  // namespace nv::controls
