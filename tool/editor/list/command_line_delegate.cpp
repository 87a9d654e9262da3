/*
 * Paints each command line of a CMyListBox and reports its size. BuildDrawnLine turns a line's
 * record into coloured segments using the delegate's current options. SegmentStarts places those
 * segments horizontally with the list's font and the record's indentation. paint, sizeHint and the
 * list's own layout queries all go through Segments and Starts, so the measured positions match
 * the drawn ones. While a run marks a line, MarkerLine and MarkerKind read from the list replace
 * the selection as the source of the background, the text colour and the caret frame.
 */
#include "tool/editor/list/command_line_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QPolygon>
#include <QStyleOptionFocusRect>

#include "generator/controls/syscolor.h"
#include "platform/ui/qtext.h"
#include "tool/editor/list/my_list_box.h"
#include "tool/editor/frames/scenario_documents.h"


namespace {

constexpr int kBorder = 1;  // SM_CXBORDER

// Highlighted text uses one colour whatever the segment's kind. A kind outside the switch falls
// back to the value colour.
QColor SegmentColor(SegmentKind kind, bool highlighted) {
    using namespace nv::editor;
    if (highlighted) return nv::ToQColor(kHighlightedText);
    switch (kind) {
        case SegmentKind::Name:
        case SegmentKind::Keyword: return nv::ToQColor(kNameColor);
        case SegmentKind::Value: return nv::ToQColor(kValueColor);
        case SegmentKind::Comment: return nv::ToQColor(kCommentColor);
    }
    return nv::ToQColor(kValueColor);
}

// Converts the text from CP1252 before measuring, the same way paint converts it before drawing,
// so widths and drawn text agree.
int TextWidth(const QFontMetrics& fm, const std::string& text) {
    return fm.horizontalAdvance(nv::FromCp1252(text));
}

}  // namespace

CommandLineDelegate::CommandLineDelegate(CMyListBox* list) : QStyledItemDelegate(list), list_(list) {}

// Example: a font 12 pixels high gives max(14, 16) = 16, and one 18 pixels high gives 20.
int CommandLineDelegate::LineHeight() const {
    // The height a fixed owner-drawn list gives its font, at least the
    // marker triangle's 16 pixels.
    return std::max(list_->fontMetrics().height() + 2, 16);
}

// Only the highlighted line gets the countdown, and only while a WAIT runs. The three relaxed
// loads come from the part thread, so they may mix values from slightly different moments.
std::vector<DrawnSegment> CommandLineDelegate::Segments(int line, bool highlighted) const {
    std::string countdown;
    if (highlighted && list_->WaitInProgress.load(std::memory_order_relaxed)) {
        const double elapsed = static_cast<double>(list_->WaitElapsedMs.load(std::memory_order_relaxed));
        const double remaining = static_cast<double>(list_->WaitRemainingMs.load(std::memory_order_relaxed));
        countdown = "(Elapsed: " + FormatElapsedTime(elapsed) +
                    " / Remaining: " + FormatElapsedTime(remaining) + ")";
    }
    return BuildDrawnLine(list_->Record(line), options_, countdown);
}

std::vector<int> CommandLineDelegate::Starts(const std::vector<DrawnSegment>& segments, int line) const {
    const ScenarioCommand* record = list_->Record(line);
    const QFontMetrics fm = list_->fontMetrics();
    // A line with no record starts at indentation 0.
    return nv::SegmentStarts(segments, record ? record->Indentation : 0,
                             [&fm](const std::string& t) { return TextWidth(fm, t); });
}

// Measures the unhighlighted segments, so a countdown never widens the line. The width is the last
// segment's start plus its text width plus three borders, for example 120 + 40 + 3 = 163.
QSize CommandLineDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    const std::vector<DrawnSegment> segments = Segments(index.row(), false);
    int right = 0;
    if (!segments.empty()) {
        const std::vector<int> starts = Starts(segments, index.row());
        right = starts.back() + TextWidth(list_->fontMetrics(), segments.back().text);
    }
    return {right + 3 * kBorder, LineHeight()};
}

void CommandLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    const int line = index.row();
    const int marker = list_->MarkerLine();
    QRect rect = option.rect;
    // Stretches the row to the viewport's right edge so a line narrower than the view still gets a
    // full-width background.
    rect.setRight(std::max(rect.right(), list_->viewport()->width() - 1));
    const QColor highlight = nv::ToQColor(nv::GetSysColor(nv::SysColor::Highlight));

    bool highlighted = false;
    // Without a marker, the selection decides the fill. On the marker line, only the part right of
    // kLineLeft is filled, keeping the triangle's margin. Other lines get no fill here while a
    // marker exists.
    if (marker < 0) {
        highlighted = (option.state & QStyle::State_Selected) != 0;
        painter->fillRect(rect, highlighted ? highlight : nv::ToQColor(nv::GetSysColor(nv::SysColor::Window)));
    } else if (line == marker) {
        highlighted = true;
        // Kind 1 comes from SetCurrentLine and means executing; any other kind draws the failed
        // colour.
        const bool executing = list_->MarkerKind() == 1;
        QRect marked = rect;
        marked.setLeft(rect.left() + nv::kLineLeft);
        painter->fillRect(marked, executing ? highlight : nv::ToQColor(nv::editor::kFailedColor));
    }

    // Built only after highlighted is known, because that flag decides whether the countdown is
    // added.
    const std::vector<DrawnSegment> segments = Segments(line, highlighted);
    const std::vector<int> starts = Starts(segments, line);
    painter->save();
    painter->setFont(list_->font());
    const QFontMetrics fm = list_->fontMetrics();
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const QString text = nv::FromCp1252(segments[i].text);
        // Starts are offsets from rect.left, so the text follows the row as it scrolls
        // horizontally.
        const QRect cell(rect.left() + starts[i], rect.top(), fm.horizontalAdvance(text), rect.height());
        painter->setPen(SegmentColor(segments[i].kind, highlighted));
        painter->drawText(cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextExpandTabs, text);
    }
    if (line == marker) {
        // The triangle stays at the list's left edge, whatever the scrolling.
        const QColor mark = nv::ToQColor(list_->MarkerKind() == 1 ? nv::editor::kExecutingMarkColor
                                                                   : nv::editor::kFailedColor);
        const int top = rect.top();
        painter->setPen(QPen(mark, 1));
        painter->setBrush(mark);
        // The points span top + 3 to top + 13, which fits inside the 16-pixel minimum from
        // LineHeight.
        painter->drawPolygon(QPolygon({QPoint(3, top + 3), QPoint(9, top + 8), QPoint(3, top + 13)}));
    }
    painter->restore();
    // Drawn after restore and only while no marker is set, so the run marker never shows a focus
    // frame.
    if (marker < 0 && (option.state & QStyle::State_HasFocus)) DrawCaret(painter, rect, highlighted);
}

// The line with the caret, while the list has the keyboard and no run marks
// a line: the style's focus frame round the line's text (the margin of the
// markers left of it stays blank), in the colour of its text.
void CommandLineDelegate::DrawCaret(QPainter* painter, const QRect& line, bool highlighted) const {
    QStyleOptionFocusRect caret;
    caret.initFrom(list_);
    caret.rect = line.adjusted(nv::kLineLeft, 0, 0, 0);
    // Picks the frame colour to match the line's text on a selected or plain background.
    caret.palette.setColor(QPalette::WindowText, highlighted ? caret.palette.color(QPalette::HighlightedText)
                                                             : caret.palette.color(QPalette::Text));
    list_->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &caret, painter, list_);
}
