/*
 * Draws a results list with one row per stored line, each row a time cell followed by a text cell,
 * inside a scroll area. The vertical scroll value counts lines, not pixels. AppendLine,
 * ClearResults and resizing reset the scroll ranges, and the view keeps following the end only
 * while the end was shown. The horizontal extent only grows as wider lines are added or drawn, and
 * ClearResults resets it. An accessibility factory, installed once, presents the list as a
 * read-only list whose children are per-line readers. These readers are built on demand and show
 * each line's time and text exactly as they are painted.
 */
#include "tool/editor/results/results_list.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMetaObject>
#include <QPointer>
#include <QMouseEvent>
#include <QPainter>
#include <QKeyEvent>
#include <QScrollBar>
#include <algorithm>
#include <map>

#include "platform/ui/colorref.h"
#include "platform/ui/qtext.h"
#include "platform/ui/shown_text_reading.h"
#include "tool/editor/automaton_app_data.h"

namespace {

constexpr nv::COLORREF kErrorColor = nv::Rgb(255, 0, 0);
constexpr nv::COLORREF kWarningColor = nv::Rgb(255, 128, 64);
constexpr nv::COLORREF kTextColor = nv::Rgb(0, 0, 0);
// The date cell is its text plus this, the text cell its text plus 4.
constexpr int kDateCellMargin = 15;
constexpr int kTextCellMargin = 4;
// Three window borders beyond the widest line.
constexpr int kExtentMargin = 3;

// The time reference is read on every call, so a change shows up on the next paint.
bool UseLocalTime() { return g_UseLocalTime.load(std::memory_order_relaxed) != 0; }

// How a screen reader reads the list: a list whose items are its lines,
// each named by its time and its text as drawn, and giving the same as its
// text (what the accessibility bus passes on). Read only.
class LineReading : public QAccessibleInterface, public nv::ShownTextReading {
public:
    // A QPointer is used so that a reader which outlives its list reports invalid instead of
    // touching a deleted widget.
    LineReading(CMyListCtrl* list, int line) : list_(list), line_(line) {}
    // A line index past the current count is invalid, for example after ClearResults.
    bool isValid() const override { return list_ && line_ < list_->GetCount(); }
    // Lines are not QObjects, so a reader has no object. It reaches the list through parent().
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(list_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    // Only the Name text is given, and it is the same string the text interface reads.
    QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? Shown() : QString(); }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) return {};
        const QRect item = ItemRect();
        return QRect(list_->viewport()->mapToGlobal(item.topLeft()), item.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.readOnly = true;
        s.invisible = !list_ || !list_->isVisible();
        // A line scrolled above or below the viewport is reported as offscreen.
        s.offscreen = !isValid() || !list_->viewport()->rect().intersects(ItemRect());
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        // The ShownTextReading base provides the text interface. No other interface is offered.
        return t == QAccessible::TextInterface ? static_cast<QAccessibleTextInterface*>(this) : nullptr;
    }

protected:
    QString Shown() const override {
        if (!isValid()) return {};
        // The same date text and CP1252-decoded text that paintEvent draws, joined by a space.
        return list_->DateText(line_) + QLatin1Char(' ') +
               nv::FromCp1252(list_->Lines()[static_cast<std::size_t>(line_)].Text);
    }

private:
    // The line's place in the viewport, scrolled or not.
    QRect ItemRect() const {
        const int h = list_->ItemHeight();
        return QRect(0, (line_ - list_->TopIndex()) * h, list_->viewport()->width(), h);
    }
    QPointer<CMyListCtrl> list_;
    int line_;
};

