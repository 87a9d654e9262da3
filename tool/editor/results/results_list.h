#pragma once
// CMyListCtrl: the results list of one scenario part. Each line is a time
// stamp and a text, drawn red for an error, orange for a warning and black
// otherwise; the list has fixed item heights, no selection, both scroll bars,
// and keeps the widest line drawn as its horizontal extent.
#include <QAbstractScrollArea>
#include <QPoint>
#include <functional>
#include <vector>

#include "tool/execution/results_file.h"

class CMyListCtrl : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit CMyListCtrl(QWidget* parent = nullptr);
    ~CMyListCtrl() override;

    int GetCount() const { return static_cast<int>(lines_.size()); }
    const std::vector<nv::ResultLine>& Lines() const { return lines_; }
    // Appends a line, moves the caret to it and repaints; the view scrolls to
    // it only when it showed the end before (as a log view follows).
    void AppendLine(nv::ResultLine line);
    // The view shows the last line.
    bool ShowsEnd() const;
    // Frees every line; the horizontal extent becomes 0.
    void ClearResults();
    // The line holding the caret, -1 when none.
    int CaretLine() const { return caret_; }

    // The time text of a line as drawn now ("(UTC)" or "(LOC)" by the
    // program's time reference).
    QString DateText(int line) const;
    // The text colour of a line (COLORREF).
    static uint32_t LineColor(const nv::ResultLine& line);
    int ItemHeight() const;
    int HorizontalExtent() const { return extent_; }
    void SetHorizontalExtent(int pixels);
    // The right end of a drawn line: date cell (text + 15) and text cell
    // (text + 4), from the left of the contents.
    int LineRightEnd(int line) const;
    // The first line shown at the top.
    int TopIndex() const;

    // A right press hands its point (list coordinates) here.
    using RightClickHandler = std::function<void(QPoint point)>;
    void SetRightClickHandler(RightClickHandler handler) { rightClick_ = std::move(handler); }

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void UpdateScrollBars();
    void Widen(int rightEnd);

    std::vector<nv::ResultLine> lines_;
    int caret_ = -1;
    int extent_ = 0;
    RightClickHandler rightClick_;
};
