#include "generator/controls/fields/refusal_note.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTextEdit>
#include <QToolTip>
#include <algorithm>
#include <limits>
#include <set>

namespace nv::controls {

namespace {

constexpr int kGap = 2;
// The width of a group's frame line, its shade included.
constexpr int kFrameLine = 2;

bool IsNote(const QWidget* w) {
    return w->objectName() == QStringLiteral("RefusalNote");
}

// A widget drawn as one control, whatever parts it is made of.
bool WholeControl(const QWidget* w) {
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           (qobject_cast<const QAbstractScrollArea*>(w) && !qobject_cast<const QScrollArea*>(w));
}

// A leaf that shows nothing of its own: a bare container or an empty label
// without a frame (a framed figure box shows its frame while it waits for a
// figure; a label of its own kind paints a picture without text: it shows
// it).
bool ShowsNothing(const QWidget* w) {
    const QMetaObject* m = w->metaObject();
    if (m == &QWidget::staticMetaObject) return true;
    if (const auto* frame = qobject_cast<const QFrame*>(w); frame && m == &QFrame::staticMetaObject)
        return frame->frameShape() == QFrame::NoFrame;
    if (const auto* label = qobject_cast<const QLabel*>(w); label && m == &QLabel::staticMetaObject)
        return label->text().isEmpty() && label->pixmap().isNull() && label->frameShape() == QFrame::NoFrame;
    return false;
}

// The rectangle a group's frame is drawn round, in the group's coordinates.
QRect FrameOf(const QGroupBox* group) {
    QStyleOptionGroupBox opt;
    opt.initFrom(group);
    opt.text = group->title();
    opt.textAlignment = group->alignment();
    opt.lineWidth = 1;
    opt.subControls = QStyle::SC_GroupBoxFrame;
    if (!group->title().isEmpty()) opt.subControls |= QStyle::SC_GroupBoxLabel;
    if (group->isCheckable()) opt.subControls |= QStyle::SC_GroupBoxCheckBox;
    if (group->isFlat()) opt.features |= QStyleOptionFrame::Flat;
    const QRect frame = group->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxFrame, group);
    return frame.isValid() ? frame : group->rect();
}

void Collect(QWidget* win, QWidget* w, std::vector<QRect>& out) {
    for (QObject* o : w->children()) {
        auto* c = qobject_cast<QWidget*>(o);
        if (!c || c->isWindow() || !c->isVisible() || IsNote(c)) continue;
        const QRect r(c->mapTo(win, QPoint(0, 0)), c->size());
        if (WholeControl(c)) {
            out.push_back(r);
            continue;
        }
        if (auto* group = qobject_cast<QGroupBox*>(c)) {
            // A group is its caption: inside its frame stand its controls,
            // taken one by one whether they are its children or, as in
            // the Insert Command dialog, the window's.
            if (!group->title().isEmpty())
                out.emplace_back(r.left(), r.top(), r.width(), group->fontMetrics().height() + kGap);
            // Its frame lines where its style draws them (the top one runs
            // lower than the group's edge, through the middle of a line of
            // text, caption or not): a note stands inside the frame or
            // outside it.
            const QRect frame = FrameOf(group).translated(r.topLeft());
            out.emplace_back(frame.left(), frame.top(), frame.width(), kFrameLine);
            if (!group->isFlat()) {
                out.emplace_back(frame.left(), frame.top(), kFrameLine, frame.height());
                out.emplace_back(frame.right() + 1 - kFrameLine, frame.top(), kFrameLine, frame.height());
                out.emplace_back(frame.left(), frame.bottom() + 1 - kFrameLine, frame.width(), kFrameLine);
            }
            Collect(win, c, out);
            continue;
        }
        bool parent = false;
        for (QObject* k : c->children()) {
            auto* kw = qobject_cast<QWidget*>(k);
            parent = parent || (kw && !kw->isWindow() && kw->isVisible() && !IsNote(kw));
        }
        if (parent)
            Collect(win, c, out);
        else if (!ShowsNothing(c))
            out.push_back(r);
    }
}

// How far a from b: the blank between them, squared.
long Distance(const QRect& a, const QRect& b) {
    const long dx = std::max({0, b.left() - a.right(), a.left() - b.right()});
    const long dy = std::max({0, b.top() - a.bottom(), a.top() - b.bottom()});
    return dx * dx + dy * dy;
}

}  // namespace

RefusalNote::RefusalNote(QWidget* field, const QString& text) : QLabel(field->window()), field_(field) {
    setObjectName(QStringLiteral("RefusalNote"));
    setTextFormat(Qt::PlainText);
    setText(text);
    setFrameShape(QFrame::Box);
    setMargin(3);
    setIndent(0);
    // It lies over the window by design, as a tooltip does.
    setProperty("nvFloatingNote", true);
    setAutoFillBackground(true);
    setPalette(QToolTip::palette());
    setFont(field->font());
    // Read by a screen reader as the field's note, never takes the focus.
    setAccessibleName(text);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    field->window()->installEventFilter(this);
    field->installEventFilter(this);
    hide();
}