class ResultsReading : public QAccessibleWidget {
public:
    // Presents the list widget as a List whose children are its lines.
    explicit ResultsReading(CMyListCtrl* list) : QAccessibleWidget(list, QAccessible::List) {}
    // Each reader registered by child() is owned by the accessibility registry, so it is released
    // here by its id.
    ~ResultsReading() override {
        for (const auto& [line, id] : lines_) QAccessible::deleteAccessibleInterface(id);
    }
    int childCount() const override { return List()->GetCount(); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        // Each line index gets one reader, which is built, registered and cached on the first
        // request.
        if (auto it = lines_.find(index); it != lines_.end()) return QAccessible::accessibleInterface(it->second);
        auto* line = new LineReading(List(), index);
        lines_[index] = QAccessible::registerAccessibleInterface(line);
        return line;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (const auto& [line, id] : lines_)
            if (QAccessible::accessibleInterface(id) == child) return line < childCount() ? line : -1;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        QWidget* v = List()->viewport();
        const QPoint p = v->mapFromGlobal(QPoint(x, y));
        if (!v->rect().contains(p)) return nullptr;
        return child(List()->TopIndex() + p.y() / List()->ItemHeight());
    }

private:
    // The widget is always a CMyListCtrl, because ResultsFactory is the only place that builds a
    // ResultsReading.
    CMyListCtrl* List() const { return static_cast<CMyListCtrl*>(widget()); }
    // mutable because the const child() fills this cache.
    mutable std::map<int, QAccessible::Id> lines_;
};

QAccessibleInterface* ResultsFactory(const QString&, QObject* object) {
    // Any other object gets null, so accessibility lookup goes on to other factories or Qt's
    // default.
    if (auto* list = qobject_cast<CMyListCtrl*>(object)) return new ResultsReading(list);
    return nullptr;
}

}  // namespace

CMyListCtrl::CMyListCtrl(QWidget* parent) : QAbstractScrollArea(parent) {
    // The static local runs its initializer once per process, so the factory is installed by the
    // first list only.
    static const bool readable = [] {
        QAccessible::installFactory(ResultsFactory);
        return true;
    }();
    (void)readable;
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QPalette p = viewport()->palette();
    p.setColor(QPalette::Base, Qt::white);
    viewport()->setPalette(p);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    // Sets the ranges for the empty list, so both bars start at 0.
    UpdateScrollBars();
}

CMyListCtrl::~CMyListCtrl() = default;

bool CMyListCtrl::ShowsEnd() const {
    const QScrollBar* v = verticalScrollBar();
    // An empty list has value 0 and maximum 0, so it counts as showing the end, and the first
    // lines are followed.
    return v->value() >= v->maximum();
}

void CMyListCtrl::AppendLine(nv::ResultLine line) {
    // As a log view does: the view follows the newest line while it shows
    // the end, and stays where the user scrolled it otherwise.
    const bool follow = ShowsEnd();
    // The end is tested before the line is added, because adding it raises the maximum.
    lines_.push_back(std::move(line));
    caret_ = GetCount() - 1;
    // Only the new line is measured. The extent never shrinks here.
    Widen(LineRightEnd(caret_));
    UpdateScrollBars();
    // This comes after UpdateScrollBars, so the maximum already counts the new line.
    if (follow) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    viewport()->update();
}

