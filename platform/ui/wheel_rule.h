#pragma once
// The mouse wheel over a form: a combo box, a spin box or a tab bar takes the
// wheel only while it has the focus (the wheel never gives it the focus), so that
// scrolling a window never changes a value by chance. A wheel a box does not
// take goes on to the box's parents, and a window whose content scrolls
// (screen_fit.h) scrolls under it wherever the pointer stands.
// GUI thread only.
namespace nv {

// Installs the rule on the application (once; needs a QApplication).
void TakeWheelOnlyWithFocus();

}  // namespace nv
