/*
 * Lets assistive tools read any widget that implements ReadableList, through a QAccessible
 * factory. ListReading presents the widget as a table whose children are RowReading objects, and
 * each row's children are CellReading objects. Rows and cells are made on first request and
 * registered through a ChildCache, so the same index returns the same interface and indexOfChild
 * can compare pointers. Text, rectangles and counts are fetched from the ReadableList on each
 * query rather than stored, and a row or cell becomes invalid once its list widget is gone.
 * AnnounceRowChange compares two snapshots of a row and sends events for the texts that differ.
 */
#include "generator/controls/list_reading.h"

#include "generator/controls/fields/announce.h"
#include "platform/ui/shown_text_reading.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>
#include <map>

namespace nv {

QString RowName(int row) {
    // Rows count from one and are padded to two digits: row 2 gives "Connection #03" and row 99
    // gives "Connection #100".
    return QString::asprintf("Connection #%02d", row + 1);
}

QString OneLineName(const QString& caption) {
    // Only one leading break is dropped, so "\nRx\nVolume" gives "Rx Volume".
    QString name = caption.startsWith(QLatin1Char('\n')) ? caption.mid(1) : caption;
    name.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return name;
}

QString RowFieldName(const QString& column, int row) {
    // The title goes through UTF-8 because asprintf reads %s as UTF-8, which keeps non-ASCII
    // column titles intact.
    return QString::asprintf("%s, connection #%02d", OneLineName(column).toUtf8().constData(), row + 1);
}

namespace {

ReadableList* Readable(QWidget* w) {
    // Null when the widget does not implement ReadableList, so every use checks the cast again.
    return dynamic_cast<ReadableList*>(w);
}

QRect ToScreen(QWidget* w, const QRect& r) {
    // ReadableList rects are in widget coordinates, but the accessibility layer wants screen ones.
    // Only the corner is mapped, and the size is kept.
    return QRect(w->mapToGlobal(r.topLeft()), r.size());
}

// Children made on demand and registered with the accessibility cache, which
// they are taken out of again with their parent.
class ChildCache {
public:
    ~ChildCache() {
        // Deleting through the registry destroys each row or cell made here, so they end with the
        // interface that owns this cache.
        for (const auto& [index, id] : ids_) QAccessible::deleteAccessibleInterface(id);
    }
    template <class Make>
    QAccessibleInterface* Get(int index, Make make) {
        auto it = ids_.find(index);
        // Only the id is kept, and the interface is looked up from the registry on each hit.
        if (it != ids_.end()) return QAccessible::accessibleInterface(it->second);
        // make runs only on the first request for an index, and the new child is handed to the
        // registry.
        QAccessibleInterface* child = make();
        ids_[index] = QAccessible::registerAccessibleInterface(child);
        return child;
    }
    // Unlike Get, this never creates a child, so a child that was never handed out stays unknown.
    QAccessibleInterface* Known(int index) const {
        auto it = ids_.find(index);
        return it == ids_.end() ? nullptr : QAccessible::accessibleInterface(it->second);
    }

private:
    std::map<int, QAccessible::Id> ids_;
};

class CellReading : public QAccessibleInterface,
                    public ShownTextReading,
                    public QAccessibleTableCellInterface {
public:
    CellReading(QWidget* list, int row, int column) : list_(list), row_(row), column_(column) {}
    // Valid only while the list exists and still implements ReadableList.
    bool isValid() const override { return list_ && Readable(list_); }
    // No QObject backs a cell, so the cell is reached only through its row.
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        if (!isValid()) return {};
        if (t == QAccessible::Name)
            return RowFieldName(Readable(list_)->ReadableColumns().value(column_), row_);
        // The value is the cell's shown text. ShownTextReading serves the text interface from the
        // same Shown().
        if (t == QAccessible::Value) return Shown();
        return {};
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        // Only the text and table-cell interfaces are offered, both as this object's own bases.
        if (t == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        if (t == QAccessible::TableCellInterface) return static_cast<QAccessibleTableCellInterface*>(this);
        return nullptr;
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        return isValid() ? ToScreen(list_, Readable(list_)->ReadableCellRect(row_, column_)) : QRect();
    }
    // Its place in the table, and the heading of its column.
    bool isSelected() const override { return false; }
    QList<QAccessibleInterface*> columnHeaderCells() const override {
        // The heading is asked for on every call. With no heading, the list of header cells is
        // empty.
        QWidget* heading = isValid() ? Readable(list_)->ReadableHeading(column_) : nullptr;
        QAccessibleInterface* reading = heading ? QAccessible::queryAccessibleInterface(heading) : nullptr;
        return reading ? QList<QAccessibleInterface*>{reading} : QList<QAccessibleInterface*>{};
    }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return column_; }
    int rowIndex() const override { return row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override {
        return QAccessible::queryAccessibleInterface(list_.data());
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.readOnly = true;
        // A cell counts as invisible only when its list widget is gone or hidden.
        s.invisible = !list_ || !list_->isVisible();
        return s;
    }

protected:
    QString Shown() const override {
        // value() gives an empty string when the row shows fewer cells than this column, including
        // a row that shows a whole-row text.
        return isValid() ? Readable(list_)->ReadableRow(row_).cells.value(column_) : QString();
    }

private:
    QPointer<QWidget> list_;
    int row_, column_;
};

class RowReading : public QAccessibleInterface, public ShownTextReading {
public:
    RowReading(QWidget* list, int row) : list_(list), row_(row) {}
    bool isValid() const override { return list_ && Readable(list_); }
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(list_.data());
    }
    QAccessibleInterface* child(int index) const override {
        // An index past the current column count gives null, even if a cell was cached for it
        // earlier.
        if (index < 0 || index >= childCount()) return nullptr;
        // The cell shares the row's list pointer, so both lose validity together.
        return cells_.Get(index, [this, index] { return new CellReading(list_, row_, index); });
    }
    // The cell count follows the titles, not the row's content, so a status row still lists a cell
    // per column.
    int childCount() const override { return isValid() ? int(Readable(list_)->ReadableColumns().size()) : 0; }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int i = 0; i < childCount(); ++i)
            if (cells_.Known(i) == child) return i;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0; i < childCount(); ++i)
            if (QAccessibleInterface* c = child(i); c->rect().contains(x, y)) return c;
        return nullptr;
    }
    QString text(QAccessible::Text t) const override {
        if (!isValid()) return {};
        // A row is named by its index. Its value is only the whole-row text, which is empty for a
        // row showing cells.
        if (t == QAccessible::Name) return RowName(row_);
        if (t == QAccessible::Value) return Shown();
        return {};
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        return t == QAccessible::TextInterface ? static_cast<QAccessibleTextInterface*>(this) : nullptr;
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        return isValid() ? ToScreen(list_, Readable(list_)->ReadableRowRect(row_)) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::Row; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.readOnly = true;
        s.invisible = !list_ || !list_->isVisible();
        return s;
    }
    // Reaches a cell without creating it.
    QAccessibleInterface* KnownCell(int column) const { return cells_.Known(column); }