void RefusalNote::SetShown(bool shown) {
    wanted_ = shown;
    if (shown && field_ && field_->isVisible()) {
        Place();
        show();
        raise();
    } else {
        hide();
    }
}

std::vector<QRect> RefusalNote::Controls(QWidget* window) {
    std::vector<QRect> out;
    Collect(window, window, out);
    return out;
}

// The free place nearest the field, on one line or wrapped; false when the
// window has none.
bool RefusalNote::PlaceInside(QWidget* win) {
    const QRect f(field_->mapTo(win, QPoint(0, 0)), field_->size());
    const std::vector<QRect> taken = Controls(win);
    // The note's size on one line, and wrapped to a narrower width.
    const int edge = 2 * (margin() + frameWidth());
    const QSize line = fontMetrics().size(Qt::TextSingleLine, text()) + QSize(edge, edge);
    // The nearest free place over the note's widths, one line preferred.
    long best = std::numeric_limits<long>::max();
    QRect chosen;
    bool chosenWrap = false;
    std::size_t lastHit = 0;  // the control that last stood in the way: likely again
    const auto free = [&](const QRect& r) {
        const QRect around = r.adjusted(-1, -1, 1, 1);
        if (taken.empty()) return true;
        if (taken[lastHit].intersects(around)) return false;
        for (std::size_t i = 0; i < taken.size(); ++i) {
            if (taken[i].intersects(around)) {
                lastHit = i;
                return false;
            }
        }
        return true;
    };
    int level = 0;
    for (const int width : {line.width(), std::max(line.width() * 2 / 3, 80), std::max(line.width() / 2, 80),
                            std::max(line.width() * 2 / 5, 80), std::max(line.width() / 3, 80)}) {
        const bool wrap = width < line.width();
        const long penalty = 400L * level++;
        const QRect wrapped =
            fontMetrics().boundingRect(QRect(0, 0, width - edge, 10000), Qt::TextWordWrap, text());
        const QSize s(width, wrap ? wrapped.height() + edge : line.height());
        if (s.width() > win->width() || s.height() > win->height()) continue;
        // Candidate edges: beside the field and beside every control.
        std::set<int> xs{f.left(), 0, win->width() - s.width()};
        std::set<int> ys{f.bottom() + 1 + kGap, f.top() - s.height() - kGap};
        for (const QRect& t : taken) {
            xs.insert(t.right() + 1 + kGap);
            xs.insert(t.left() - s.width() - kGap);
            xs.insert(t.left());
            ys.insert(t.bottom() + 1 + kGap);
            ys.insert(t.top() - s.height() - kGap);
        }
        for (const int y : ys) {
            if (y < 0 || y + s.height() > win->height()) continue;
            for (const int x : xs) {
                if (x < 0 || x + s.width() > win->width()) continue;
                const QRect r(QPoint(x, y), s);
                // Below the field first, then nearest.
                const long cost =
                    Distance(r, f) * 4 + std::abs(x - f.left()) + (y < f.top() ? 1 : 0) + penalty;
                if (cost >= best || !free(r)) continue;
                best = cost;
                chosen = r;
                chosenWrap = wrap;
            }
        }
    }
    if (best != std::numeric_limits<long>::max()) {
        const bool shown = isVisible();
        if (isWindow()) setWindowFlags(Qt::Widget);
        if (wordWrap() != chosenWrap) setWordWrap(chosenWrap);
        if (geometry() != chosen) setGeometry(chosen);
        if (shown) show();
        return true;
    }
    return false;
}

void RefusalNote::Place() {
    if (!field_) return;
    // The field may have moved into another window since (a pane placed in
    // its dialog): the note follows it there.
    QWidget* win = field_->window();
    if (parentWidget() != win) {
        win->installEventFilter(this);
        setParent(win);
    }
    if (PlaceInside(win)) {
        raise();
        return;
    }
    // No room in the window: just under it, outside, as a tool tip is.
    const bool shown = isVisible();
    if (!isWindow()) setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
    if (wordWrap()) setWordWrap(false);
    adjustSize();
    if (shown) show();
    const QRect frame = win->frameGeometry();
    const QPoint at = field_->mapToGlobal(QPoint(0, 0));
    move(at.x(), frame.bottom() + 1 + kGap);
}

bool RefusalNote::eventFilter(QObject* watched, QEvent* e) {
    switch (e->type()) {
        case QEvent::Resize:
        case QEvent::LayoutRequest:
            if (isVisible()) Place();
            break;
        case QEvent::Move:
            // Only a note outside the window moves with it.
            if (isVisible() && isWindow()) Place();
            break;
        case QEvent::Hide:
            if (watched == field_) hide();
            break;
        case QEvent::Show:
            if (watched == field_ && wanted_) SetShown(true);
            break;
        default:
            break;
    }
    return QLabel::eventFilter(watched, e);
}

}  // namespace nv::controls
