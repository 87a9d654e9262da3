#pragma once
// The arrow keys choose in a set of radio buttons whose window checks one
// and clears the others itself (buttons that are not auto-exclusive): Up and
// Left go to the set's previous button, Down and Right to its next one, and
// the button reached is clicked, so that it is chosen as a click would choose
// it. Such a set is the enabled, shown radio buttons of one parent that are
// neither auto-exclusive nor in a button group. Auto-exclusive buttons keep
// their own arrow keys. GUI thread only.
namespace nv {

// Installs the rule on the application (once; needs a QApplication).
void ChooseRadioButtonsWithArrowKeys();

}  // namespace nv
