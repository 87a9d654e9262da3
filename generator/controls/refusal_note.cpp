#include "generator/controls/refusal_note.h"

#include <QEvent>
#include <QPalette>
#include <QToolTip>
#include <algorithm>

namespace nv::controls {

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
    Place();
    show();
    raise();
}

void RefusalNote::Place() {
    if (!field_) return;
    // The field may have moved into another window since (a pane placed in
    // its dialog): the note follows it there.
    QWidget* win = field_->window();
    if (parentWidget() != win) {
        const bool shown = isVisible();
        setParent(win);
        win->installEventFilter(this);
        if (shown || field_->isVisible()) show();
        raise();
    }
    adjustSize();
    const QRect f(field_->mapTo(win, QPoint(0, 0)), field_->size());
    int x = std::min(f.left(), std::max(0, win->width() - width()));
    int y = f.bottom() + 2;
    if (y + height() > win->height()) y = std::max(0, f.top() - height() - 2);
    move(std::max(0, x), y);
}

bool RefusalNote::eventFilter(QObject* watched, QEvent* e) {
    switch (e->type()) {
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::LayoutRequest:
            Place();
            break;
        case QEvent::Hide:
            if (watched == field_) hide();
            break;
        case QEvent::Show:
            if (watched == field_) show();
            break;
        default:
            break;
    }
    return QLabel::eventFilter(watched, e);
}

}  // namespace nv::controls
