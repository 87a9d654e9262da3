#include "platform/ui/screen_fit.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/ui/wheel_rule.h"

namespace nv {

namespace {

constexpr const char* kScrollerName = "nvContentScroller";
// The frame is known once the window manager has framed the window; until
// then a title bar and borders are allowed for.
constexpr int kBorderGuess = 4;
constexpr int kFrameCheckMs = 300;
// What a window may lose to rounding at a fractional scale factor.
constexpr int kRoundingSlack = 2;

QScreen* ScreenOf(const QWidget& w) {
    if (QScreen* s = QGuiApplication::screenAt(w.geometry().center())) return s;
    if (QScreen* s = w.screen()) return s;
    return QGuiApplication::primaryScreen();
}

QMargins FrameMargins(const QWidget& w) {
    if (const QWindow* h = w.windowHandle(); h && !h->frameMargins().isNull()) return h->frameMargins();
    if (w.windowFlags() & (Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)) return {};
    const QString platform = QGuiApplication::platformName();
    if (platform.startsWith(QLatin1String("offscreen")) || platform.startsWith(QLatin1String("minimal"))) return {};
    const int title = w.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &w);
    return QMargins(kBorderGuess, title + kBorderGuess, kBorderGuess, kBorderGuess);
}

bool IsPlacedWindow(const QWidget& w) {
    if (!w.isWindow()) return false;
    const Qt::WindowType type = w.windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet;
}

// Scroll bars over a window whose content is larger than the window: the
// window's children move by the scrolled distance (the menu bar stays). A
// child that joins while the content is scrolled finds it back at the start,
// and so does a window that its code hides and shows again (a step of an
// assistant left and come back to), which places its controls afresh. The
// square where the two bars meet is the window's background, never the
// content that passes beneath it.
class ContentScroller : public QObject {
public:
    ContentScroller(QWidget& window, QSize content) : QObject(&window), window_(window), content_(content) {
        setObjectName(kScrollerName);
        h_ = new QScrollBar(Qt::Horizontal, &window);
        v_ = new QScrollBar(Qt::Vertical, &window);
        for (QScrollBar* bar : {h_, v_}) {
            bar->setObjectName(bar == h_ ? QStringLiteral("nvContentScrollH") : QStringLiteral("nvContentScrollV"));
            bar->hide();
            connect(bar, &QScrollBar::valueChanged, this, [this] { ScrollTo(QPoint(h_->value(), v_->value())); });
        }
        corner_ = new QWidget(&window);
        corner_->setObjectName(QStringLiteral("nvContentScrollCorner"));
        corner_->setBackgroundRole(QPalette::Window);
        corner_->setAutoFillBackground(true);
        corner_->hide();
        window.installEventFilter(this);
    }

    QSize Content() const { return content_; }
    // The window size that shows as much of the content as the room allows,
    // with room for the bars it needs (no bar for the width of the other).
    // At a fractional scale factor the window system may hand the window
    // back a pixel narrower or lower than asked: a side that holds the whole
    // content is asked a little larger, where the room allows, so that no
    // bar of a pixel's range appears.
    QSize ViewFor(QSize room) const {
        const int ext = window_.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &window_);
        bool needV = content_.height() > room.height();
        const bool needH = content_.width() > room.width() - (needV ? ext : 0);
        needV = needV || content_.height() > room.height() - (needH ? ext : 0);
        const qreal ratio = window_.devicePixelRatioF();
        const int slack = ratio == std::floor(ratio) ? 0 : kRoundingSlack;
        return QSize(content_.width() + (needV ? ext : 0) + slack, content_.height() + (needH ? ext : 0) + slack)
            .boundedTo(room);
    }
    QRect ContentRect() const { return QRect(-offset_, content_); }

    // Whether the control stands whole in the part of the content the
    // window shows now.
    bool InView(const QWidget& control) const {
        const QRect r(control.mapTo(&window_, QPoint()), control.size());
        return View().contains(r);
    }

