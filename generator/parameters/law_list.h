#pragma once
// gxListCtrl: the law list of the law table editor. A report list of three
// columns (name, type, range) with one full-row selection that a click on no
// row, a lost focus or Ctrl never clears; its header does not sort. The name
// cell is edited in place (at most 39 characters; Enter and Escape end the
// edit and go no further). A press on a row followed by a move starts a drag
// that the editor runs: the list reports the drag's moves and its release.
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <cstdint>

class CSaisieLoiSecondEd;

class gxListCtrl : public QTreeWidget {
    Q_OBJECT
public:
    explicit gxListCtrl(QWidget* parent = nullptr);

    QString m_strOldName;
    QString m_strNewName;
    int32_t m_nEditedItem = -1;
    CSaisieLoiSecondEd* m_pEditor = nullptr;

    int GetItemCount() const { return topLevelItemCount(); }
    // The selected row, -1 when none.
    int GetSelectedRow() const;
    // Selects the row (the only selected one) and makes it current.
    void SelectRow(int row);
    void ClearSelectedMark(int row);
    void EnsureVisible(int row);
    QString ItemText(int row, int column) const;
    void SetItemText(int row, int column, const QString& text);
    void InsertRow(int row, const QString& name, const QString& type, const QString& range);
    void DeleteRow(int row);
    // The names of all rows, in order.
    QStringList Names() const;
    // The row under a point of the list's viewport, -1 when none.
    int RowAt(const QPoint& viewportPos) const;

    // Opens the name cell of the row for in-place editing.
    void EditLabel(int row);
    bool IsEditing() const { return state() == QAbstractItemView::EditingState; }
    // The open name editor, null when none.
    class QLineEdit* LabelEditor() const;

    // The row drawn drop-highlighted, -1 for none.
    void SetDropHighlight(int row);
    int DropHighlight() const { return dropRow_; }

    // LVN_BEGINLABELEDIT: false refuses the edit (row 0).
    bool OnBeginLabelEdit(int row);
    // LVN_ENDLABELEDIT with the typed text (empty for a cancelled edit).
    void OnEndLabelEdit(const QString& text);

signals:
    // A newly selected row (LVN_ITEMCHANGED to the selected state).
    void RowSelected(int row);
    // LVN_BEGINDRAG, then the drag's moves and release in screen coordinates.
    void BeginDrag(int row);
    void DragMouseMove(const QPoint& globalPos);
    void DragButtonUp(const QPoint& globalPos);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

private:
    bool Dragging() const;
    int pressRow_ = -1;
    QPoint pressPos_;
    bool dragReported_ = false;
    int dropRow_ = -1;
};

// The in-place editor of a law name: the text goes to the list, not to the
// model, and Enter and Escape stop at the edit.
class LawNameDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit LawNameDelegate(gxListCtrl* list) : QStyledItemDelegate(list), list_(list) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    gxListCtrl* list_;
};
