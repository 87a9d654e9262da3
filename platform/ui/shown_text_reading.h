#pragma once
// The text interface of something that shows a text which a screen reader
// reads and nobody edits or selects (a painted list's cell, a figure): the
// accessibility bus passes a shown text on through this interface. The
// object says what it shows; there is no caret and no selection. GUI thread
// only.
#include <QAccessibleTextInterface>
#include <QRect>
#include <QString>
#include <algorithm>

namespace nv {

class ShownTextReading : public QAccessibleTextInterface {
public:
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    // end -1 (or past the end): to the end.
    QString text(int start, int end) const override {
        const QString shown = Shown();
        if (end < 0 || end > shown.size()) end = int(shown.size());
        start = std::clamp(start, 0, end);
        return shown.mid(start, end - start);
    }
    int characterCount() const override { return int(Shown().size()); }
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }

protected:
    // The text shown now.
    virtual QString Shown() const = 0;
};

}  // namespace nv
