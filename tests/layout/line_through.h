#pragma once
// A planted fault for the layout check on a real window: the group draws
// its top line whole after its own painting, through whatever caption
// stands on it (as a group that forgot to leave the caption's gap would).
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QPainter>
#include <QStyleOptionGroupBox>

namespace nvtest {

class LineThroughCaption : public QObject {
public:
    explicit LineThroughCaption(QGroupBox* group) : QObject(group) {
        group->installEventFilter(this);
        group->update();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || painting_) return false;
        auto* g = static_cast<QGroupBox*>(watched);
        painting_ = true;
        QCoreApplication::sendEvent(g, event);  // the group's own painting
        painting_ = false;
        QStyleOptionGroupBox opt;
        opt.initFrom(g);
        opt.subControls = QStyle::SC_GroupBoxFrame;
        const int line =
            g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxFrame, g).top();
        QPainter p(g);
        p.setPen(g->palette().color(QPalette::Window).darker(140));
        p.drawLine(0, line, g->width() - 1, line);
        return true;
    }

private:
    bool painting_ = false;
};

}  // namespace nvtest
