#pragma once
// A button pressed by key or click keeps the focus: what its press does may
// hand the focus elsewhere (a check of a row's destination gives it to the
// main Start button, a button that greys itself loses it to the next
// control), and the next Enter would then press a button of another part.
// GUI thread only.
#include <functional>

class QWidget;

namespace nv {

// Runs press. When button had its window's focus before, the focus goes
// back to it, or, where the press greyed or hid it, to partner (the button
// that undoes the press: Stop for Start), when that one can take it.
void PressKeepingFocus(QWidget* button, QWidget* partner, const std::function<void()>& press);

}  // namespace nv
