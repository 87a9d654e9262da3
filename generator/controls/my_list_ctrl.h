#pragma once
// The statistics lists of the connection pages. Neither keeps data: every
// paint draws the 16 rows from the live run-time records and the
// configuration of that moment (stat_list_rows.h decides what a row shows).
//
// CMyListCtrl draws the figures of the 16 sender or receiver connections in
// 7 or 5 column slots and writes the column titles into the heading labels
// that the pages register. CMyListCtrl2 draws the destination address and
// port of each sender connection, or only the stripes with fixed separator
// lines. Both split their height into 16 bands of H / 16 pixels, each band
// starting 2 pixels lower than the row before it ends. A row's text too wide
// for the list is drawn cut (FitRowText keeps its reason), an address too
// wide for its cell too (FitAddress); the pointer resting on it shows the
// whole text as its tooltip, and a screen reader reads the whole text. GUI
// thread only.
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "generator/controls/list_reading.h"
#include "platform/ui/colorref.h"

class QLabel;
class QPainter;

namespace nv {
struct ACEditRowData;
}

class CMyListCtrl : public QWidget, public nv::ReadableList {
    Q_OBJECT
public:
    explicit CMyListCtrl(QWidget* parent = nullptr);

    bool m_bInitialised = false;
    bool m_bSender = true;  // false: receiver list (5 slots)

    // Creates the rows on the first call and writes the column titles of
    // the list's side into every registered heading set of that side.
    void UpdateColumns();
    // Runs the column chooser; after OK the titles are written again. The
    // list is redrawn whatever the answer.
    void EditColumns();

    // Called for each sender row drawn: whether its Start button is enabled
    // (the row's readiness decides).
    std::function<void(int row, bool enable)> m_RowReadiness;
    // Called for each sender row drawn once its state is read, before its
    // marks are written (tests: a send thread's change at that moment).
    std::function<void(int row)> m_StateRead;

    // The band of row r.
    QRect RowBand(int r) const;
    // The row whose band holds y, -1 for none.
    int RowAt(int y) const;
    // The slot width of the list (W / slots).
    int SlotWidth() const;
    // The whole-row text of row r as drawn last (cut to the row when it is
    // wider); empty for a row that shows figures or nothing.
    QString DrawnRowText(int r) const;

    // Heading labels of a page (7 sender or 5 receiver labels, left to
    // right); a page registers its set once. Labels that are gone are skipped.
    static void RegisterColumnHeadings(bool sender, const std::vector<QLabel*>& labels);
    // Writes the titles of the side into every registered set.
    static void WriteColumnTitles(bool sender);
    // The column chooser: returns true after it rewrote the side's column
    // kinds (OK). Not set: the chooser is not available and nothing changes.
    static void SetColumnChooser(std::function<bool(bool sender)> chooser);

    // What a screen reader reads: the texts drawn last, a cell per bound
    // column slot.
    QStringList ReadableColumns() const override;
    int ReadableRowCount() const override;
    nv::ShownRow ReadableRow(int row) const override;
    QRect ReadableRowRect(int row) const override;
    QRect ReadableCellRect(int row, int column) const override;
    // The heading label over the column, of the set its page registered.
    QWidget* ReadableHeading(int column) const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    bool event(QEvent* e) override;

private:
    void DrawItem(QPainter& p, int row);
    void DrawSenderCells(QPainter& p, const QRect& band, int row);
    void DrawReceiverCells(QPainter& p, const QRect& band, int row);
    void DrawSeparators(QPainter& p, const QRect& band);
    // One text over the whole row (Windows-1252), cut to fit.
    void DrawWhole(QPainter& p, const QRect& band, int row, const std::string& text, nv::COLORREF color);

    std::array<nv::ShownRow, 16> shown_{};
    std::array<QString, 16> drawn_{};  // the whole-row texts as drawn (cut)
    nv::ShownRow* drawing_ = nullptr;  // the row being drawn records its texts here
};

class CMyListCtrl2 : public QWidget, public nv::ReadableList {
    Q_OBJECT
public:
    explicit CMyListCtrl2(QWidget* parent = nullptr);

    bool m_bInitialised = false;
    bool m_bAddressMode = true;
    bool m_bSeparatorMode = false;
    bool m_bLineAt208 = false;
    bool m_bLinesAt49And273 = false;
    bool m_bLinesAt183And233 = false;

    void UpdateRows();
    QRect RowBand(int r) const;
    // The x positions of the separator lines of the separator mode.
    std::vector<int> SeparatorLines() const;

    // The page state of sender row i (its address marks), from the sender
    // parameters page; null or not set: no marks.
    static void SetSenderRowDataSource(std::function<const nv::ACEditRowData*(int row)> source);

    // What a screen reader reads: the address and port of each row in the
    // address mode; the separator mode is a decoration without rows.
    QStringList ReadableColumns() const override;
    int ReadableRowCount() const override;
    nv::ShownRow ReadableRow(int row) const override;
    QRect ReadableRowRect(int row) const override;
    QRect ReadableCellRect(int row, int column) const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    // A cut address shows whole as the tooltip of its cell.
    bool event(QEvent* e) override;

private:
    void DrawItem(QPainter& p, int row);
    void DrawAddressCells(QPainter& p, const QRect& band, int row);

    std::array<nv::ShownRow, 16> shown_{};
    std::array<QString, 16> drawnAddress_{};  // the addresses as drawn (cut)
};
