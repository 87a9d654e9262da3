#include "generator/controls/fields/filtered_line_edit.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>

#include "generator/controls/fields/refusal_note.h"
#include "platform/ui/paste_rule.h"

namespace nv::controls {

FilteredLineEdit::FilteredLineEdit(QWidget* parent) : QLineEdit(parent) {
    // Pastes go through the rule below, not the application's.
    setProperty("nvOwnPaste", true);
    connect(this, &QLineEdit::textChanged, this, [this] { OnTextChanged(); });
    connect(this, &QLineEdit::textEdited, this, [this](const QString& now) { OnTextEdited(now); });
}

// The note lives in the window, which may outlive the field.
FilteredLineEdit::~FilteredLineEdit() { delete note_; }

bool FilteredLineEdit::HoldsDecimalSeparator(const QString& text) {
    // The comma and the point, their full-width and Arabic forms, and the
    // decimal point of the locale in use and of the desktop's (the programs
    // draw their figures in English, the user may type in another).
    static const QString kSeparators = QStringLiteral(",.\u066B\u060C\uFF0C\uFF0E");
    const QString local = QLocale().decimalPoint() + QLocale::system().decimalPoint();
    for (const QChar c : text) {
        if (kSeparators.contains(c) || local.contains(c)) return true;
    }
    return false;
}

bool FilteredLineEdit::HandleSeparatorKey(QKeyEvent* e) {
    if (!WholeNumbersOnly() || isReadOnly()) return false;
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const QString typed = e->text();
    if (typed.size() != 1 || !HoldsDecimalSeparator(typed)) return false;
    RefuseSeparator(typed, false);
    e->accept();
    return true;
}

QString FilteredLineEdit::PastedForm(const QString& clipboard) { return nv::PastedForm(clipboard); }

QString FilteredLineEdit::RefusalDescription() const {
    return separatorRefused_ ? refusalReason_ : RangeRefusal();
}

void FilteredLineEdit::RefuseSeparator(const QString& what, bool pasted) {
    // A long paste is named by its start; its line breaks as blanks.
    QString shown = what.simplified();
    if (shown.size() > 24) shown = shown.left(23) + QChar(0x2026);
    const QString reason = pasted ? QStringLiteral("Whole numbers only: the pasted \"%1\" was refused.").arg(shown)
                                  : QStringLiteral("Whole numbers only: the \"%1\" typed was refused.").arg(shown);
    if (!separatorRefused_) {
        toolTipBefore_ = toolTip();
        descriptionBefore_ = accessibleDescription();
    }
    separatorRefused_ = true;
    refusalSeen_ = false;
    refusalReason_ = reason;
    setToolTip(reason);
    setAccessibleDescription(reason);
    delete note_;
    note_ = new RefusalNote(this, reason);
    ShowNote(hasFocus());
    SeparatorRefusalShown(true);
    emit separatorRefusalChanged(true);
}

void FilteredLineEdit::EndRefusal() {
    if (!separatorRefused_) return;
    separatorRefused_ = false;
    refusalSeen_ = false;
    refusalReason_.clear();
    setToolTip(toolTipBefore_);
    setAccessibleDescription(descriptionBefore_);
    delete note_;
    SeparatorRefusalShown(false);
    emit separatorRefusalChanged(false);
}

void FilteredLineEdit::RefusalSeen() {
    if (separatorRefused_) refusalSeen_ = true;
}

// The note shows while the field has the focus: notes of fields left behind
// never pile up over the window.
void FilteredLineEdit::ShowNote(bool shown) {
    if (auto* note = qobject_cast<RefusalNote*>(note_.data())) note->SetShown(shown);
}

// The text before each change is kept for the edit's judgement, whichever
// of textChanged and textEdited comes first.
void FilteredLineEdit::OnTextChanged() {
    const QString before = textBefore_;
    textBefore_ = text();
    lastChangeFrom_ = before;
    // The owner showing another value once the user has seen the refusal
    // and is no longer in the field.
    if (separatorRefused_ && refusalSeen_ && !hasFocus()) EndRefusal();
}

void FilteredLineEdit::OnTextEdited(const QString& now) {
    if (!separatorRefused_) return;
    // Text taken away or typed over, or any change once the user has seen
    // the refusal: the user is putting the value right.
    const QString& before = textBefore_ != now ? textBefore_ : lastChangeFrom_;
    if (refusalSeen_ || now.size() <= before.size()) EndRefusal();
}

void FilteredLineEdit::focusOutEvent(QFocusEvent* e) {
    if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason) {
        RefusalSeen();
        ShowNote(false);
    }
    QLineEdit::focusOutEvent(e);
}

