#pragma once
// The tooltip a control shows where the pointer rests, read as a person reads
// it: a rich text tip rendered to its words, so that a text shown as plain
// text reads back exactly as it was given ("<b>" stays "<b>", never bold).
#include <QApplication>
#include <QHelpEvent>
#include <QTextDocument>
#include <QToolTip>
#include <QWidget>

#include "tests/support/qt_wait.h"

namespace nvtest {

// The words of the tooltip now shown ("" when none).
inline QString ShownToolTip() {
    if (!QToolTip::isVisible()) return {};
    const QString tip = QToolTip::text();
    if (!Qt::mightBeRichText(tip)) return tip;
    QTextDocument doc;
    doc.setHtml(tip);
    return doc.toPlainText();
}

// Hides the tooltip and waits until it is gone.
inline void HideToolTip() {
    QToolTip::hideText();
    WaitFor([] { return !QToolTip::isVisible(); }, 5'000);
}

// The tooltip the pointer resting at `at` of w shows ("" when none); hidden
// again afterwards.
inline QString ToolTipAt(QWidget* w, QPoint at) {
    HideToolTip();
    QHelpEvent e(QEvent::ToolTip, at, w->mapToGlobal(at));
    QApplication::sendEvent(w, &e);
    const QString tip = ShownToolTip();
    HideToolTip();
    return tip;
}

}  // namespace nvtest