protected:
    // The text over the whole row (a status), if the row shows one.
    QString Shown() const override {
        return isValid() ? Readable(list_)->ReadableRow(row_).whole : QString();
    }

private:
    QPointer<QWidget> list_;
    int row_;
    // Declared mutable because the const child() fills the cache.
    mutable ChildCache cells_;
};

QAccessibleInterface* CellReading::parent() const {
    // Going back through the list's interface returns the cached row, the same object the row
    // cache compares against.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(list_.data());
    return list ? list->child(row_) : nullptr;
}

class ListReading : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit ListReading(QWidget* list) : QAccessibleWidget(list, QAccessible::Table) {}
    void* interface_cast(QAccessible::InterfaceType t) override {
        // The table interface is offered only while the list has columns. Without columns the list
        // is a plain widget to readers.
        if (t == QAccessible::TableInterface && columnCount() > 0)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        return rows_.Get(index, [this, index] { return new RowReading(widget(), index); });
    }
    // Rows count even without columns, so a decoration list still has children although its
    // rowCount is 0.
    int childCount() const override { return Readable(widget())->ReadableRowCount(); }
    // A list without columns draws stripes and lines only: a reader passes
    // it by as it passes a separator.
    QAccessible::Role role() const override {
        // The role is checked on every query, so a list that gains columns becomes a table.
        return Readable(widget())->ReadableColumns().isEmpty() ? QAccessible::Separator : QAccessible::Table;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int i = 0; i < childCount(); ++i)
            if (rows_.Known(i) == child) return i;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0; i < childCount(); ++i)
            if (QAccessibleInterface* r = child(i); r->rect().contains(x, y)) return r;
        return nullptr;
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        // readOnly is forced on every list, whatever the base state reports.
        s.readOnly = true;
        // The lists are drawn greyed-out widgets of the page, yet what they
        // show is live: a reader must not skip them.
        s.disabled = false;
        return s;
    }

    // The table: a row per connection, a column per column title; nothing
    // to select.
    int rowCount() const override { return columnCount() > 0 ? childCount() : 0; }
    int columnCount() const override { return int(Readable(widget())->ReadableColumns().size()); }
    QAccessibleInterface* cellAt(int row, int column) const override {
        // Goes through the row cache, so this returns the same cell as the row's child(column).
        if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return nullptr;
        QAccessibleInterface* r = child(row);
        return r ? r->child(column) : nullptr;
    }
    QString columnDescription(int column) const override {
        return Readable(widget())->ReadableColumns().value(column);
    }
    QString rowDescription(int row) const override {
        return row >= 0 && row < rowCount() ? RowName(row) : QString();
    }
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    int selectedCellCount() const override { return 0; }
    QList<QAccessibleInterface*> selectedCells() const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

