/*
 * Makes every paste into a line edit insert the clipboard text trimmed. An application-wide filter
 * catches the paste key in any QLineEdit and the default context menu. It re-wires the menu's
 * Paste action to the same PasteInto, and skips edits marked nvOwnPaste.
 */
#include "platform/ui/paste_rule.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>

namespace nv {

// Trims whitespace at both ends: a spreadsheet cell "42\r\n" pastes as "42".
QString PastedForm(const QString& clipboard) {
    return clipboard.trimmed();
}

namespace {

void PasteInto(QLineEdit* edit) {
    if (edit->isReadOnly()) return;
    const QString text = PastedForm(QGuiApplication::clipboard()->text(QClipboard::Clipboard));
    // As QLineEdit::paste: nothing to paste and nothing selected changes nothing.
    if (text.isEmpty() && !edit->hasSelectedText()) return;
    // insert replaces the selection, so pasting an empty clipboard over a selection deletes it.
    edit->insert(text);
}

class PasteRule : public QObject {
protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::ContextMenu) return false;
        auto* edit = qobject_cast<QLineEdit*>(o);
        if (!edit || edit->property("nvOwnPaste").toBool()) return false;
        if (e->type() == QEvent::KeyPress) {
            // Returning true consumes the key, so the edit's own untrimmed paste never runs.
            if (!static_cast<QKeyEvent*>(e)->matches(QKeySequence::Paste)) return false;
            PasteInto(edit);
            e->accept();
            return true;
        }
        if (edit->contextMenuPolicy() != Qt::DefaultContextMenu) return false;
        // The standard menu, its Paste going through the rule.
        QMenu* menu = edit->createStandardContextMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        for (QAction* a : menu->actions()) {
            if (a->objectName() != QStringLiteral("edit-paste") &&
                !a->text().startsWith(QStringLiteral("&Paste")))
                continue;
            // Drops every connection of the action, including the edit's own paste slot. The new
            // one is tied to the menu and ends when WA_DeleteOnClose deletes the menu.
            a->disconnect();
            QPointer<QLineEdit> target(edit);
            QObject::connect(a, &QAction::triggered, menu, [target] {
                if (target) PasteInto(target);
            });
        }
        menu->popup(static_cast<QContextMenuEvent*>(e)->globalPos());
        e->accept();
        return true;
    }
};

}  // namespace

void TrimPastedText() {
    static PasteRule* rule = nullptr;
    if (rule || !qApp) return;
    rule = new PasteRule;
    rule->setParent(qApp);
    qApp->installEventFilter(rule);
}

}  // namespace nv
