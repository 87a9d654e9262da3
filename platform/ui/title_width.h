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
inline constexpr int kTitleBarButtonsRoom = 100;

// Window managers draw titles in a bold face of their own, commonly the
// desktop's "sans" (DejaVu Sans on most Linux systems, wider than the
// windows' face), at 8 to 10 points: openbox 8, xfwm 9, metacity 10.
inline constexpr const char* kTitleBarFace = "DejaVu Sans";
inline constexpr int kTitleBarPointSize = 10;

// The width a top-level window needs to show title whole: the title in the
// wider of the windows' face and the title-bar face, both bold, plus the
// room for the buttons.
int TitleBarWidth(const QString& title);

// What becomes of controls placed by hand (no layout) when a window of fixed
// size grows for its title: moved by half the growth, so they stay centred,
// or kept at their places, the new width on the right.
enum class ControlsOnGrowth { Centred, Kept };

// Widens window to TitleBarWidth of its title when it is narrower; a window
// of fixed size keeps its height and stays fixed. Call it again after the
// title or the size changes.
void KeepTitleVisible(QWidget& window, ControlsOnGrowth controls = ControlsOnGrowth::Centred);

// The same for a message box, which sizes itself when it is shown. Called
// again (a new title), the box keeps one width rule, for its title now.
void KeepTitleVisible(QMessageBox& box);

// Installs the watch that holds every message box and file dialog of the
// application to the title rule as it is shown: those the programs raise and
// those a file dialog raises itself (a name not found, a file to replace),
// which carry the file dialog's title. Once; needs a
// QApplication; GUI thread.
void KeepTitlesWhole();

}  // namespace nv
