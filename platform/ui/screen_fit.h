#pragma once
// Every window of both programs opens inside the available area of its
// screen, whatever the screen's size and scale factor. One watch over the
// application places each top-level window and dialog as it is shown: a
// window that sticks out is moved in; one larger than the area is made
// smaller; one whose content cannot be made smaller (the fixed dialog
// templates) keeps its content at full size and gets scroll bars over it.
// GUI thread only.
#include <QRect>
#include <QSize>

class QWidget;

namespace nv {

// Installs the watch on the application (once; needs a QApplication).
void KeepWindowsOnScreen();

// The area a window must lie in: the available geometry of its screen.
QRect AvailableArea(const QWidget& window);

// The size of a window's content: its own size, or the full size of a
// content that is scrolled in a smaller window.
QSize ContentSize(const QWidget& window);
// Gives a fixed-size window a new fixed content size; a scrolled window
// keeps fitting its screen and scrolls the larger content.
void SetFixedContentSize(QWidget& window, QSize content);

// Places a shown window inside its area now (what the watch does).
void FitOnScreen(QWidget& window);

}  // namespace nv