private:
    mutable ChildCache rows_;
};

QAccessibleInterface* ListFactory(const QString&, QObject* object) {
    auto* w = qobject_cast<QWidget*>(object);
    // Returning null for other widgets leaves them to Qt's other factories.
    if (w && Readable(w)) return new ListReading(w);
    return nullptr;
}

// A new text of a row or cell: its value changed, and its text replaced
// (the event the accessibility bus passes on).
void AnnounceText(QAccessibleInterface* reading, const QString& before, const QString& after) {
    // Each change sends two events: a value change, then a text update at position 0 that replaces
    // all of the old text.
    QAccessibleValueChangeEvent changed(reading, after);
    Announce(changed);
    QAccessibleTextUpdateEvent updated(reading, 0, before, after);
    Announce(updated);
}

}  // namespace

void InstallListReading() {
    // The static's initialiser runs once, so repeated calls install the factory only once.
    static const bool installed = [] {
        QAccessible::installFactory(ListFactory);
        return true;
    }();
    (void)installed;
}

void AnnounceRowChange(QWidget* list, int row, const ShownRow& before, const ShownRow& after) {
    // Nothing is sent when AnnouncementsHeard is false or the whole ShownRow is unchanged, which
    // skips the per-cell loop.
    if (!AnnouncementsHeard() || before == after) return;
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(list);
    // Asking the table for the row creates its interface if needed, so an announcement may be the
    // first use.
    QAccessibleInterface* rowReading = table ? table->child(row) : nullptr;
    if (!rowReading) return;
    if (before.whole != after.whole) AnnounceText(rowReading, before.whole, after.whole);
    // The loop is bounded by the column count, so cells past the titles are never announced. A
    // cell missing on either side reads as empty, so a row turning from a status into cells
    // announces each new non-empty cell.
    for (int c = 0; c < rowReading->childCount(); ++c) {
        if (before.cells.value(c) == after.cells.value(c)) continue;
        AnnounceText(rowReading->child(c), before.cells.value(c), after.cells.value(c));
    }
}

}  // namespace nv
