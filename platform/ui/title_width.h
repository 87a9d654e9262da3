#pragma once
// A window's title is drawn by the window manager, in its title-bar font,
// beside the window's icon and its buttons; a window narrower than that
// gets its title cut. These measure what the title needs and keep a dialog
// (or a message box) at least that wide.
#include <QString>

class QMessageBox;
class QWidget;

namespace nv {

// Room for the window manager's icon and buttons (minimise, maximise, close)
// and the title's own margins.
inline constexpr int kTitleBarButtonsRoom = 120;

// The width a top-level window needs to show title whole.
int TitleBarWidth(const QString& title);

// Widens window to TitleBarWidth of its title when it is narrower; a window
// of fixed size keeps its height and stays fixed, and controls placed by
// hand (no layout) move by half the growth, so they stay centred. Call it
// again after the title or the size changes.
void KeepTitleVisible(QWidget& window);

// The same for a message box, which sizes itself when it is shown.
void KeepTitleVisible(QMessageBox& box);

}  // namespace nv
