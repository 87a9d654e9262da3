/*
 * A three-column list (law name, law type, range) that the law editor fills and reads by row
 * index. Row selection is mirrored into RowSelected, left-button drags are turned into BeginDrag,
 * DragMouseMove and DragButtonUp signals for the editor, and in-place renaming of column 0 runs
 * through LawNameDelegate. The delegate hands the typed text to OnEndLabelEdit, which asks the
 * editor to rename its working entry and then shows the name that entry holds. Drag state lives in
 * the editor's m_bDragging, read through Dragging().
 */
#include "generator/parameters/law_list.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include "generator/parameters/law_editor.h"
#include "generator/parameters/law_names.h"

gxListCtrl::gxListCtrl(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(3);
    setHeaderLabels({QStringLiteral("Law Name"), QStringLiteral("Law Type"), QStringLiteral("Range")});
    header()->setSectionsClickable(false);
    header()->setSectionsMovable(false);
    header()->resizeSection(0, 160);
    // The law type column is as wide as its longest type ("Exponential
    // Law") needs with the window font; the range column gives it the width
    // and takes what the list has beyond the three, so that the header runs
    // to the list's right side.
    header()->resizeSection(1, 100);
    header()->resizeSection(2, 140);
    header()->setStretchLastSection(true);
    headerItem()->setTextAlignment(2, Qt::AlignCenter);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    setDragEnabled(false);
    // A click on the row that is already selected starts renaming; edit() below limits this to
    // column 0.
    setEditTriggers(QAbstractItemView::SelectedClicked);
    setItemDelegateForColumn(0, new LawNameDelegate(this));
    // The selection keeps its look when the list loses the focus.
    QPalette pal = palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                 pal.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(pal);
    // Only a remaining selection is reported, so a selection that becomes empty emits nothing.
    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] {
        const int row = GetSelectedRow();
        if (row >= 0) emit RowSelected(row);
    });
}

int gxListCtrl::GetSelectedRow() const {
    const QList<QTreeWidgetItem*> items = selectedItems();
    // Every item is top-level, so its top-level index is its row.
    return items.isEmpty() ? -1 : indexOfTopLevelItem(items.first());
}

void gxListCtrl::SelectRow(int row) {
    QTreeWidgetItem* item = topLevelItem(row);
    if (item == nullptr) return;
    // ClearAndSelect replaces any earlier selection, and the change fires RowSelected through the
    // constructor's connection. A row out of range is ignored.
    setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void gxListCtrl::ClearSelectedMark(int row) {
    if (QTreeWidgetItem* item = topLevelItem(row)) item->setSelected(false);
}

void gxListCtrl::EnsureVisible(int row) {
    if (QTreeWidgetItem* item = topLevelItem(row)) scrollToItem(item);
}

QString gxListCtrl::ItemText(int row, int column) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->text(column) : QString();
}

void gxListCtrl::SetItemText(int row, int column, const QString& text) {
    if (QTreeWidgetItem* item = topLevelItem(row)) item->setText(column, text);
}

void gxListCtrl::InsertRow(int row, const QString& name, const QString& type, const QString& range) {
    auto* item = new QTreeWidgetItem({name, type, range});
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    item->setTextAlignment(2, Qt::AlignCenter);
    insertTopLevelItem(row, item);
}

void gxListCtrl::DeleteRow(int row) {
    // The highlighted row is going away, so no later SetDropHighlight call will try to unpaint it.
    if (row == dropRow_) dropRow_ = -1;
    delete takeTopLevelItem(row);
}

QStringList gxListCtrl::Names() const {
    QStringList names;
    for (int i = 0; i < topLevelItemCount(); ++i) names << topLevelItem(i)->text(0);
    return names;
}

int gxListCtrl::RowAt(const QPoint& viewportPos) const {
    // Points outside the viewport, such as on the header, and points below the last row both give
    // -1.
    if (!viewport()->rect().contains(viewportPos)) return -1;
    const QModelIndex index = indexAt(viewportPos);
    return index.isValid() ? index.row() : -1;
}

void gxListCtrl::EditLabel(int row) {
    if (QTreeWidgetItem* item = topLevelItem(row)) editItem(item, 0);
}

QLineEdit* gxListCtrl::LabelEditor() const {
    // Finds the delegate's editor by the object name that createEditor gives it, and returns null
    // when no edit is open.
    if (!IsEditing()) return nullptr;
    for (QLineEdit* e : viewport()->findChildren<QLineEdit*>(QStringLiteral("IDC_LAW_NAME_EDIT")))
        if (e->isVisible()) return e;
    return nullptr;
}

void gxListCtrl::SetDropHighlight(int row) {
    // The old row gets default brushes back and the new one gets the active highlight colours. Row
    // -1 paints nothing, so SetDropHighlight(-1) only clears.
    if (row == dropRow_) return;
    auto paint = [this](int r, bool on) {
        QTreeWidgetItem* item = topLevelItem(r);
        if (item == nullptr) return;
        for (int c = 0; c < columnCount(); ++c) {
            item->setBackground(c, on ? palette().brush(QPalette::Active, QPalette::Highlight) : QBrush());
            item->setForeground(c, on ? palette().brush(QPalette::Active, QPalette::HighlightedText) : QBrush());
        }
    };
    paint(dropRow_, false);
    dropRow_ = row;
    paint(dropRow_, true);
}

bool gxListCtrl::OnBeginLabelEdit(int row) {
    // Row 0 can never be renamed, and refusing here makes edit() open no editor for it.
    if (row <= 0) return false;
    m_nEditedItem = row;
    m_strOldName = ItemText(row, 0);
    return true;
}