    // Scrolls the content the least distance that shows the control whole
    // (its start, when it is larger than the view).
    void Reveal(const QWidget& control) {
        if (!h_->isVisible() && !v_->isVisible()) return;
        const QRect r(control.mapTo(&window_, QPoint()), control.size());
        const QRect view = View();
        const auto along = [](int start, int end, int viewStart, int viewEnd) {
            if (start < viewStart || end - start > viewEnd - viewStart) return start - viewStart;
            return end > viewEnd ? end - viewEnd : 0;
        };
        if (const int dx = along(r.left(), r.right(), view.left(), view.right()))
            h_->setValue(std::clamp(h_->value() + dx, h_->minimum(), h_->maximum()));
        if (const int dy = along(r.top(), r.bottom(), view.top(), view.bottom()))
            v_->setValue(std::clamp(v_->value() + dy, v_->minimum(), v_->maximum()));
    }
    void SetContent(QSize content) {
        content_ = content;
        Place();
    }

    // Bars and their ranges for the window's size now.
    void Place() {
        const int ext = window_.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &window_);
        int vw = window_.width();
        int vh = window_.height();
        bool needH = content_.width() > vw;
        bool needV = content_.height() > vh;
        if (needH) vh -= ext;
        if (needV) vw -= ext;
        needH = needH || content_.width() > vw;
        needV = needV || content_.height() > vh;
        if (needH && vh == window_.height()) vh -= ext;
        if (needV && vw == window_.width()) vw -= ext;
        const int top = MenuBarHeight();
        h_->setGeometry(0, window_.height() - ext, vw, ext);
        v_->setGeometry(window_.width() - ext, top, ext, vh - top);
        h_->setRange(0, std::max(0, content_.width() - vw));
        v_->setRange(0, std::max(0, content_.height() - vh));
        h_->setPageStep(std::max(1, vw));
        v_->setPageStep(std::max(1, vh - top));
        h_->setSingleStep(20);
        v_->setSingleStep(20);
        h_->setVisible(needH);
        v_->setVisible(needV);
        corner_->setGeometry(vw, window_.height() - ext, window_.width() - vw, ext);
        corner_->setVisible(needH && needV);
        h_->raise();
        v_->raise();
        corner_->raise();
        if (QMenuBar* bar = MenuBar()) {
            bar->resize(window_.width(), bar->height());
            bar->raise();
        }
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Resize) Place();
        if (e->type() == QEvent::Wheel) return Wheel(*static_cast<QWheelEvent*>(e));
        // Hidden by its code (not by the window system, as when minimised):
        // its next showing starts at the start of the content.
        if (e->type() == QEvent::Hide && !e->spontaneous()) {
            h_->setValue(0);
            v_->setValue(0);
        }
        if (e->type() == QEvent::ChildAdded && offset_ != QPoint()) {
            // A control that joins the content is placed by its owner in the
            // content's coordinates: back to the start, without it. A window
            // (a dialog or a box the window owns) is no part of the content.
            auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(e)->child());
            if (!child || child->isWindow()) return false;
            newcomer_ = child;
            h_->setValue(0);
            v_->setValue(0);
            ScrollTo(QPoint());
            newcomer_ = nullptr;
        }
        return false;
    }

