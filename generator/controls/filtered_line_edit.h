#pragma once
// A line edit whose typed-character rule also governs the routes by which
// text could enter without being typed: a paste (Ctrl+V or the context
// menu's Paste) goes in whole when the rule takes each of its characters and
// is refused whole otherwise; input methods insert only the characters the
// rule lets through; drag and drop and middle-click paste are closed while
// the rule is active. The standard editing keys work as in any line edit.
#include <QLineEdit>
#include <QString>

namespace nv::controls {

class FilteredLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit FilteredLineEdit(QWidget* parent = nullptr);

    // Pastes text at the cursor (over the selection) when the typed-character
    // rule takes every one of its characters; a text holding one refused
    // character is refused whole and nothing changes. True when pasted.
    bool PasteFiltered(const QString& text);

    // Win32 character code of a key press as WM_CHAR would carry it
    // (Ctrl+letter gives 1-26, Backspace 8, Enter 13), -1 when the key makes
    // no character.
    static int CharCode(const QKeyEvent* e);

protected:
    // True while typed characters are filtered.
    virtual bool FilterActive() const = 0;
    // Whether the character would pass the typed-character rule now.
    virtual bool AcceptsChar(int code) const = 0;
    // Whether the standard context menu may open (right button).
    virtual bool ContextMenuAllowed() const { return true; }
    // Whether a pasted text may replace the selection: every character
    // passes the typed-character rule.
    virtual bool AcceptsPaste(const QString& text) const;
    // The text a paste or an input method would insert, before the rule
    // judges it (a field may read one character as another).
    virtual QString InsertedForm(const QString& text) const { return text; }
    // Told when a paste is refused whole.
    virtual void PasteRefused() {}
    // The standard editing keys (select all, copy, cut, paste, undo, redo):
    // true when e is one and has been handled as any line edit does, the
    // paste going through the rule. Subclasses call it before filtering.
    bool HandleEditingKey(QKeyEvent* e);

    void contextMenuEvent(QContextMenuEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
};

}  // namespace nv::controls
