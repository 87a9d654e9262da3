#pragma once
// How a screen reader reads the fields and painted lists of the connection
// pages: a row's field is named by its column and its row ("Port, connection
// #03"); a painted list is a table of rows ("Connection #01") whose cells are
// named the same way and carry the text the list shows, as their text (what
// the accessibility bus passes on) and as their value. A row that shows one
// text over its whole width carries it the same way. A list keeps what it
// drew last and announces the cells whose text changed. Names are read on
// one line. A list with columns is a table a reader moves in by row and by
// column: each cell knows its row and column, and its column's heading
// (the heading over the list, where it has one). GUI thread only.
#include <QRect>
#include <QString>
#include <QStringList>

class QWidget;

namespace nv {

// A caption as a name read on one line: a leading line break dropped, every
// other one a blank ("Rx\nVolume" -> "Rx Volume").
QString OneLineName(const QString& caption);
// "Port, connection #03" for column "Port" and row index 2 (the column on
// one line).
QString RowFieldName(const QString& column, int row);
// "Connection #03" for row index 2.
QString RowName(int row);

// What one row of a list shows: a text per column, or one text over the
// whole row (a status), or nothing.
struct ShownRow {
    QStringList cells;
    QString whole;
    bool operator==(const ShownRow&) const = default;
};

// A painted list that a screen reader can read.
class ReadableList {
public:
    virtual ~ReadableList() = default;
    // The titles of the columns whose cells the rows carry (none: the list
    // is a decoration without rows).
    virtual QStringList ReadableColumns() const = 0;
    virtual int ReadableRowCount() const = 0;
    virtual ShownRow ReadableRow(int row) const = 0;
    // Where a row and a cell lie, in the list's own coordinates.
    virtual QRect ReadableRowRect(int row) const = 0;
    virtual QRect ReadableCellRect(int row, int column) const = 0;
    // The control that shows a column's heading over the list, if one does.
    virtual QWidget* ReadableHeading(int /*column*/) const { return nullptr; }
};

// Makes every ReadableList widget readable (once per program).
void InstallListReading();

// Announces the change of a row that the list has just drawn: a value change
// of each cell (or of the row, for its whole-row text) that differs.
void AnnounceRowChange(QWidget* list, int row, const ShownRow& before, const ShownRow& after);

}  // namespace nv