void CMyListCtrl::keyPressEvent(QKeyEvent* e) {
    // Home and End (with Ctrl or not) go to the first and the last line; at
    // the last line the view follows the new lines again.
    QScrollBar* v = verticalScrollBar();
    if (e->key() == Qt::Key_Home) {
        v->setValue(v->minimum());
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_End) {
        v->setValue(v->maximum());
        e->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(e);
}

void CMyListCtrl::ClearResults() {
    lines_.clear();
    caret_ = -1;
    extent_ = 0;
    UpdateScrollBars();
    viewport()->update();
}

QString CMyListCtrl::DateText(int line) const {
    // An out-of-range index gives an empty string.
    if (line < 0 || line >= GetCount()) return {};
    return QString::fromStdString(nv::ListTimeText(lines_[static_cast<std::size_t>(line)].TimeMs, UseLocalTime()));
}

uint32_t CMyListCtrl::LineColor(const nv::ResultLine& line) {
    if (line.Error) return kErrorColor;
    if (line.Warning) return kWarningColor;
    return kTextColor;
}

// The font height plus 2. For example, a 16-pixel font gives 18-pixel rows.
int CMyListCtrl::ItemHeight() const { return fontMetrics().height() + 2; }

void CMyListCtrl::SetHorizontalExtent(int pixels) {
    // Negative values are clamped to 0.
    extent_ = std::max(0, pixels);
    UpdateScrollBars();
}

int CMyListCtrl::LineRightEnd(int line) const {
    if (line < 0 || line >= GetCount()) return 0;
    const QFontMetrics fm = fontMetrics();
    const QString text = nv::FromCp1252(lines_[static_cast<std::size_t>(line)].Text);
    // Uses the same sums as paintEvent, so the measured and drawn widths agree. For example, a
    // 120-pixel date and a 300-pixel text give 120+15+300+4 = 439.
    return fm.horizontalAdvance(DateText(line)) + kDateCellMargin + fm.horizontalAdvance(text) + kTextCellMargin;
}

int CMyListCtrl::TopIndex() const { return verticalScrollBar()->value(); }

void CMyListCtrl::Widen(int rightEnd) {
    // Grows only, and adds kExtentMargin. For example, an extent of 200 and a right end of 250
    // give 253, while a right end of 200 or less leaves the extent as it is.
    if (extent_ < rightEnd) SetHorizontalExtent(rightEnd + kExtentMargin);
}

// Counts only whole visible rows, and at least 1. For example, 100 lines, a 180-pixel viewport and
// 18-pixel rows give 10 rows, a maximum of 90 and a page of 10. The horizontal range is the extent
// minus the viewport width, and it is 0 when everything fits.
void CMyListCtrl::UpdateScrollBars() {
    const int h = ItemHeight();
    const int rows = std::max(1, viewport()->height() / h);
    QScrollBar* v = verticalScrollBar();
    v->setRange(0, std::max(0, GetCount() - rows));
    v->setPageStep(rows);
    v->setSingleStep(1);
    QScrollBar* hs = horizontalScrollBar();
    hs->setRange(0, std::max(0, extent_ - viewport()->width()));
    hs->setPageStep(viewport()->width());
    hs->setSingleStep(std::max(1, fontMetrics().averageCharWidth()));
}

void CMyListCtrl::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QColor back = viewport()->palette().color(QPalette::Base);
    const QFontMetrics fm = fontMetrics();
    const int h = ItemHeight();
    const int left = -horizontalScrollBar()->value();
    int widest = 0;
    // Only the rows from TopIndex down to the bottom of the viewport are drawn.
    for (int i = TopIndex(), y = 0; i < GetCount() && y < viewport()->height(); ++i, y += h) {
        const nv::ResultLine& line = lines_[static_cast<std::size_t>(i)];
        const QString date = DateText(i);
        const QString text = nv::FromCp1252(line.Text);
        const QRect item(0, y, viewport()->width(), h);
        // Each row is filled first, so a row's old pixels never show under shorter text.
        painter.fillRect(item, back);
        painter.setPen(nv::ToQColor(LineColor(line)));
        const int dateCell = fm.horizontalAdvance(date) + kDateCellMargin;
        const int textCell = fm.horizontalAdvance(text) + kTextCellMargin;
        // The cells start at minus the horizontal scroll value, so scrolling right moves both
        // cells left together.
        painter.drawText(QRect(left, y, dateCell, h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, date);
        painter.drawText(QRect(left + dateCell, y, textCell, h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         text);
        widest = std::max(widest, dateCell + textCell);
    }
    // A line drawn wider than the extent (the time reference changed) widens
    // it once this paint is over.
    if (widest > extent_)
        QMetaObject::invokeMethod(this, [this, widest] { Widen(widest); }, Qt::QueuedConnection);
}

void CMyListCtrl::mousePressEvent(QMouseEvent* e) {
    // Only a right press reaches the handler, and only when one is set. Every press is accepted so
    // that it goes no further.
    if (e->button() == Qt::RightButton && rightClick_) rightClick_(e->position().toPoint());
    e->accept();
}

void CMyListCtrl::resizeEvent(QResizeEvent* e) {
    // The end is tested before the base resize changes the viewport height and the maximum.
    const bool follow = ShowsEnd();
    QAbstractScrollArea::resizeEvent(e);
    UpdateScrollBars();
    if (follow) verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

// Nothing is scrolled as pixels. Painting reads both scroll values, so a repaint is enough.
void CMyListCtrl::scrollContentsBy(int, int) { viewport()->update(); }
