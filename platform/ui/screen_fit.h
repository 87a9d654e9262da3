#pragma once
// Every window of both programs opens inside the available area of its
// screen, whatever the screen's size and scale factor. One watch over the
// application places each top-level window and dialog as it is shown: a
// window that sticks out is moved in; one larger than the area is made
// smaller. A dialog keeps its content at full size and gets scroll bars over
// it, whether its own code places the content (the fixed dialog templates)
// or a layout does: a layout is never let squeeze it. Another window with a
// layout (a main window around lists) shrinks down to its layout's minimum
// and scrolls below that. A control that the keyboard (or the program) gives
// the focus in a scrolled window is scrolled into view; a click leaves the
// content where it stands.
// GUI thread only.
#include <QRect>
#include <QSize>

class QWidget;

namespace nv {

// Installs the watch on the application (once; needs a QApplication), with
// the wheel rule of scrolled forms (wheel_rule.h): a scrolled window scrolls
// under the wheel wherever the pointer stands over it.
void KeepWindowsOnScreen();

// The area a window must lie in: the available geometry of its screen.
QRect AvailableArea(const QWidget& window);

// The size of a window's content: its own size (within its minimum and
// maximum, whatever size the platform last handed it), or the full size of
// a content that is scrolled in a smaller window.
QSize ContentSize(const QWidget& window);
// Where the content lies in the window's own coordinates: the window's
// rectangle, or the full content as its scroll bars place it.
QRect ContentRect(const QWidget& window);
// Gives a fixed-size window a new fixed content size; a scrolled window
// keeps fitting its screen and scrolls the larger content.
void SetFixedContentSize(QWidget& window, QSize content);

// Places a shown window inside its area now (what the watch does).
void FitOnScreen(QWidget& window);

}  // namespace nv
