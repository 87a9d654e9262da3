#pragma once
// A line edit whose typed-character rule also governs the routes by which
// text could enter without being typed: a paste (Ctrl+V or the context
// menu's Paste) goes in whole when the rule takes each of its characters and
// is refused whole otherwise; input methods insert only the characters the
// rule lets through; drag and drop and middle-click paste are closed while
// the rule is active. The standard editing keys work as in any line edit.
//
// Blanks and line breaks around a pasted text (a spreadsheet cell ends with a
// line break) are dropped before anything judges it, in every field.
//
// One rule for every field that takes whole numbers only (decimal or
// hexadecimal digits): a decimal separator (a comma or a point, as typed or
// pasted in any locale, into an empty field, over a selection or between
// digits) is never dropped in silence, as "1,5" would become 15, and a paste
// the field cannot take is never dropped in silence either. Both are refused
// visibly: the field beeps, turns red and tells why (a note beside it while
// the field has the focus, its tooltip and its accessible description), and
// holds its dialog's OK back; a refused paste leaves the text as it was. The
// refusal stays through the keys that follow and when the field is left,
// until the user has seen it: it ends when the user deletes or types over
// text in the field, or changes it after leaving it (or pressing Enter in
// it).
#include <QLineEdit>
#include <QPointer>
#include <QString>

namespace nv::controls {

class FilteredLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit FilteredLineEdit(QWidget* parent = nullptr);
    ~FilteredLineEdit() override;

    // Pastes text at the cursor (over the selection) when the typed-character
    // rule takes every one of its characters; a text holding one refused
    // character is refused whole and nothing changes. True when pasted.
    bool PasteFiltered(const QString& text);

    // Win32 character code of a key press as WM_CHAR would carry it
    // (Ctrl+letter gives 1-26, Backspace 8, Enter 13), -1 when the key makes
    // no character.
    static int CharCode(const QKeyEvent* e);

    // A decimal separator or a paste was refused and the refusal stands.
    bool SeparatorRefused() const { return separatorRefused_; }
    // The field shows a refused value (red) now.
    virtual bool ShownRefused() const { return separatorRefused_; }
    // What a screen reader hears of a refused field: the reason of the
    // refusal that stands, else why its value is refused.
    QString RefusalDescription() const;
    // The text a paste inserts: blanks and line breaks around it dropped.
    static QString PastedForm(const QString& clipboard);
    // Why, as the note under the field says it ("" when nothing is refused).
    QString RefusalReason() const { return refusalReason_; }
    // Whether text holds a character the rule above refuses.
    static bool HoldsDecimalSeparator(const QString& text);

signals:
    // A refusal of a separator began (true) or ended (false).
    void separatorRefusalChanged(bool refused);

protected:
    // Whether the field takes whole numbers only while it filters.
    virtual bool WholeNumbersOnly() const { return false; }
    // Told when the refusal begins or ends; the field shows it and counts it.
    virtual void SeparatorRefusalShown(bool refused) { (void)refused; }
    // A decimal separator key in a whole-number field: refused, true. Before
    // any other handling of a key.
    bool HandleSeparatorKey(QKeyEvent* e);
    // The user has seen the field's state (Enter in it, or it was left).
    void RefusalSeen();
    void focusOutEvent(QFocusEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;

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
    // Why the field's value is refused (its range, say).
    virtual QString RangeRefusal() const { return QStringLiteral("Value refused"); }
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

private:
    bool RefusesSeparators() const { return FilterActive() && WholeNumbersOnly(); }
    void RefuseSeparator(const QString& what, bool pasted);
    void ShowNote(bool shown);
    void EndRefusal();
    void OnTextEdited(const QString& now);
    void OnTextChanged();

    bool separatorRefused_ = false;
    bool refusalSeen_ = false;
    QString refusalReason_;
    QString textBefore_;            // the text now, kept for the next change
    QString lastChangeFrom_;        // the text before the last change
    QString descriptionBefore_;     // the accessible description before the refusal
    QString toolTipBefore_;
    QPointer<QWidget> note_;
};

}  // namespace nv::controls