private:
    // A wheel over the window that no control under the pointer took (a
    // list at its end, a label, a box without the focus) scrolls the
    // content: up and down, or sideways when it turns sideways or the
    // content scrolls only so.
    bool Wheel(QWheelEvent& e) {
        const QPoint turn = e.angleDelta();
        const bool sideways = std::abs(turn.x()) > std::abs(turn.y()) || !v_->isVisible();
        QScrollBar* bar = sideways ? h_ : v_;
        if (!bar->isVisible()) return false;
        QWheelEvent along(e.position(), e.globalPosition(), e.pixelDelta(), e.angleDelta(), e.buttons(),
                          e.modifiers(), e.phase(), e.inverted(), e.source(), e.pointingDevice());
        QCoreApplication::sendEvent(bar, &along);
        e.setAccepted(along.isAccepted());
        return along.isAccepted();
    }

    // The part of the window the content shows in: below the menu bar,
    // clear of the bars.
    QRect View() const {
        return QRect(QPoint(0, MenuBarHeight()), QPoint((v_->isVisible() ? v_->x() : window_.width()) - 1,
                                                       (h_->isVisible() ? h_->y() : window_.height()) - 1));
    }

    QMenuBar* MenuBar() const {
        for (QObject* c : window_.children())
            if (auto* bar = qobject_cast<QMenuBar*>(c)) return bar;
        return nullptr;
    }
    int MenuBarHeight() const {
        const QMenuBar* bar = MenuBar();
        return bar && bar->isVisible() ? bar->geometry().bottom() + 1 : 0;
    }
    void ScrollTo(QPoint offset) {
        const QPoint d = offset - offset_;
        if (d.isNull()) return;
        offset_ = offset;
        for (QObject* c : window_.children()) {
            auto* w = qobject_cast<QWidget*>(c);
            if (!w || w->isWindow() || w == h_ || w == v_ || w == corner_ || w == newcomer_ ||
                qobject_cast<QMenuBar*>(w))
                continue;
            w->move(w->pos() - d);
        }
    }

    QWidget& window_;
    QSize content_;
    QPoint offset_;
    QScrollBar* h_ = nullptr;
    QScrollBar* v_ = nullptr;
    QWidget* corner_ = nullptr;
    QWidget* newcomer_ = nullptr;
};

ContentScroller* ScrollerOf(const QWidget& window) {
    return window.findChild<ContentScroller*>(kScrollerName, Qt::FindDirectChildrenOnly);
}

// The frame moved inside the area (the size already fits).
void MoveInside(QWidget& w, const QRect& area, const QMargins& m) {
    const QSize frame = w.size().grownBy(m);
    const QPoint at = w.pos();
    const int x = std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - frame.width()));
    const int y = std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height()));
    if (QPoint(x, y) != at) w.move(x, y);
}

// The size a window's content keeps when the window cannot fit the room: a
// dialog shrinks no further than the size its layout asks for (where every
// text has its room); another window with a layout (a main window around
// lists that may grow and shrink) down to its layout's minimum.
// Texts that wrap make a layout taller as it gets narrower: its height is
// then the one it needs at the width it gets.
QSize FullContentSize(const QWidget& w, QSize room) {
    const QLayout* l = w.layout();
    if (!l) return w.size();
    const bool wraps = l->hasHeightForWidth();
    const QSize least = qobject_cast<const QDialog*>(&w) && !wraps ? l->totalSizeHint() : l->totalMinimumSize();
    QSize full = w.size().boundedTo(room).expandedTo(least);
    if (wraps) full.setHeight(std::max(full.height(), l->totalHeightForWidth(full.width())));
    return full;
}

// Whether the content must scroll in a window of the target size: it is
// placed by the window's own code and cannot shrink, or a layout would
// squeeze it below its full size.
bool MustScroll(const QWidget& w, QSize target, QSize room) {
    if (ScrollerOf(w)) return false;
    if (!w.layout()) return w.minimumWidth() > target.width() || w.minimumHeight() > target.height();
    const QSize full = FullContentSize(w, room);
    return full.width() > target.width() || full.height() > target.height();
}

// The content keeps its full size and scrolls: a layout places it once at
// that size and then stands still, so that the window may be smaller.
void ScrollContent(QWidget& w, QSize room) {
    const QSize full = FullContentSize(w, room);
    if (QLayout* l = w.layout()) {
        w.resize(full);
        l->activate();
        l->setGeometry(QRect(QPoint(), full));
        l->setEnabled(false);
    }
    new ContentScroller(w, full);
}