void gxListCtrl::OnEndLabelEdit(const QString& text) {
    const int row = m_nEditedItem;
    // The edit is closed before any work. A second call for the same edit, such as setModelData
    // after Escape, therefore returns at the range check.
    m_nEditedItem = -1;
    if (row < 0 || row >= GetItemCount()) return;
    m_strNewName = nv::lawnames::UniqueName(Names(), text.left(nv::lawnames::kMaxNameLength), row);
    // A name that comes out empty, or equal to the old one, leaves the working entry untouched.
    if (m_pEditor != nullptr && !m_strNewName.isEmpty() && m_strNewName != m_strOldName) {
        m_pEditor->RenameWorkingEntry(row, m_strNewName);
        m_pEditor->UpdateButtons();
    }
    // The row shows the name its working entry holds.
    if (m_pEditor != nullptr) SetItemText(row, 0, m_pEditor->WorkingName(row));
    SelectRow(row);
}

// Without an editor there is never a drag.
bool gxListCtrl::Dragging() const { return m_pEditor != nullptr && m_pEditor->m_bDragging; }

void gxListCtrl::mousePressEvent(QMouseEvent* e) {
    const int row = RowAt(e->position().toPoint());
    // Only a left-button press can start a drag; pressPos_ is the origin for the drag distance.
    pressRow_ = e->button() == Qt::LeftButton ? row : -1;
    pressPos_ = e->position().toPoint();
    dragReported_ = false;
    // A click that hits no row changes nothing.
    if (row < 0) return;
    QTreeWidget::mousePressEvent(e);
}

void gxListCtrl::mouseMoveEvent(QMouseEvent* e) {
    if (!(e->buttons() & Qt::LeftButton)) {
        QTreeWidget::mouseMoveEvent(e);
        return;
    }
    // BeginDrag fires once per press, once the Manhattan distance reaches startDragDistance. For
    // example, with a distance of 10, moving 6 right and 4 down starts it.
    if (!dragReported_ && pressRow_ >= 0 &&
        (e->position().toPoint() - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
        dragReported_ = true;
        emit BeginDrag(pressRow_);
    }
    // The base handler is skipped while the button is down, so dragging never moves the selection
    // to the rows passed over.
    if (Dragging()) emit DragMouseMove(e->globalPosition().toPoint());
    // A move with the button down never drags the selection along.
}

void gxListCtrl::mouseReleaseEvent(QMouseEvent* e) {
    const bool wasDragReported = dragReported_;
    pressRow_ = -1;
    dragReported_ = false;
    // During an editor drag the release goes to the editor only, as the drop.
    if (Dragging()) {
        emit DragButtonUp(e->globalPosition().toPoint());
        return;
    }
    // A release after a reported drag, that the editor did not take up as a drag, selects and
    // edits nothing.
    if (wasDragReported) return;
    if (RowAt(e->position().toPoint()) < 0) return;
    QTreeWidget::mouseReleaseEvent(e);
}

void gxListCtrl::mouseDoubleClickEvent(QMouseEvent* e) {
    if (RowAt(e->position().toPoint()) < 0) return;
    QTreeWidget::mouseDoubleClickEvent(e);
}

QItemSelectionModel::SelectionFlags gxListCtrl::selectionCommand(const QModelIndex& index,
                                                                 const QEvent* event) const {
    // One row is always selected once chosen: no toggling, no clearing.
    if (!index.isValid()) return QItemSelectionModel::NoUpdate;
    if (event != nullptr && event->type() == QEvent::MouseButtonRelease) return QItemSelectionModel::NoUpdate;
    return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
}

bool gxListCtrl::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    // These triggers go straight to the base class. Every other trigger must hit column 0, find no
    // edit already open and pass OnBeginLabelEdit.
    if (trigger == QAbstractItemView::NoEditTriggers || trigger == QAbstractItemView::CurrentChanged)
        return QTreeWidget::edit(index, trigger, event);
    if (!index.isValid() || index.column() != 0) return false;
    if (state() == QAbstractItemView::EditingState) return false;
    if (!OnBeginLabelEdit(index.row())) return false;
    return QTreeWidget::edit(index, trigger, event);
}

// ---- LawNameDelegate ----

QWidget* LawNameDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
    QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        // The length cap matches the one OnEndLabelEdit applies. The object name is what
        // LabelEditor searches for.
        edit->setMaxLength(nv::lawnames::kMaxNameLength);
        edit->setObjectName(QStringLiteral("IDC_LAW_NAME_EDIT"));
        edit->setFocus();
    }
    return w;
}

void LawNameDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex&) const {
    // The model is not written here; OnEndLabelEdit sets the row text itself from the working
    // entry.
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) list_->OnEndLabelEdit(edit->text());
}

bool LawNameDelegate::eventFilter(QObject* object, QEvent* event) {
    auto* editor = qobject_cast<QWidget*>(object);
    if (editor != nullptr && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // commitData reaches setModelData and so OnEndLabelEdit before the editor closes.
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            return true;
        }
        if (key == Qt::Key_Escape) {
            // A cancelled edit keeps the old name.
            list_->OnEndLabelEdit(QString());
            emit closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
            return true;
        }
    }
    // Accepting the override lets these keys reach the line edit as key presses, instead of acting
    // as shortcuts elsewhere in the window.
    if (editor != nullptr && event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
            event->accept();
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}