void FilteredLineEdit::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    ShowNote(true);
}

int FilteredLineEdit::CharCode(const QKeyEvent* e) {
    const int key = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers();
    if (key == Qt::Key_Backspace) return 8;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) return 13;
    if (key == Qt::Key_Tab) return 9;
    if (key == Qt::Key_Escape) return 27;
    if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier)) {
        if (key >= Qt::Key_A && key <= Qt::Key_Z) return key - Qt::Key_A + 1;
        return -1;
    }
    const QString text = e->text();
    if (text.isEmpty()) return -1;
    const QChar c = text.at(0);
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return -1;
    return c.unicode();
}

bool FilteredLineEdit::AcceptsPaste(const QString& text) const {
    for (const QChar c : text) {
        if (!AcceptsChar(c.unicode())) return false;
    }
    return true;
}

bool FilteredLineEdit::PasteFiltered(const QString& clipboard) {
    const QString pasted = PastedForm(clipboard);
    if (isReadOnly() || pasted.isEmpty()) return false;
    if (WholeNumbersOnly() && HoldsDecimalSeparator(pasted)) {
        RefuseSeparator(pasted, true);
        return false;
    }
    const QString text = FilterActive() ? InsertedForm(pasted) : pasted;
    if (FilterActive() && !AcceptsPaste(text)) {
        // The text stays as it was; a whole-number field says why.
        if (RefusesSeparators())
            RefuseSeparator(pasted, true);
        else
            PasteRefused();
        return false;
    }
    // One step, so that one undo takes the whole paste back.
    insert(text);
    return true;
}

bool FilteredLineEdit::HandleEditingKey(QKeyEvent* e) {
    if (e->matches(QKeySequence::Paste)) {
        PasteFiltered(QGuiApplication::clipboard()->text(QClipboard::Clipboard));
        e->accept();
        return true;
    }
    if (e->matches(QKeySequence::SelectAll) || e->matches(QKeySequence::Copy) || e->matches(QKeySequence::Cut) ||
        e->matches(QKeySequence::Undo) || e->matches(QKeySequence::Redo)) {
        QLineEdit::keyPressEvent(e);
        return true;
    }
    return false;
}

void FilteredLineEdit::contextMenuEvent(QContextMenuEvent* e) {
    if (!ContextMenuAllowed()) {
        e->accept();
        return;
    }
    QMenu* menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* paste = nullptr;
    for (QAction* a : menu->actions()) {
        if (a->objectName() == QStringLiteral("edit-paste") || a->text().startsWith(QStringLiteral("&Paste"))) paste = a;
    }
    if (paste) {
        // The standard action pastes unfiltered; route it through the rule.
        paste->disconnect();
        QPointer<FilteredLineEdit> self(this);
        connect(paste, &QAction::triggered, this, [self] {
            if (self) self->PasteFiltered(QGuiApplication::clipboard()->text(QClipboard::Clipboard));
        });
    }
    menu->popup(e->globalPos());
    e->accept();
}

void FilteredLineEdit::mousePressEvent(QMouseEvent* e) {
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
    QLineEdit::inputMethodEvent(&cleared);
    for (const QChar c : commit) {
        if (WholeNumbersOnly() && HoldsDecimalSeparator(QString(c)))
            RefuseSeparator(QString(c), false);
        else if (AcceptsChar(c.unicode()))
            insert(QString(c));
    }
    e->accept();
}

}  // namespace nv::controls