void Fit(QWidget& w) {
    const QRect area = AvailableArea(w);
    if (area.isEmpty()) return;
    const QMargins m = FrameMargins(w);
    const QSize room = area.size().shrunkBy(m);
    const QSize size = w.size();
    if (size.width() > room.width() || size.height() > room.height()) {
        QSize target = size.boundedTo(room);
        if (MustScroll(w, target, room)) {
            ScrollContent(w, room);
            // A window of fixed size grows by the bars it now carries.
            target = ScrollerOf(w)->ViewFor(room);
            w.setMaximumSize(w.maximumSize().expandedTo(target));
        }
        if (w.minimumWidth() > target.width() || w.minimumHeight() > target.height())
            w.setMinimumSize(w.minimumSize().boundedTo(target));
        w.resize(target);
        if (ContentScroller* s = ScrollerOf(w)) s->Place();
    }
    MoveInside(w, area, m);
}

bool Oversized(const QWidget& w) {
    const QSize room = AvailableArea(w).size().shrunkBy(FrameMargins(w));
    return w.width() > room.width() || w.height() > room.height();
}

// A window opens with the focus on a control the person sees: where the
// control its code gives the first focus to lies outside the shown part of
// its scrolled content (a dialog's Cancel below the screen's edge, where
// Enter would press a button nobody sees), the focus starts on the first
// control of the Tab order that the window shows whole. This holds from the
// window's showing until the person first presses a key or a button in it,
// however often the window is fitted meanwhile.
constexpr const char* kFirstFocusProperty = "nvFirstFocusPending";

bool TakesFocusByTab(const QWidget& w) {
    return (w.focusPolicy() & Qt::TabFocus) && w.isEnabled() && w.isVisible() && !w.isWindow();
}

void KeepFirstFocusInView(QWidget* window) {
    if (!window || !window->property(kFirstFocusProperty).toBool()) return;
    const ContentScroller* s = ScrollerOf(*window);
    QWidget* first = window->focusWidget();
    if (!s || !first || first == window || s->InView(*first)) return;
    for (QWidget* c = window->nextInFocusChain(); c && c != window; c = c->nextInFocusChain())
        if (window->isAncestorOf(c) && TakesFocusByTab(*c) && s->InView(*c)) {
            c->setFocus(Qt::TabFocusReason);
            return;
        }
}

void KeepFirstFocusInViewLater(QWidget* window) {
    if (!window || !window->property(kFirstFocusProperty).toBool()) return;
    QPointer<QWidget> w(window);
    QMetaObject::invokeMethod(
        window, [w] { KeepFirstFocusInView(w); }, Qt::QueuedConnection);
}

// A window that keeps growing back (a layout that insists on its own size)
// or that the platform keeps making smaller is looked at again a few times
// per showing, not for ever (a window manager that insists keeps its way).
constexpr const char* kRefitsProperty = "nvScreenRefits";
constexpr int kMaxRefits = 4;

void AgainLater(QWidget& w, void (*again)(QWidget&)) {
    const int refits = w.property(kRefitsProperty).toInt();
    if (refits >= kMaxRefits) return;
    w.setProperty(kRefitsProperty, refits + 1);
    QPointer<QWidget> window(&w);
    QMetaObject::invokeMethod(
        &w,
        [window, again] {
            if (window && window->isVisible()) again(*window);
        },
        Qt::QueuedConnection);
}

void FitLater(QWidget& w) {
    AgainLater(w, [](QWidget& window) {
        Fit(window);
        KeepFirstFocusInViewLater(&window);
    });
}

// The size a window asks for within its own bounds: a window of fixed size
// (most dialogs, the main windows that grow as their pages are made) has
// exactly one.
QSize OwnSize(const QWidget& w) { return w.size().expandedTo(w.minimumSize()).boundedTo(w.maximumSize()); }

// A shown window that the platform handed a size outside its own bounds (a
// window manager's late answer to a request made before the window grew,
// on a busy machine) asks for its own size again.
void AskOwnSizeLater(QWidget& w) {
    AgainLater(w, [](QWidget& window) {
        if (OwnSize(window) == window.size()) return;
        window.resize(OwnSize(window));
        if (Oversized(window)) Fit(window);
    });
}

