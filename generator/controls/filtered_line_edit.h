#pragma once
// A line edit whose typed-character rule also governs the routes by which
// text could enter without being typed: the context menu's Paste and input
// methods insert only the characters the rule lets through, one after the
// other as if typed; drag and drop and middle-click paste are closed while
// the rule is active.
#include <QLineEdit>
#include <QString>

namespace nv::controls {

class FilteredLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit FilteredLineEdit(QWidget* parent = nullptr);

    // Inserts text at the cursor as if each character were typed.
    void InsertFiltered(const QString& text);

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

    void contextMenuEvent(QContextMenuEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
};

}  // namespace nv::controls
