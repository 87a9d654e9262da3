#pragma once
// A turn of the mouse wheel as the window system delivers it: to the widget
// under the pointer, and on to its parents while none takes it.
#include <QtTest/qtestspontaneevent.h>
#include <QApplication>
#include <QPoint>
#include <QWheelEvent>
#include <QWidget>

namespace nvtest {

// Notches of the wheel with the pointer at pos in window: towards the person
// (the view goes down the content), or away for a negative count.
inline void TurnWheel(QWidget& window, QPoint pos, int notches = 1) {
    QWidget* under = window.childAt(pos);
    if (!under) under = &window;
    const QPoint delta(0, -120 * notches);
    QWheelEvent e(QPointF(under->mapFrom(&window, pos)), QPointF(window.mapToGlobal(pos)), QPoint(), delta,
                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&e);
    QApplication::instance()->notify(under, &e);
}

}  // namespace nvtest