// The focus moved by the keyboard or by the program (Tab, a shortcut, a
// refused field given the focus), not by a click or by the window's own
// activation, which leave the content where the person sees it.
bool MovedByKeysOrProgram(const QFocusEvent& e) {
    switch (e.reason()) {
        case Qt::MouseFocusReason:
        case Qt::ActiveWindowFocusReason:
        case Qt::PopupFocusReason:
        case Qt::MenuBarFocusReason:
            return false;
        default:
            // A press of a mouse button that moves the focus elsewhere (a
            // click on a tab) is a click too.
            return QGuiApplication::mouseButtons() == Qt::NoButton;
    }
}

// A control that takes the focus in a scrolled window is scrolled into view.
// A window that is shown keeps its content at the start: the focus it opens
// with is told again to its control (a dialog does so), which is no move.
void RevealFocused(QWidget& w, const QFocusEvent& e) {
    if (w.isWindow() || QApplication::focusWidget() != &w || !MovedByKeysOrProgram(e)) return;
    QWidget* window = w.window();
    if (ContentScroller* s = window ? ScrollerOf(*window) : nullptr) {
        for (const QWidget* p = &w; p && p != window; p = p->parentWidget())
            if (qobject_cast<const QMenuBar*>(p) || qobject_cast<const QScrollBar*>(p)) return;
        s->Reveal(w);
    }
}

class ScreenWatch : public QObject {
protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (!o->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(o);
        if (e->type() == QEvent::FocusIn) {
            RevealFocused(*w, *static_cast<QFocusEvent*>(e));
            if (!w->isWindow()) KeepFirstFocusInViewLater(w->window());
        }
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::MouseButtonPress)
            if (QWidget* window = w->window(); window && window->property(kFirstFocusProperty).toBool())
                window->setProperty(kFirstFocusProperty, false);
        // A shown window that grows past its area again (its layout took a
        // larger minimum, the platform handed back an earlier size) is
        // fitted again; one that the platform made smaller than its own
        // size (the window manager's answer to the size it had before its
        // pages were made) asks for its own size again.
        if (e->type() == QEvent::Resize && IsPlacedWindow(*w) && w->isVisible()) {
            if (Oversized(*w))
                FitLater(*w);
            else if (OwnSize(*w) != w->size())
                AskOwnSizeLater(*w);
        }
        if (e->type() != QEvent::Show || !IsPlacedWindow(*w)) return false;
        w->setProperty(kRefitsProperty, 0);
        w->setProperty(kFirstFocusProperty, true);
        Fit(*w);
        // Once framed, the frame is known: the window is looked at again.
        QPointer<QWidget> shown(w);
        QTimer::singleShot(kFrameCheckMs, w, [shown] {
            if (!shown || !shown->isVisible()) return;
            Fit(*shown);
            KeepFirstFocusInViewLater(shown);
        });
        return false;
    }
};

}  // namespace

void KeepWindowsOnScreen() {
    static QPointer<ScreenWatch> watch;
    if (watch || !qApp) return;
    // A window that scrolls scrolls under the wheel: the boxes in it leave
    // the wheel to it unless they have the focus.
    TakeWheelOnlyWithFocus();
    watch = new ScreenWatch;
    watch->setParent(qApp);
    qApp->installEventFilter(watch);
}

QRect AvailableArea(const QWidget& window) {
    const QScreen* s = ScreenOf(window);
    return s ? s->availableGeometry() : QRect();
}

QSize ContentSize(const QWidget& window) {
    if (const ContentScroller* s = ScrollerOf(window)) return s->Content();
    // Its own size, not one the platform handed it meanwhile (a window
    // manager's late answer with the size it had before it grew).
    return OwnSize(window);
}

QRect ContentRect(const QWidget& window) {
    if (const ContentScroller* s = ScrollerOf(window)) return s->ContentRect();
    return window.rect();
}

void SetFixedContentSize(QWidget& window, QSize content) {
    ContentScroller* s = ScrollerOf(window);
    if (!s) {
        window.setFixedSize(content);
        return;
    }
    window.setMaximumSize(content);
    s->SetContent(content);
    window.resize(content);
    if (window.isVisible()) Fit(window);
}

void FitOnScreen(QWidget& window) { Fit(window); }

}  // namespace nv
