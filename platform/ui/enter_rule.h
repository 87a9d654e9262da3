#pragma once
// Enter presses the push button that has the focus, in every window of both
// programs, as the dialogs of the platform the texts were written for do: a
// push button that takes the focus becomes its dialog's default button while
// it keeps it, and the dialog's own default button is the default again once
// the focus is elsewhere, where Enter presses it. Space presses the focused
// button as before. Enter on a round button, a check box, a drop-down list
// that cannot be typed in or a group box goes on to the window's default
// button, as where no desktop theme binds Enter to such a control. GUI
// thread only.
namespace nv {

// Installs the rule on the application (once; needs a QApplication).
void PressFocusedButtonOnEnter();

}  // namespace nv
